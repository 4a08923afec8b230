/*
 * Turns a model's raw reply text into an AiOutput. parse_model_json tries up to three candidate
 * texts, and read_candidate tries three readings of each; the first reading that yields a record
 * with a string reply wins. When none does, sanitize_plain_reply decides whether the text can be
 * used as a plain reply. model_reply_output then fills in defaults, normalizes the emotion and
 * lets the detectors' results override it.
 */
#include "ai/reply_contract.hpp"

#include <array>
#include <vector>

#include "ai/detectors.hpp"
#include "ai/emotions.hpp"
#include "models/json.hpp"
#include "text/text.hpp"

namespace ai {

namespace json = models::json;

namespace {

// JSON null reads as absent. Any other non-bool value is an error, and that error makes the whole
// record fail to read.
base::Result<std::optional<bool>> read_optional_bool(const json::Value& v) {
  if (v.is_null()) return std::optional<bool>();
  auto b = TRY(json::read_bool(v));
  return std::optional<bool>(b);
}

// Only "reply" is required. A missing or non-string reply, or a field of the wrong type, gives
// nullopt rather than an error, so the next reading or candidate can still be tried.
std::optional<ModelJsonReply> read_record(const json::Value& value) {
  ModelJsonReply r;
  const std::array fields = {
      json::field("reply", true, r.reply, json::read_string),
      json::field("emotion", false, r.emotion, json::read_optional_string),
      json::field("remember", false, r.remember, read_optional_bool),
      json::field("memory", false, r.memory, json::read_optional_string),
  };
  if (!json::read_struct(value, "ModelJsonReply", fields, json::KeyOrder::as_written)) return std::nullopt;
  return r;
}

std::optional<ModelJsonReply> read_text(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  return read_record(*parsed);
}

// Every top-level {...} slice, strings skipped, in order of appearance.
std::optional<ModelJsonReply> scan_objects(std::string_view text) {
  // Counts brace depth outside string literals; inside a string, a backslash skips the next
  // character, so an escaped quote does not end the string. Closing braces at depth zero are
  // ignored. Each object that closes back to depth zero is tried, and the first that reads as a
  // record wins; nested objects are never tried on their own. Example: Sure! {"reply":"Hi"} ok
  // yields the reply Hi.
  std::size_t depth = 0;
  std::size_t start = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      if (depth == 0) start = i;
      ++depth;
    } else if (c == '}') {
      if (depth == 0) continue;
      if (--depth == 0) {
        if (auto r = read_text(text.substr(start, i - start + 1))) return r;
      }
    }
  }
  return std::nullopt;
}

// Readings are tried in order: the candidate as a whole, then a JSON string whose trimmed content
// is the record, then objects embedded in surrounding prose.
std::optional<ModelJsonReply> read_candidate(std::string_view candidate) {
  if (auto r = read_text(candidate)) return r;
  if (auto parsed = json::parse(candidate)) {
    if (const std::string* inner = parsed->string()) {
      if (auto r = read_text(text::trim(*inner))) return r;
    }
  }
  return scan_objects(candidate);
}

// Curly double quotes become straight ones so that JSON written with typographic quotes can parse;
// curly single quotes become apostrophes.
std::string straighten_quotes(std::string_view text) {
  std::string out = text::replace_all(text, "\u201c", "\"");
  out = text::replace_all(out, "\u201d", "\"");
  out = text::replace_all(out, "\u2018", "'");
  return text::replace_all(out, "\u2019", "'");
}

constexpr std::array<std::string_view, 9> kDanceAndSingWords = {"dance", "dancing", "menari",    "tarian", "sing",
                                                                "song",  "nyanyi",  "bernyanyi", "lagu"};

}  // namespace

std::string_view strip_markdown_fence(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  // The opening fence line, including any tag after ```, is dropped, and the block ends at the
  // last ``` in the rest. Without a newline or a closing fence, the trimmed text is returned
  // unchanged.
  if (trimmed.size() > 2 && trimmed.starts_with("```")) {
    const std::size_t newline = trimmed.find('\n');
    if (newline != std::string_view::npos) {
      const std::string_view rest = trimmed.substr(newline + 1);
      const std::size_t close = rest.rfind("```");
      if (close != std::string_view::npos) return text::trim(rest.substr(0, close));
    }
  }
  return trimmed;
}

std::optional<ModelJsonReply> parse_model_json(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  // The text as sent is always tried first. The unfenced and quote-straightened forms are added
  // only when they differ from the form before them.
  std::vector<std::string> candidates{std::string(trimmed)};
  const std::string_view unfenced = strip_markdown_fence(trimmed);
  if (unfenced != trimmed) candidates.emplace_back(unfenced);
  std::string straight = straighten_quotes(unfenced);
  if (straight != unfenced && !text::is_blank(straight)) candidates.push_back(std::move(straight));
  for (const auto& candidate : candidates) {
    if (auto r = read_candidate(candidate)) return r;
  }
  return std::nullopt;
}

std::string sanitize_plain_reply(std::string_view text) {
  std::string out = text::replace_all(strip_markdown_fence(text), "```json", "");
  out = text::replace_all(out, "```", "");
  const std::string_view trimmed = text::trim(out);
  // Text that still starts with { and ends with } is treated as unreadable JSON rather than shown
  // as a reply; the empty result makes model_reply_output fail.
  if (trimmed.starts_with('{') && trimmed.ends_with('}')) return {};
  return std::string(text::take_chars(trimmed, 1200));
}

base::Result<AiOutput> model_reply_output(std::string_view reply_text, const models::VoxaProfile& profile,
                                          std::string_view user_message,
                                          const std::optional<std::string>& emotional_signal,
                                          const std::optional<std::string>& mood_support_intent) {
  AiOutput out;
  // On the record path, emotion defaults to "idle" and remember to false. A memory that is empty
  // after trimming and cutting is dropped.
  if (auto record = parse_model_json(reply_text)) {
    out.reply = text::trim_and_cut(record->reply, kMaxReplyChars);
    out.emotion = record->emotion.value_or("idle");
    out.remember = record->remember.value_or(false);
    if (record->memory) {
      std::string memory = text::trim_and_cut(*record->memory, kMaxReplyChars);
      if (!memory.empty()) out.memory = std::move(memory);
    }
  } else {
    std::string plain = sanitize_plain_reply(reply_text);
    if (plain.empty()) return base::fail(base::ErrorKind::decode, std::string(kInvalidModelJson));
    out.reply = std::string(text::trim(plain));
    out.emotion = emotion_from_stats(profile);
  }
  out.emotion = normalize_emotion(out.emotion);
  const std::string lowered = text::to_lower(user_message);
  bool dance_or_sing = false;
  // Any of these words found as a substring of the lower-cased message keeps the reply's own
  // emotion.
  for (std::string_view word : kDanceAndSingWords) {
    if (lowered.find(word) != std::string::npos) dance_or_sing = true;
  }
  if (!dance_or_sing) {
    // The intent is applied after the signal, so when both are present the intent's target emotion
    // wins.
    if (emotional_signal) out.emotion = *emotional_signal;
    if (mood_support_intent) out.emotion = mood_support_target_emotion(*mood_support_intent);
  }
  return out;
}

}  // namespace ai
