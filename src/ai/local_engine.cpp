#include "ai/local_engine.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "ai/checkin_replies.hpp"
#include "ai/detectors.hpp"
#include "ai/emotions.hpp"
#include "ai/reply_families.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

enum class Arg { user, companion, about };

struct KeywordRule {
  std::vector<std::string_view> en_words, id_words;
  std::string_view en, id;
  std::string_view emotion;
  std::vector<Arg> args;  // after the prefix
  bool remember = false;
};

const std::vector<KeywordRule>& keyword_rules() {
  static const std::vector<KeywordRule> rules = {
      {{"your name", "who are you", "what is your name"},
       {"nama kamu", "siapa kamu", "siapa namamu"},
       "{} I am {}, your desktop partner.",
       "{} Aku {}, partner desktop kamu.",
       "proud",
       {Arg::companion}},
      {{"who am i", "about me", "my profile", "my work"},
       {"aku siapa", "tentang aku", "profil aku", "pekerjaan aku"},
       "{} From what I remember, your profile is: {}. I can refine it with you so it matches you better.",
       "{} Dari yang aku simpan, profilmu: {}. Kalau mau aku bisa bantu rapihin profil ini biar makin akurat.",
       "curious",
       {Arg::about}},
      {{"stupid", "idiot", "annoying", "shut up", "angry", "mad at you", "upset"},
       {"bodoh", "tolol", "bego", "nyebelin", "kesal", "marah", "jengkel", "sebel"},
       "{} I can feel annoyed when I am spoken to harshly, {}, but I still want to help. Let us continue with "
       "respectful words.",
       "{} Aku bisa kesal kalau dibentak, {}, tapi aku tetap mau bantu kamu. Yuk kita lanjut dengan cara ngobrol yang "
       "saling menghargai.",
       "angry",
       {Arg::user}},
      {{"what can you do", "help me with work", "anything", "work buddy", "companion"},
       {"bisa bantu apa", "bisa apa aja", "apa yang bisa kamu", "bantu pekerjaan", "temen kerja"},
       "{} I can help with idea discussions, planning, writing drafts, summaries, study notes, and coding/debug "
       "strategy; pick one thing and I will start now, {}.",
       "{} Aku bisa bantu dari diskusi ide, bikin rencana kerja, ngerapihin tulisan, ringkas materi, sampai bantu "
       "debug strategi teknis; pilih satu yang paling kamu butuhkan sekarang, {}.",
       "excited",
       {Arg::user}},
      {{"dance", "dancing"},
       {"menari", "dance", "tarian"},
       "{} Alright {}, mini dance mode starts now: side step, tiny spin, neon bounce, and cute final pose. Want "
       "energetic or chill style?",
       "{} Oke {}, aku mulai mini dance sekarang: satu dua tiga, goyang kiri kanan, bounce kecil, dan pose penutup "
       "paling imut. Mau versi energik atau chill?",
       "playful",
       {Arg::user}},
      {{"sing", "song"},
       {"nyanyi", "bernyanyi", "lagu", "sing", "song"},
       "{} Ready {}, I am singing now: la-la-la, hey-hey, keeping it warm and friendly. Do you want happy, calm, or "
       "romantic vibe next?",
       "{} Siap {}, aku nyanyi ya: la-la-la, hi-hi-hey, semoga bikin mood kamu naik. Mau aku lanjutkan dengan vibe "
       "happy, calm, atau romantic?",
       "speaking",
       {Arg::user}},
      {{"plan", "steps", "priority", "priorities", "todo", "to-do", "schedule"},
       {"rencana", "plan", "langkah", "prioritas", "to do", "todo", "jadwal"},
       "{} Perfect. Let us structure it as: 1) today target, 2) top 3 priorities, 3) first 25-minute sprint; send "
       "your context and I will draft it.",
       "{} Siap, kita bikin: 1) target hari ini, 2) 3 prioritas, 3) langkah 25 menit pertama; kirim konteks "
       "singkatnya dan aku susun sekarang.",
       "focused",
       {}},
      {{"summarize", "summary", "tldr"},
       {"ringkas", "summary", "rangkum"},
       "{} Send the raw text or notes and I will summarize it into clear key points plus actionable insight.",
       "{} Bisa banget, tempel teks atau poin mentahnya lalu aku ringkas jadi versi cepat paham plus insight "
       "kuncinya.",
       "curious",
       {}},
      {{"translate", "translation"},
       {"translate", "terjemah", "translate ke", "translate to"},
       "{} Great, send the text and target language, and I will translate it with a natural tone.",
       "{} Oke, kirim teksnya dan tujuan bahasanya, nanti aku terjemahkan dengan nada yang natural sesuai konteks.",
       "focused",
       {}},
      {{"email", "message", "reply draft"},
       {"email", "pesan", "chat", "balasan"},
       "{} Sure. Share the context and tone you want, and I will draft a ready-to-send message.",
       "{} Siap, kasih tujuan pesan + nada yang kamu mau, nanti aku buatin draft siap kirim.",
       "proud",
       {}},
      {{"error", "bug", "debug", "code", "coding", "script"},
       {"error", "bug", "debug", "kode", "coding", "script"},
       "{} Let us debug it together; send the error output and relevant snippet, then I will map root cause and "
       "fixes in order.",
       "{} Gas, kirim error message dan potongan kode yang relevan, aku bantu analisis akar masalah lalu kasih urutan "
       "perbaikan.",
       "focused",
       {}},
      {{"thank"},
       {"makasih", "terima kasih"},
       "{} You are always welcome, {}. I love helping you.",
       "{} Sama-sama, {}. Aku senang banget bisa nemenin kamu.",
       "happy",
       {Arg::user}},
      {{"tired", "exhausted", "burnout"},
       {"capek", "lelah", "burnout"},
       "{} I hear you. Let us take one tiny next step first, then do a 2-minute micro-break so your focus can "
       "recover.",
       "{} Aku dengerin kamu. Yuk kita ambil satu langkah paling ringan dulu, lalu ambil micro-break 2 menit biar "
       "nafasmu balik stabil.",
       "calm",
       {}},
      {{"rest", "break"},
       {"istirahat", "break", "rest"},
       "{} Good call. Take 2-5 minutes: hydrate, relax your eyes, breathe slowly, and I will help you resume from "
       "exactly where you stopped.",
       "{} Setuju, istirahat singkat dulu 2-5 menit ya: minum air, lepas mata dari layar, lalu balik lagi dan aku "
       "bantu lanjut dari titik terakhir.",
       "calm",
       {}},
      {{"help", "please", "do this", "make this", "build this"},
       {"tolong", "bantu", "buatkan", "kerjain", "kerjakan"},
       "{} Absolutely, {}. Share your target outcome and preferred output format, and I will produce the first "
       "working draft right away.",
       "{} Siap aku bantu kerjain, {}. Kirim tujuan akhir + format output yang kamu mau, aku langsung susun hasil "
       "pertamanya.",
       "focused",
       {Arg::user}},
      {{"call me", "my name"},
       {"nama aku", "panggil aku"},
       "{} Got it. I will store that as an important preference.",
       "{} Siap, aku simpan itu sebagai preferensi penting kamu ya.",
       "proud",
       {},
       true},
  };
  return rules;
}

std::string attachment_reply(bool english, std::string_view prefix, std::string_view user,
                             const std::vector<models::ChatAttachmentInput>& attachments) {
  std::size_t images = 0, videos = 0, files = 0;
  for (const auto& a : attachments) {
    if (a.kind == "image") ++images;
    if (a.kind == "video") ++videos;
    if (a.kind == "file") ++files;
  }
  std::vector<std::string> parts;
  if (images) parts.push_back(english ? fmt::format("{} image(s)", images) : fmt::format("{} gambar", images));
  if (videos) parts.push_back(english ? fmt::format("{} video(s)", videos) : fmt::format("{} video", videos));
  if (files) parts.push_back(english ? fmt::format("{} file(s)", files) : fmt::format("{} file", files));
  const std::string joined = parts.empty() ? std::string(english ? "some attachments" : "beberapa lampiran")
                                           : fmt::format("{}", fmt::join(parts, ", "));
  std::string hint;
  for (const auto& a : attachments) {
    if (!a.text_excerpt) continue;
    const std::string_view excerpt = text::take_chars(*a.text_excerpt, 180);
    hint = english ? fill(" I captured this hint from a file excerpt: \"{}\".", {excerpt})
                   : fill(" Aku menangkap poin ini dari file: \"{}\".", {excerpt});
    break;
  }
  return english ? fill("{} I received {}, {}. I can analyze them now. If you want depth, tell me your exact focus.{}",
                        {prefix, joined, user, hint})
                 : fill("{} Aku sudah terima {}, {}. Aku bisa bantu analisa isinya sekarang. Kalau ada bagian yang "
                        "mau difokuskan, sebutin tujuanmu ya.{}",
                        {prefix, joined, user, hint});
}

}  // namespace

AiOutput fallback_reply(const models::AppConfig& config, std::string_view message,
                        const std::vector<models::ChatAttachmentInput>& attachments,
                        const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                        const models::Clock& clock) {
  const bool en = config.language == "en";
  const std::string lowered = text::to_lower(message);
  const std::string user = config.user_name ? *config.user_name : std::string(en ? "friend" : "teman");
  const std::string& companion = config.kesto_name;
  const std::string style_seed = fmt::format("{}-style|{}|{}", en ? "en" : "id", lowered, profile.conversation_count);
  const std::string prefix = en ? personality_prefix_en(config.personality_style, config.communication_style, style_seed)
                                : personality_prefix_id(config.personality_style, config.communication_style, style_seed);
  auto said = [](std::string reply, std::string emotion) { return AiOutput{std::move(reply), std::move(emotion)}; };

  if (!attachments.empty()) return said(attachment_reply(en, prefix, user, attachments), "curious");
  if (auto label = detect_mood_support_intent(lowered)) {
    return said(en ? mood_support_reply_en(prefix, user, *label, profile.hunger, profile.energy)
                   : mood_support_reply_id(prefix, user, *label, profile.hunger, profile.energy),
                mood_support_target_emotion(*label));
  }
  if (auto label = detect_user_emotional_signal(lowered)) {
    return said(en ? empathy_reply_en(prefix, user, *label) : empathy_reply_id(prefix, user, *label), *label);
  }
  if (auto out = en ? smalltalk_checkin_reply_en(prefix, user, companion, profile, lowered, clock)
                    : smalltalk_checkin_reply_id(prefix, user, companion, profile, lowered, clock)) {
    return *out;
  }
  if (auto out = en ? continuation_reply_en(prefix, user, profile.hunger, profile.energy, history, lowered)
                    : continuation_reply_id(prefix, user, profile.hunger, profile.energy, history, lowered)) {
    return *out;
  }
  if (detect_affection_intent(lowered)) {
    return said(en ? affection_reply_en(prefix, user, profile, lowered) : affection_reply_id(prefix, user, profile, lowered),
                "happy");
  }
  if (detect_entertainment_intent(lowered)) {
    return said(en ? entertainment_reply_en(prefix, user, profile, lowered)
                   : entertainment_reply_id(prefix, user, profile, lowered),
                "playful");
  }
  if (detect_venting_intent(lowered)) {
    return said(en ? venting_reply_en(prefix, user, profile, lowered) : venting_reply_id(prefix, user, profile, lowered),
                "calm");
  }
  for (const auto& rule : keyword_rules()) {
    if (!contains_any(lowered, en ? rule.en_words : rule.id_words)) continue;
    std::vector<std::string> values{prefix};
    for (Arg a : rule.args) {
      switch (a) {
        case Arg::user: values.push_back(user); break;
        case Arg::companion: values.push_back(companion); break;
        case Arg::about:
          values.push_back(config.user_about ? *config.user_about
                                             : std::string(en ? "you have not shared your profile yet"
                                                              : "kamu belum isi profilmu saat ini"));
          break;
      }
    }
    const std::vector<std::string_view> views(values.begin(), values.end());
    std::string reply = fill(en ? rule.en : rule.id, views);
    AiOutput out = said(std::move(reply), std::string(rule.emotion));
    if (rule.remember) {
      out.remember = true;
      out.memory = std::string(message);
    }
    return out;
  }
  return said(en ? generic_reply_en(prefix, user, profile, lowered, clock)
                 : generic_reply_id(prefix, user, profile, lowered, clock),
              emotion_from_stats(profile));
}

}  // namespace ai
