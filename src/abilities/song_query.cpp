/*
 * Reduces a spoken song request to a search string. Openers and polite endings are peeled off by
 * matching the lower-cased copy and cutting the text as typed, and everything from a "my spotify"
 * marker on is dropped. The rest is split on a title phrase or an artist phrase and rebuilt artist
 * first, with each piece passed through trim_spotify_filler. A result that is only a bare word
 * such as "lagu" or "spotify" becomes empty. All phrase matching goes through
 * desktop_text::Lowered, so casing never decides a match, and the typed casing survives in the
 * result.
 */
#include "abilities/song_query.hpp"

#include "text/text.hpp"

namespace abilities {

namespace {

using desktop_text::Lowered;
using desktop_text::Phrases;

// Matched from the start in list order, so each longer phrase ("putar lagu ") sits before its
// shorter form ("putar ") and is removed whole.
constexpr std::string_view kOpeners[] = {
    "tolong ",       "please ",        "bisa ",         "dong ",        "putar lagu ", "puterin lagu ",
    "putarin lagu ", "putarkan lagu ", "mainkan lagu ", "mainin lagu ", "play lagu ",  "play song ",
    "play music ",   "play playlist ", "judulnya ",     "judul lagu ",  "lagunya ",    "play ",
    "putar ",        "puterin ",       "putarin ",      "putarkan ",    "mainkan ",    "mainin ",
};

// Matched at the end of the lower-cased text; the first listed phrase that ends it wins.
constexpr std::string_view kEndings[] = {
    " di spotify",
    " on spotify",
    " di spotify dong",
    " di spotify ya",
    " di spotify saya",
    " di spotify aku",
    " di spotify ku",
    " di spotify sekarang",
    " on spotify now",
    " spotify dong",
    " spotify ya",
    " spotify saya",
    " spotify aku",
    " spotify ku",
    " dong",
    " ya",
    " now",
    " please",
};

// Searched anywhere in the text: the text is cut before the first listed marker that occurs,
// dropping the marker and all that follows.
constexpr std::string_view kCutMarkers[] = {" di spotify saya", " di spotify aku", " di spotify ku",
                                            " spotify saya",    " spotify aku",    " spotify ku"};

constexpr std::string_view kTitlePhrases[] = {"judulnya ", "judul lagu ", "lagunya "};
constexpr std::string_view kArtistPhrases[] = {" dari ", " by ", " oleh "};

constexpr std::string_view kFillerOpeners[] = {"lagu ", "lagunya ", "judul ", "judulnya ", "track ",
                                               "song ", "musik ",   "music ", "playlist ", "nya "};

constexpr std::string_view kFillerEndings[] = {
    " di spotify saya", " di spotify aku", " di spotify ku", " spotify saya", " spotify aku", " spotify ku",
    " di spotify",      " on spotify",     " dong",          " ya",           " now",         " please",
    " sekarang"};

// A whole result equal to one of these names nothing to search for.
constexpr std::string_view kBareWords[] = {"lagu", "song", "music", "musik", "spotify", "di spotify", "on spotify"};

constexpr std::string_view kEndPunctuation = "\"',.:;";

std::string trimmed(std::string_view s) {
  return std::string(text::trim(s));
}

// Returns a pointer into the table so the caller learns the matched phrase's length; nullptr when
// no phrase opens the text.
const std::string_view* first_prefix(std::string_view lower, Phrases phrases) {
  for (const std::string_view& p : phrases) {
    if (lower.starts_with(p)) return &p;
  }
  return nullptr;
}

const std::string_view* first_suffix(std::string_view lower, Phrases phrases) {
  for (const std::string_view& p : phrases) {
    if (lower.ends_with(p)) return &p;
  }
  return nullptr;
}

// Removes the first listed phrase that opens the text, at most `passes` times.
std::string drop_openers(std::string current, Phrases phrases, int passes) {
  // Each pass removes one phrase and trims. "tolong putar lagu Hello" needs two passes to reach
  // "Hello", and the pass limit caps how many stacked openers go.
  for (int i = 0; i < passes; ++i) {
    const Lowered low(current);
    const std::string_view* p = first_prefix(low.lower(), phrases);
    if (!p) break;
    current = trimmed(low.typed_after(p->size()));
  }
  return current;
}

std::string drop_endings(std::string current, Phrases phrases, int passes) {
  for (int i = 0; i < passes; ++i) {
    const Lowered low(current);
    const std::string_view* p = first_suffix(low.lower(), phrases);
    if (!p) break;
    // The cut lies where the ending begins in the lowered copy: the copy's length minus the
    // ending's.
    current = trimmed(low.typed_before(low.lower().size() - p->size()));
  }
  return current;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> split_on_first_phrase(const Lowered& text, Phrases phrases) {
  std::size_t best = std::string_view::npos;
  std::size_t best_len = 0;
  for (const std::string_view& p : phrases) {
    const std::size_t at = text.lower().find(p);
    // find answers npos for an absent phrase, which is never below best, so only phrases that
    // occur can win.
    if (at < best) {  // strictly earlier: the earlier-listed phrase keeps a tie
      best = at;
      best_len = p.size();
    }
  }
  if (best == std::string_view::npos) return std::nullopt;
  // Both sides are cut from the typed text around the phrase, leaving the phrase itself out.
  return std::pair{trimmed(text.typed_before(best)), trimmed(text.typed_after(best + best_len))};
}

std::string trim_spotify_filler(std::string_view piece) {
  std::string_view s = text::trim(piece);
  s = desktop_text::strip_chars(s, "\"");
  s = desktop_text::strip_chars(s, "'");
  std::string current = trimmed(s);
  if (current.empty()) return current;
  // Each pass removes one opener or one ending, openers first. "lagu Hello dong" loses "lagu "
  // then " dong", and the third pass finds nothing and stops at "Hello".
  for (int pass = 0; pass < 4; ++pass) {
    const Lowered low(current);
    if (const std::string_view* p = first_prefix(low.lower(), kFillerOpeners)) {
      current = trimmed(low.typed_after(p->size()));
      continue;
    }
    if (const std::string_view* p = first_suffix(low.lower(), kFillerEndings)) {
      current = trimmed(low.typed_before(low.lower().size() - p->size()));
      continue;
    }
    break;
  }
  // Quotes and end punctuation are stripped only from the ends of what remains.
  return trimmed(desktop_text::strip_chars(text::trim(current), kEndPunctuation));
}

std::string normalize_spotify_query(std::string_view request) {
  std::string current = trimmed(request);
  if (current.empty()) return current;
  current = drop_openers(std::move(current), kOpeners, 3);
  current = drop_endings(std::move(current), kEndings, 3);
  {
    const Lowered low(current);
    for (const std::string_view& marker : kCutMarkers) {
      const std::size_t at = low.lower().find(marker);
      if (at != std::string_view::npos) {
        current = trimmed(low.typed_before(at));
        break;
      }
    }
  }
  current = trimmed(current);
  if (current.empty()) return current;

  std::string result;
  const Lowered whole(current);
  // Title-phrase path: the text before the phrase is the artist and the text after it the title.
  // "Adele judul lagu Hello" gives lead "Adele" and title "Hello", joined as "Adele Hello".
  if (auto title_split = split_on_first_phrase(whole, kTitlePhrases)) {
    auto& [before, after] = *title_split;
    std::string lead = trim_spotify_filler(before);
    std::string title_part = after;
    const Lowered after_low(after);
    if (auto artist_split = split_on_first_phrase(after_low, kArtistPhrases)) {
      title_part = artist_split->first;
      // When nothing names an artist before the title phrase, an artist phrase inside the title
      // part supplies it instead.
      if (lead.empty()) lead = trim_spotify_filler(artist_split->second);
    }
    const std::string title = trim_spotify_filler(title_part);
    if (!lead.empty() && !title.empty()) {
      result = lead + " " + title;
    } else if (!lead.empty()) {
      result = lead;
    } else if (!title.empty()) {
      result = title;
    }
  }
  if (result.empty()) {
    // Artist-phrase path, tried only when the title path gave nothing. "putar lagu Hello dari
    // Adele" reaches this point as "Hello dari Adele" and becomes "Adele Hello"; both sides must
    // survive filler trimming.
    if (auto artist_split = split_on_first_phrase(whole, kArtistPhrases)) {
      const std::string title = trim_spotify_filler(artist_split->first);
      const std::string artist = trim_spotify_filler(artist_split->second);
      if (!title.empty() && !artist.empty()) result = artist + " " + title;
    }
  }
  // No phrase helped, so the whole request is used, trimmed of filler.
  if (result.empty()) result = trim_spotify_filler(current);

  // Compared whole, so "lagu Hello" is kept while "Spotify" alone gives the empty query.
  const std::string lowered = text::to_lower(result);
  for (const std::string_view& bare : kBareWords) {
    if (lowered == bare) return {};
  }
  return result;
}

}  // namespace abilities
