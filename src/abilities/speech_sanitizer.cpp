/*
 * Reduces a companion reply to the text worth speaking. `sanitize_tts_input` runs a fixed pipeline
 * over one working string: it trims the reply and removes a leading reading instruction for the
 * language and the first occurrence of each stray instruction. It then deletes asterisks and
 * speaker labels, replaces fenced code blocks with a space, and flattens line breaks and collapses
 * white space. Next the flat text is split at '.', '!' and '?'. Each sentence that
 * `is_technical_sentence` flags is dropped whole; the others are filtered word by word through
 * `keeps_word`, and the surviving sentences are rejoined with ". ".
 */
#include "abilities/speech_sanitizer.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "abilities/lookups_text.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

using namespace std::string_view_literals;

// Checked only when the language is exactly "id". Every phrase is lower case because it is
// compared with the lowered text.
constexpr std::array kLeadingInstructionsId = {
    "gunakan bahasa indonesia yang natural"sv,        "gunakan bahasa indonesia natural"sv,
    "pakai bahasa indonesia yang natural"sv,          "bacakan dengan bahasa indonesia natural"sv,
    "bacakan dengan bahasa indonesia yang natural"sv, "speak in indonesian naturally"sv,
};
// Checked for every language other than "id", including "en".
constexpr std::array kLeadingInstructionsOther = {
    "speak naturally in english"sv,
    "use natural english"sv,
    "read this naturally"sv,
};
// Removed wherever they appear, after the leading pass. Only the first occurrence of each phrase
// is cut.
constexpr std::array kStrayInstructions = {
    "gunakan bahasa indonesia yang natural"sv,
    "gunakan bahasa indonesia natural"sv,
    "pakai bahasa indonesia yang natural"sv,
    "bacakan dengan bahasa indonesia natural"sv,
    "bacakan dengan bahasa indonesia yang natural"sv,
    "speak naturally in english"sv,
    "use natural english"sv,
    "read this naturally"sv,
};
// Exact, case-sensitive matches, removed anywhere in the text and not only at the start of a line.
constexpr std::array kSpeakerLabels = {
    "Tavizo:"sv, "tavizo:"sv, "Kesto:"sv, "kesto:"sv, "KESTO:"sv, "TAVIZO:"sv, "Assistant:"sv, "ASSISTANT:"sv,
};
// Each entry ends with a blank, so a sentence counts as a command only when it begins with the
// whole word and a space: "Git status" matches through the lowered copy, "github" does not.
constexpr std::array kCommandWords = {
    "npm "sv,  "npx "sv,    "pnpm "sv, "yarn "sv, "cargo "sv, "git "sv,
    "node "sv, "python "sv, "bash "sv, "zsh "sv,  "cmd "sv,   "powershell "sv,
};

// Builds a new string only when `what` occurs at all. Matches never overlap, so erasing "**" from
// "***" leaves "*".
void erase_all(std::string& s, std::string_view what) {
  std::size_t pos = s.find(what);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  std::size_t from = 0;
  while (pos != std::string::npos) {
    out.append(s, from, pos - from);
    from = pos + what.size();
    pos = s.find(what, from);
  }
  out.append(s, from, std::string::npos);
  s = std::move(out);
}

bool contains(std::string_view s, std::string_view what) {
  return s.find(what) != std::string_view::npos;
}

bool contains_any_char(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

// Positions found in the lowered copy are mapped back to `t` with original_ceil before cutting.
// Only the first listed phrase that starts the text is removed, together with any run of spaces,
// hyphens and colons after it.
void remove_leading_instruction(std::string& t, std::string_view language) {
  const LoweredText lowered(t);
  const auto check = [&](const auto& list) {
    for (const std::string_view phrase : list) {
      if (!lowered.lower().starts_with(phrase)) continue;
      std::string_view rest = std::string_view(t).substr(lowered.original_ceil(phrase.size()));
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-' || rest.front() == ':')) {
        rest.remove_prefix(1);
      }
      t = std::string(text::trim(rest));
      return;
    }
  };
  if (language == "id") {
    check(kLeadingInstructionsId);
  } else {
    check(kLeadingInstructionsOther);
  }
}

void remove_stray_instructions(std::string& t) {
  std::optional<LoweredText> lowered(std::in_place, t);
  for (const std::string_view phrase : kStrayInstructions) {
    const std::size_t pos = lowered->lower().find(phrase);
    if (pos == std::string::npos) continue;
    const std::size_t from = lowered->original_floor(pos);
    const std::size_t to = lowered->original_ceil(pos + phrase.size());
    t.erase(from, to - from);
    // Rebuilt after every erase, because positions in the old lowered copy no longer fit `t`.
    lowered.emplace(t);
  }
}

// An unclosed fence removes everything from it to the end. Each block becomes one space so that
// the words on either side stay apart.
void remove_code_blocks(std::string& t) {
  for (;;) {
    const std::size_t open = t.find("```");
    if (open == std::string::npos) return;
    const std::size_t close = t.find("```", open + 3);
    if (close == std::string::npos) {
      t.replace(open, std::string::npos, " ");
      return;
    }
    t.replace(open, close + 3 - open, " ");
  }
}

bool is_alphanumeric(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// True when the sentence has at least 14 characters and more than 0.28 of
// them (in single precision) are neither alphanumeric, white space nor plain
// sentence punctuation.
bool is_symbol_heavy(std::string_view sentence) {
  std::size_t chars = 0;
  std::size_t symbols = 0;
  for (std::size_t pos = 0; pos < sentence.size();) {
    const unsigned char b = static_cast<unsigned char>(sentence[pos]);
    ++chars;
    // ASCII bytes are judged directly: anything outside letters, digits, blanks, control white
    // space and !"'(),-.:? counts as a symbol.
    if (b < 0x80) {
      const bool plain = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == ' ' ||
                         (b >= 0x09 && b <= 0x0D) ||
                         "!\"'(),-.:?"sv.find(static_cast<char>(b)) != std::string_view::npos;
      if (!plain) ++symbols;
      ++pos;
      continue;
    }
    const text::Decoded d = text::decode_at(sentence, pos);
    // An invalid UTF-8 sequence counts as one symbol and is skipped by its decoded length.
    if (!d.valid || !(is_alphanumeric(d.code_point) || text::is_white_space(d.code_point))) ++symbols;
    pos += d.length;
  }
  // Example: 20 characters with 6 symbols give 0.30 and count as symbol-heavy; with 5 symbols they
  // give 0.25 and do not. Sentences shorter than 14 characters are never judged.
  if (chars < 14) return false;
  return static_cast<float>(symbols) / static_cast<float>(chars) > 0.28f;
}

// Takes the lowered copy as well, so the prefix, address and command checks ignore case. The
// symbol-heavy ratio is the last test.
bool is_technical_sentence(std::string_view sentence, std::string_view lower) {
  if (lower.starts_with("/control ") || lower.starts_with("control:")) return true;
  for (const std::string_view marker : {"http://"sv, "https://"sv, "www."sv, "x-coredata://"sv}) {
    if (contains(lower, marker)) return true;
  }
  if (contains_any_char(sentence, "{}[]<>")) return true;
  for (const std::string_view marker : {"=>"sv, "::"sv, "&&"sv, "||"sv}) {
    if (contains(sentence, marker)) return true;
  }
  if (lower.starts_with('$')) return true;
  for (const std::string_view word : kCommandWords) {
    if (lower.starts_with(word)) return true;
  }
  return is_symbol_heavy(sentence);
}

// A word is kept unless its core (the word without the surrounding
// punctuation) looks like an address, a path, an e-mail address or code.
bool keeps_word(std::string_view word) {
  constexpr std::string_view kEdge = "!\"'(),:;<>[]{}";
  const std::size_t first = word.find_first_not_of(kEdge);
  // A word made only of edge punctuation is kept.
  if (first == std::string_view::npos) return true;
  const std::size_t last = word.find_last_not_of(kEdge);
  const std::string_view core = word.substr(first, last - first + 1);
  const std::string lower = lower_text(core);
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("www.")) return false;
  if (contains(lower, "://")) return false;
  if (contains(lower, "@") && contains(lower, ".")) return false;
  if (lower.starts_with("/control") || lower.starts_with("control:")) return false;
  if (lower.starts_with("~/") || lower.starts_with("./") || lower.starts_with("../")) return false;
  if (contains(lower, "\\")) return false;
  for (const std::string_view marker : {"=>"sv, "::"sv, "&&"sv, "||"sv}) {
    if (contains(core, marker)) return false;
  }
  if (contains_any_char(core, "{}[]<>`")) return false;
  std::size_t slashes = 0;
  for (const char c : core) slashes += c == '/';
  // At most one slash is allowed, so "and/or" is kept while "src/app/main" is dropped.
  return slashes < 2;
}

// Splits at runs of Unicode white space (the sentence has single blanks by now,
// but a kept sentence is re-split the same way the text was collapsed).
std::vector<std::string_view> words_of(std::string_view sentence) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < sentence.size();) {
    const text::Decoded d = text::decode_at(sentence, pos);
    // Invalid bytes count as part of a word.
    const bool space = d.valid && text::is_white_space(d.code_point);
    if (space && start != std::string_view::npos) {
      words.push_back(sentence.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = pos;
    }
    pos += d.length;
  }
  if (start != std::string_view::npos) words.push_back(sentence.substr(start));
  return words;
}

}  // namespace

std::string sanitize_tts_input(std::string_view input, std::string_view language) {
  std::string t(text::trim(input));
  remove_leading_instruction(t, language);
  remove_stray_instructions(t);
  erase_all(t, "**");
  erase_all(t, "*");
  for (const std::string_view label : kSpeakerLabels) erase_all(t, label);
  remove_code_blocks(t);
  for (char& c : t) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  const std::string flat = collapse_white_space(t);

  std::string joined;
  joined.reserve(flat.size());
  std::size_t from = 0;
  const std::string_view all(flat);
  // Using <= lets the text after the last mark, or an empty text, form a final segment. `from`
  // then steps past the end and the loop stops.
  while (from <= all.size()) {
    std::size_t end = all.find_first_of(".!?", from);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view sentence = text::trim(all.substr(from, end - from));
    from = end + 1;
    if (sentence.empty()) continue;
    const std::string lower = lower_text(sentence);
    if (is_technical_sentence(sentence, lower)) continue;
    std::string kept;
    for (const std::string_view word : words_of(sentence)) {
      if (!keeps_word(word)) continue;
      if (!kept.empty()) kept += ' ';
      kept.append(word);
    }
    if (kept.empty()) continue;
    // Kept sentences are always joined with ". ", whatever mark ended them, so "!" and "?" are
    // read as full stops.
    if (!joined.empty()) joined += ". ";
    joined += kept;
  }
  std::string result(text::trim(collapse_white_space(joined)));
  // Only exactly "en" gets the English closing line. Any other language gets the Indonesian one.
  if (result.empty()) return std::string(language == "en" ? kTechnicalDetailsEn : kTechnicalDetailsId);
  return result;
}

}  // namespace abilities
