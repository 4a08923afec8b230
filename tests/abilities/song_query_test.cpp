/*
 * Checks normalize_spotify_query, which turns a spoken play request in Indonesian or English into
 * search text. It strips openers, filler and quotes, and rewrites "title dari/by/oleh artist" as
 * artist then title. It also checks the two pieces used along the way: trim_spotify_filler and
 * split_on_first_phrase.
 */
#include "abilities/song_query.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SongQuery, CleansRequestsToArtistThenTitle) {
  struct Case {
    // Each case pairs the spoken request with the exact query text expected from it.
    std::string request, query;
  } cases[] = {
      {"putar lagu Hello dari Adele", "Adele Hello"},
      {"tolong putar lagu Bohemian Rhapsody by Queen di spotify ya", "Queen Bohemian Rhapsody"},
      {"play lagu judulnya Shape of You", "Shape of You"},
      {"Adele judulnya Hello", "Adele Hello"},
      {"judulnya Hello dari Adele", "Adele Hello"},
      {"lagu Adele judulnya Hello", "Adele Hello"},
      {"putar \"Hello\" dari Adele", "Adele Hello"},
      {"putar lagu Hello di spotify saya sekarang juga", "Hello"},
      {"play something please", "something"},
      {"PUTAR LAGU Hello", "Hello"},
      {"tolong please bisa putar Hello", "putar Hello"},  // three opener passes at most
      {"putar lagu 'Yesterday' oleh The Beatles.", "The Beatles Yesterday"},
      {"Lagunya Hujan, dari Raisa!", "Raisa! Hujan"},  // "!" is not end punctuation
  };
  // Streaming the request makes a failure name the case that broke.
  for (const auto& c : cases) EXPECT_EQ(abilities::normalize_spotify_query(c.request), c.query) << c.request;
}

TEST(SongQuery, NothingSearchableGivesTheEmptyText) {
  for (const char* request : {"putar lagu", "play music", "spotify", "putar musik", "   ", "", "lagu di spotify"}) {
    // When only openers and filler words remain, the query is the empty string, so the caller can
    // tell that nothing is searchable.
    EXPECT_EQ(abilities::normalize_spotify_query(request), "") << request;
  }
}

TEST(SongQuery, CutsKeepCharactersWhoseLowerCaseIsLonger) {
  // "İ" lower-cases to two characters; positions from the lower-cased copy
  // still land on the typed text's character boundaries.
  EXPECT_EQ(abilities::normalize_spotify_query("PUTAR LAGU İstanbul dari Sezen"), "Sezen İstanbul");
  // Several İ in a row each lower-case longer, so the offset drift adds up; the cut before " dari
  // " must still land on a character boundary.
  EXPECT_EQ(abilities::normalize_spotify_query("İİİ dari Ünal"), "Ünal İİİ");
}

TEST(SongQuery, FillerPieces) {
  // Outer spaces and quotes go first, then the "lagu" prefix and the " di spotify" suffix.
  EXPECT_EQ(abilities::trim_spotify_filler("  \"'lagu Hello di spotify'\"  "), "Hello");
  // Four passes remove "song", "track", "nya" and "music", so the fifth filler word, "lagu",
  // stays.
  EXPECT_EQ(abilities::trim_spotify_filler("song track nya music lagu x"), "lagu x");  // four passes at most
  // Leading and trailing dots, commas, semicolons and colons are trimmed around the text.
  EXPECT_EQ(abilities::trim_spotify_filler("..;Hello,:"), "Hello");
  // Text made only of quotes trims down to nothing.
  EXPECT_EQ(abilities::trim_spotify_filler("\"\""), "");
}

TEST(SongQuery, SplitTakesTheEarliestPhrase) {
  // Lowered keeps a lower-cased copy for matching, so "BY" matches " by ", while the pieces are
  // cut from the text as typed.
  const abilities::desktop_text::Lowered text("Hello BY Adele dari X");
  constexpr std::string_view phrases[] = {" dari ", " by "};
  // The earliest match in the text wins whatever the list order, so " by " splits here and " dari
  // X" stays in the second half. The surrounding blanks make the phrases match whole words only.
  const auto split = abilities::split_on_first_phrase(text, phrases);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "Hello");
  EXPECT_EQ(split->second, "Adele dari X");
  const abilities::desktop_text::Lowered none("Hello");
  // Text with no phrase gives an empty optional rather than a one-sided split.
  EXPECT_FALSE(abilities::split_on_first_phrase(none, phrases));
}

}  // namespace
