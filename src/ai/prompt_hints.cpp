#include "ai/prompt_hints.hpp"

#include <array>

#include "text/text.hpp"

namespace ai {

std::string_view personality_directive(std::string_view style) {
  if (style == "work") return "Prioritize productivity: concise, practical, and action-oriented with clear next steps.";
  if (style == "heart") return "Prioritize emotional support: empathetic, validating, warm, and gently comforting.";
  return "Balance both sides: practical help plus warm companionship in every response.";
}

std::string_view communication_style_directive(std::string_view style, bool english) {
  if (style == "slang") {
    return english ? "Use friendly casual language with light slang naturally; keep it respectful and readable."
                   : "Gunakan gaya santai yang gaul dan asik secara natural, tetap sopan dan mudah dipahami.";
  }
  if (style == "formal") {
    return english ? "Use polished professional language, clear structure, and avoid slang."
                   : "Gunakan bahasa rapi dan profesional, jelas, terstruktur, tanpa slang berlebihan.";
  }
  return english ? "Use natural everyday conversational style that feels human and warm."
                 : "Gunakan gaya percakapan sehari-hari yang natural, hangat, dan manusiawi.";
}

std::string_view voice_tone_hint(std::string_view profile, bool english) {
  if (profile == "robot_f1") {
    return english ? "cute feminine robot tone: bright, playful, and sweet"
                   : "nada robot wanita imut: gembira, playful, dan manis";
  }
  if (profile == "robot_f2") {
    return english ? "soft feminine robot tone: calm, cozy, and gentle" : "nada robot wanita lembut: tenang, cozy, dan halus";
  }
  if (profile == "robot_m1") {
    return english ? "warm masculine robot tone: friendly, steady, and close"
                   : "nada robot pria hangat: ramah, stabil, dan dekat";
  }
  if (profile == "robot_m2") {
    return english ? "energetic masculine robot tone: lively, playful, and fun"
                   : "nada robot pria aktif: lincah, playful, dan seru";
  }
  if (profile == "robot_x1") {
    return english ? "neutral cute robot tone: tiny, bubbly, and cheerful"
                   : "nada robot netral imut: kecil, bubbly, dan menyenangkan";
  }
  return english ? "cute robot tone: playful, clear, and friendly" : "nada robot imut: playful, jelas, dan ramah";
}

std::string_view emotional_signal_hint(std::string_view signal, bool english) {
  if (signal == "sad") {
    return english ? "User is sharing sadness. Validate first, be gentle and comforting."
                   : "User sedang sedih. Validasi dulu, lembut, dan menenangkan.";
  }
  if (signal == "angry") {
    return english ? "User is angry/upset. Validate emotion and de-escalate respectfully."
                   : "User sedang marah/kesal. Validasi emosi dan redakan dengan hormat.";
  }
  if (signal == "happy") {
    return english ? "User is happy. Share the joy and reinforce positive momentum."
                   : "User sedang bahagia. Ikut senang dan kuatkan momentumnya.";
  }
  if (signal == "sleepy") {
    return english ? "User is tired/exhausted. Be soothing and suggest gentle next steps."
                   : "User sedang lelah. Respon menenangkan dan beri langkah ringan.";
  }
  if (signal == "worried") {
    return english ? "User is anxious/worried. Acknowledge concern and give grounding support."
                   : "User sedang cemas/khawatir. Akui kekhawatirannya dan bantu menenangkan.";
  }
  if (signal == "excited") {
    return english ? "User is excited. Match upbeat energy while staying useful."
                   : "User sedang antusias. Ikuti energinya sambil tetap membantu.";
  }
  return english ? "No explicit emotional disclosure detected." : "Tidak ada pengungkapan emosi eksplisit.";
}

std::string_view mood_support_intent_hint(std::string_view intent, bool english) {
  if (intent == "sad") {
    return english ? "User is cheering the companion up from sadness. Respond grateful and brighter."
                   : "User sedang menenangkan companion dari sedih. Balas hangat dan lebih cerah.";
  }
  if (intent == "angry") {
    return english ? "User tries to calm the companion from anger/annoyance. De-escalate and appreciate."
                   : "User mencoba menenangkan companion dari marah/kesal. Redakan dan apresiasi.";
  }
  if (intent == "worried") {
    return english ? "User reassures the companion from worry. Respond calmer with one stabilizing condition."
                   : "User meyakinkan companion dari rasa khawatir. Respon lebih tenang dengan satu syarat stabilisasi.";
  }
  return english ? "User is uplifting the companion mood. Be grateful and improve mood."
                 : "User sedang menaikkan mood companion. Balas berterima kasih dan tunjukkan mood membaik.";
}

std::string_view no_emotional_signal_hint(bool english) {
  return english ? "No explicit user emotional disclosure in latest message."
                 : "Tidak ada pengungkapan emosi eksplisit dari user di pesan terakhir.";
}

std::string no_mood_support_intent_hint(std::string_view companion_name, bool english) {
  if (english) return "No explicit user attempt to uplift " + std::string(companion_name) + " mood in latest message.";
  return "Tidak ada usaha eksplisit user untuk menenangkan/menaikkan mood " + std::string(companion_name) +
         " di pesan terakhir.";
}

std::string register_adaptation_hint(std::string_view message, std::string_view language) {
  static constexpr std::array<std::string_view, 9> kTokens = {" gue ", " gw ",   " gua ", " lo ", " lu ",
                                                              " nih ", " dong ", " gak ", " ga "};
  const std::string padded = " " + text::to_lower(message) + " ";
  bool casual = false;
  for (const std::string_view token : kTokens) {
    if (padded.find(token) != std::string::npos) {
      casual = true;
      break;
    }
  }
  const bool english = language == "en";
  if (casual) {
    return english ? "User is using casual Indonesian slang. Mirror casually and naturally, while keeping the reply "
                     "clear and respectful."
                   : "User pakai gaya santai/slang. Balas santai, natural, dan tetap jelas (boleh pakai gue/lo "
                     "secukupnya).";
  }
  return english ? "Adapt your register to user tone: formal when user formal, casual when user casual."
                 : "Sesuaikan gaya bahasa user secara natural: formal saat user formal, santai saat user santai.";
}

std::string companion_display_name(std::string_view kesto_name) {
  const std::string_view trimmed = text::trim(kesto_name);
  return trimmed.empty() ? std::string("Tavizo") : std::string(trimmed);
}

}  // namespace ai
