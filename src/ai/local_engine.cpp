/*
 * Builds a reply and its emotion entirely from local rules. fallback_reply first works out the
 * user's display name, the companion name and a personality prefix seeded by the message and the
 * conversation count. It then tries a fixed chain and returns the first match: attachments, mood
 * support, the user's emotional signal, check-in, continuation, affection, entertainment, venting,
 * the keyword rules, and finally the generic reply. Each keyword rule pairs word lists for both
 * languages with a reply template. The template's first slot is the prefix, and the rest are
 * filled from that rule's Arg list.
 */
#include "ai/local_engine.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "ai/checkin_replies.hpp"
#include "ai/detectors.hpp"
#include "ai/emotions.hpp"
#include "ai/reply_families.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

using text::Bilingual;

// Which value fills the next template slot after the prefix.
enum class Arg { user, companion, about };

// Only the word list of the active language is checked. Each reply template has one slot more than
// args has entries. remember makes the output carry the raw message as a memory.
struct KeywordRule {
  std::vector<std::string_view> en_words, id_words;
  text::Bilingual reply;
  std::string_view emotion;
  std::vector<Arg> args;  // after the prefix
  bool remember = false;
};

// Rules are tried in this order and the first hit wins. For example, the English "please fix this
// bug" reaches the debug rule through "bug" before the "please" of the help rule is checked. The
// words are lower case, so they must be matched against lower-cased text.
const std::vector<KeywordRule>& keyword_rules() {
  static const std::vector<KeywordRule> rules = {
      {{"your name", "who are you", "what is your name"},
       {"nama kamu", "siapa kamu", "siapa namamu"},
       {"{} Aku {}, partner desktop kamu.", "{} I am {}, your desktop partner."},
       "proud",
       {Arg::companion}},
      {{"who am i", "about me", "my profile", "my work"},
       {"aku siapa", "tentang aku", "profil aku", "pekerjaan aku"},
       {"{} Dari yang aku simpan, profilmu: {}. Kalau mau aku bisa bantu rapihin profil ini biar makin akurat.",
        "{} From what I remember, your profile is: {}. I can refine it with you so it matches you better."},
       "curious",
       {Arg::about}},
      {{"stupid", "idiot", "annoying", "shut up", "angry", "mad at you", "upset"},
       {"bodoh", "tolol", "bego", "nyebelin", "kesal", "marah", "jengkel", "sebel"},
       {"{} Aku bisa kesal kalau dibentak, {}, tapi aku tetap mau bantu kamu. Yuk kita lanjut dengan cara ngobrol yang "
        "saling menghargai.",
        "{} I can feel annoyed when I am spoken to harshly, {}, but I still want to help. Let us continue with "
        "respectful words."},
       "angry",
       {Arg::user}},
      {{"what can you do", "help me with work", "anything", "work buddy", "companion"},
       {"bisa bantu apa", "bisa apa aja", "apa yang bisa kamu", "bantu pekerjaan", "temen kerja"},
       {"{} Aku bisa bantu dari diskusi ide, bikin rencana kerja, ngerapihin tulisan, ringkas materi, sampai bantu "
        "debug strategi teknis; pilih satu yang paling kamu butuhkan sekarang, {}.",
        "{} I can help with idea discussions, planning, writing drafts, summaries, study notes, and coding/debug "
        "strategy; pick one thing and I will start now, {}."},
       "excited",
       {Arg::user}},
      {{"dance", "dancing"},
       {"menari", "dance", "tarian"},
       {"{} Oke {}, aku mulai mini dance sekarang: satu dua tiga, goyang kiri kanan, bounce kecil, dan pose penutup "
        "paling imut. Mau versi energik atau chill?",
        "{} Alright {}, mini dance mode starts now: side step, tiny spin, neon bounce, and cute final pose. Want "
        "energetic or chill style?"},
       "playful",
       {Arg::user}},
      {{"sing", "song"},
       {"nyanyi", "bernyanyi", "lagu", "sing", "song"},
       {"{} Siap {}, aku nyanyi ya: la-la-la, hi-hi-hey, semoga bikin mood kamu naik. Mau aku lanjutkan dengan vibe "
        "happy, calm, atau romantic?",
        "{} Ready {}, I am singing now: la-la-la, hey-hey, keeping it warm and friendly. Do you want happy, calm, or "
        "romantic vibe next?"},
       "speaking",
       {Arg::user}},
      {{"plan", "steps", "priority", "priorities", "todo", "to-do", "schedule"},
       {"rencana", "plan", "langkah", "prioritas", "to do", "todo", "jadwal"},
       {"{} Siap, kita bikin: 1) target hari ini, 2) 3 prioritas, 3) langkah 25 menit pertama; kirim konteks "
        "singkatnya dan aku susun sekarang.",
        "{} Perfect. Let us structure it as: 1) today target, 2) top 3 priorities, 3) first 25-minute sprint; send "
        "your context and I will draft it."},
       "focused",
       {}},
      {{"summarize", "summary", "tldr"},
       {"ringkas", "summary", "rangkum"},
       {"{} Bisa banget, tempel teks atau poin mentahnya lalu aku ringkas jadi versi cepat paham plus insight "
        "kuncinya.",
        "{} Send the raw text or notes and I will summarize it into clear key points plus actionable insight."},
       "curious",
       {}},
      {{"translate", "translation"},
       {"translate", "terjemah", "translate ke", "translate to"},
       {"{} Oke, kirim teksnya dan tujuan bahasanya, nanti aku terjemahkan dengan nada yang natural sesuai konteks.",
        "{} Great, send the text and target language, and I will translate it with a natural tone."},
       "focused",
       {}},
      {{"email", "message", "reply draft"},
       {"email", "pesan", "chat", "balasan"},
       {"{} Siap, kasih tujuan pesan + nada yang kamu mau, nanti aku buatin draft siap kirim.",
        "{} Sure. Share the context and tone you want, and I will draft a ready-to-send message."},
       "proud",
       {}},
      {{"error", "bug", "debug", "code", "coding", "script"},
       {"error", "bug", "debug", "kode", "coding", "script"},
       {"{} Gas, kirim error message dan potongan kode yang relevan, aku bantu analisis akar masalah lalu kasih urutan "
        "perbaikan.",
        "{} Let us debug it together; send the error output and relevant snippet, then I will map root cause and "
        "fixes in order."},
       "focused",
       {}},
      {{"thank"},
       {"makasih", "terima kasih"},
       {"{} Sama-sama, {}. Aku senang banget bisa nemenin kamu.", "{} You are always welcome, {}. I love helping you."},
       "happy",
       {Arg::user}},
      {{"tired", "exhausted", "burnout"},
       {"capek", "lelah", "burnout"},
       {"{} Aku dengerin kamu. Yuk kita ambil satu langkah paling ringan dulu, lalu ambil micro-break 2 menit biar "
        "nafasmu balik stabil.",
        "{} I hear you. Let us take one tiny next step first, then do a 2-minute micro-break so your focus can "
        "recover."},
       "calm",
       {}},
      {{"rest", "break"},
       {"istirahat", "break", "rest"},
       {"{} Setuju, istirahat singkat dulu 2-5 menit ya: minum air, lepas mata dari layar, lalu balik lagi dan aku "
        "bantu lanjut dari titik terakhir.",
        "{} Good call. Take 2-5 minutes: hydrate, relax your eyes, breathe slowly, and I will help you resume from "
        "exactly where you stopped."},
       "calm",
       {}},
      {{"help", "please", "do this", "make this", "build this"},
       {"tolong", "bantu", "buatkan", "kerjain", "kerjakan"},
       {"{} Siap aku bantu kerjain, {}. Kirim tujuan akhir + format output yang kamu mau, aku langsung susun hasil "
        "pertamanya.",
        "{} Absolutely, {}. Share your target outcome and preferred output format, and I will produce the first "
        "working draft right away."},
       "focused",
       {Arg::user}},
      {{"call me", "my name"},
       {"nama aku", "panggil aku"},
       {"{} Siap, aku simpan itu sebagai preferensi penting kamu ya.",
        "{} Got it. I will store that as an important preference."},
       "proud",
       {},
       true},
  };
  return rules;
}

// Counts attachments by kind. Kinds other than image, video and file are not counted, and when
// none of those three appears the reply says "some attachments". For example, two images and one
// file give "2 image(s), 1 file(s)".
std::string attachment_reply(bool english, std::string_view prefix, std::string_view user,
                             const std::vector<models::ChatAttachmentInput>& attachments) {
  std::size_t images = 0, videos = 0, files = 0;
  for (const auto& a : attachments) {
    if (a.kind == "image") ++images;
    if (a.kind == "video") ++videos;
    if (a.kind == "file") ++files;
  }
  static constexpr Bilingual kImages = {"{} gambar", "{} image(s)"};
  static constexpr Bilingual kVideos = {"{} video", "{} video(s)"};
  static constexpr Bilingual kFiles = {"{} file", "{} file(s)"};
  static constexpr Bilingual kSome = {"beberapa lampiran", "some attachments"};
  static constexpr Bilingual kHint = {" Aku menangkap poin ini dari file: \"{}\".",
                                      " I captured this hint from a file excerpt: \"{}\"."};
  static constexpr Bilingual kReceived = {
      "{} Aku sudah terima {}, {}. Aku bisa bantu analisa isinya sekarang. Kalau ada bagian yang "
      "mau difokuskan, sebutin tujuanmu ya.{}",
      "{} I received {}, {}. I can analyze them now. If you want depth, tell me your exact focus.{}"};
  std::vector<std::string> parts;
  if (images) parts.push_back(fmt::format(fmt::runtime(kImages.in(english)), images));
  if (videos) parts.push_back(fmt::format(fmt::runtime(kVideos.in(english)), videos));
  if (files) parts.push_back(fmt::format(fmt::runtime(kFiles.in(english)), files));
  const std::string joined = parts.empty() ? std::string(kSome.in(english)) : fmt::format("{}", fmt::join(parts, ", "));
  std::string hint;
  // Only the first attachment that carries an excerpt is quoted, cut to 180 characters by
  // take_chars.
  for (const auto& a : attachments) {
    if (!a.text_excerpt) continue;
    const std::string_view excerpt = text::take_chars(*a.text_excerpt, 180);
    hint = fill(kHint.in(english), {excerpt});
    break;
  }
  // The slots are the prefix, the count phrase, the user name and the hint. The hint is empty when
  // no attachment has an excerpt.
  return fill(kReceived.in(english), {prefix, joined, user, hint});
}

}  // namespace

AiOutput fallback_reply(const models::AppConfig& config, std::string_view message,
                        const std::vector<models::ChatAttachmentInput>& attachments,
                        const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                        const models::Clock& clock) {
  // Only exactly "en" selects English.
  const bool en = config.language == "en";
  // Lower-cased once here. The keyword-rule lists and the builders receive this copy; the
  // detectors lower-case again on their own.
  const std::string lowered = text::to_lower(message);
  static constexpr Bilingual kFriend = {"teman", "friend"};
  static constexpr Bilingual kNoProfile = {"kamu belum isi profilmu saat ini", "you have not shared your profile yet"};
  // With no user name set, the user is addressed as "friend" or "teman".
  const std::string user = config.user_name ? *config.user_name : std::string(kFriend.in(en));
  const std::string& companion = config.kesto_name;
  // For example, "en-style|hi|3" for the English message "hi" at conversation count 3. The same
  // message therefore gives a different seed as the count grows.
  const std::string style_seed = fmt::format("{}-style|{}|{}", en ? "en" : "id", lowered, profile.conversation_count);
  const std::string prefix = personality_prefix(en, config.personality_style, config.communication_style, style_seed);
  auto said = [](std::string reply, std::string emotion) { return AiOutput{std::move(reply), std::move(emotion)}; };

  // Attachments take precedence over everything else. The message text is not examined at all in
  // that case.
  if (!attachments.empty()) return said(attachment_reply(en, prefix, user, attachments), "curious");
  // Mood support is checked before the user's own emotional signal, so "jangan sedih, aku juga
  // sedih" is answered as support for the companion. Its emotion is "calm" or "happy".
  if (auto label = detect_mood_support_intent(lowered)) {
    return said(mood_support_reply(en, prefix, user, *label, profile.hunger, profile.energy),
                mood_support_target_emotion(*label));
  }
  // The reply's emotion is the detected label itself.
  if (auto label = detect_user_emotional_signal(lowered)) {
    return said(empathy_reply(en, prefix, user, *label), *label);
  }
  // The check-in and continuation builders return a complete output that carries its own emotion,
  // so it is passed through unchanged.
  if (auto out = smalltalk_checkin_reply(en, prefix, user, companion, profile, lowered, clock)) {
    return *out;
  }
  if (auto out = continuation_reply(en, prefix, user, profile.hunger, profile.energy, history, lowered)) {
    return *out;
  }
  if (detect_affection_intent(lowered)) {
    return said(affection_reply(en, prefix, user, profile, lowered), "happy");
  }
  if (detect_entertainment_intent(lowered)) {
    return said(entertainment_reply(en, prefix, user, profile, lowered), "playful");
  }
  if (detect_venting_intent(lowered)) {
    return said(venting_reply(en, prefix, user, profile, lowered), "calm");
  }
  // Tests each rule's active-language words against the lowered message, in table order.
  for (const auto& rule : keyword_rules()) {
    if (!contains_any(lowered, en ? rule.en_words : rule.id_words)) continue;
    // The prefix goes in first so it fills the template's first slot; the Arg values follow in
    // order.
    std::vector<std::string> values{prefix};
    for (Arg a : rule.args) {
      switch (a) {
        case Arg::user:
          values.push_back(user);
          break;
        case Arg::companion:
          values.push_back(companion);
          break;
        case Arg::about:
          values.push_back(config.user_about ? *config.user_about : std::string(kNoProfile.in(en)));
          break;
      }
    }
    // These views point into values, which stays alive until fill returns.
    const std::vector<std::string_view> views(values.begin(), values.end());
    std::string reply = fill(rule.reply.in(en), views);
    AiOutput out = said(std::move(reply), std::string(rule.emotion));
    if (rule.remember) {
      out.remember = true;
      // Stores the message as the user typed it, not the lower-cased copy.
      out.memory = std::string(message);
    }
    return out;
  }
  // Reached only when nothing above matched. The emotion comes from the companion's hunger and
  // energy instead of from the text.
  return said(generic_reply(en, prefix, user, profile, lowered, clock), emotion_from_stats(profile));
}

}  // namespace ai
