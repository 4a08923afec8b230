#include "desktop/sample_cache.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using desktop::SampleCache;
using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

const SampleCache::Instant kStart = SampleCache::Instant{} + std::chrono::hours(1);

// A fake sound server: the samples it holds, as the player's messages leave them.
struct FakeServer {
  std::map<std::string, std::size_t> samples;
  std::size_t bytes() const {
    std::size_t sum = 0;
    for (const auto& [name, size] : samples) sum += size;
    return sum;
  }
};

// What the player does for one sound: a place to play, the sample uploaded
// (after the ones to drop are removed) unless it is there, then the play.
// False when the cache refused the sound.
bool play(SampleCache& cache, FakeServer& server, const std::string& name, std::size_t bytes, milliseconds length,
          SampleCache::Instant now) {
  const auto slot = cache.begin(now);
  if (!slot) return false;
  if (cache.place(name) == SampleCache::Place::absent) {
    const auto dropped = cache.admit(name, bytes, length, now);
    if (!dropped) {
      cache.release(*slot);
      return false;
    }
    for (const auto& gone : *dropped) EXPECT_EQ(server.samples.erase(gone), 1u) << gone;
    server.samples[name] = bytes;
    cache.uploaded(name);
  }
  cache.played(*slot, name, now);
  return true;
}

TEST(SampleCache, DropsTheLeastRecentlyPlayedIdleSampleForANewOne) {
  SampleCache cache({.bytes = 300, .playing = 8});
  FakeServer server;
  auto now = kStart;
  ASSERT_TRUE(play(cache, server, "a", 100, milliseconds(10), now));
  ASSERT_TRUE(play(cache, server, "b", 100, milliseconds(10), now));
  ASSERT_TRUE(play(cache, server, "c", 100, milliseconds(10), now));
  now += std::chrono::seconds(2);                                     // all ended
  ASSERT_TRUE(play(cache, server, "a", 100, milliseconds(10), now));  // a is fresh again
  now += std::chrono::seconds(2);
  const auto dropped = cache.admit("d", 150, milliseconds(10), now);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(*dropped, (Strings{"b", "c"}));  // the two oldest, in that order
  EXPECT_EQ(cache.bytes(), 250u);
  EXPECT_EQ(cache.place("a"), SampleCache::Place::cached);
  EXPECT_EQ(cache.place("d"), SampleCache::Place::uploading);
  EXPECT_EQ(cache.place("b"), SampleCache::Place::absent);
}

TEST(SampleCache, APlayingOrUploadingSampleIsNeverDroppedAndANewOneWithoutRoomIsRefused) {
  SampleCache cache({.bytes = 300, .playing = 8});
  FakeServer server;
  ASSERT_TRUE(play(cache, server, "long", 200, milliseconds(5000), kStart));
  ASSERT_TRUE(cache.admit("up", 100, milliseconds(10), kStart));  // on its way up
  // Neither may go: no room for another.
  EXPECT_FALSE(cache.admit("new", 50, milliseconds(10), kStart + milliseconds(100)));
  EXPECT_EQ(cache.bytes(), 300u);
  // The upload failed: its bytes are free again.
  cache.forget("up");
  EXPECT_EQ(cache.bytes(), 200u);
  EXPECT_TRUE(cache.admit("new", 50, milliseconds(10), kStart + milliseconds(100)));
  // A sample larger than the whole bound never goes in.
  EXPECT_FALSE(cache.admit("huge", 301, milliseconds(10), kStart + std::chrono::seconds(60)));
  // Once the long sound has ended (its length and the allowance), it may go.
  const auto after = kStart + milliseconds(5000) + desktop::kPlayAllowance + milliseconds(1);
  cache.uploaded("new");
  const auto dropped = cache.admit("next", 100, milliseconds(10), after);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(*dropped, (Strings{"long"}));
}

TEST(SampleCache, AtMostSoManySoundsPlayAtOnceAndAPlaceFreesWhenItsSoundEnds) {
  SampleCache cache({.bytes = 1000, .playing = 3});
  FakeServer server;
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(play(cache, server, name, 10, milliseconds(100), kStart));
  EXPECT_EQ(cache.playing(kStart), 3u);
  EXPECT_FALSE(cache.begin(kStart + milliseconds(50)));
  // A place taken and given back (the play failed) is free at once.
  const auto end = kStart + milliseconds(100) + desktop::kPlayAllowance;
  EXPECT_FALSE(cache.begin(end - milliseconds(1)));
  const auto slot = cache.begin(end);
  ASSERT_TRUE(slot);
  cache.release(*slot);
  EXPECT_EQ(cache.playing(end), 0u);
  // A place not yet sent (its sample still uploading) is held however long.
  SampleCache waiting({.bytes = 1000, .playing = 1});
  ASSERT_TRUE(waiting.begin(kStart));
  EXPECT_FALSE(waiting.begin(kStart + std::chrono::hours(1)));
}

// Many distinct sounds of random sizes, some long, played at random times:
// what the server holds is always what the cache counts, and never over the bound.
TEST(SampleCache, TheServerNeverHoldsMoreThanTheBound) {
  constexpr std::size_t kBound = 16u << 20;
  SampleCache cache({.bytes = kBound, .playing = 8});
  FakeServer server;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(1'000, 12'300'000);
  std::uniform_int_distribution<int> name(0, 59), gap(0, 400), length(10, 64'000);
  auto now = kStart;
  int played = 0, refused = 0;
  for (int i = 0; i < 5000; ++i) {
    now += milliseconds(gap(random));
    const std::string sound = "s" + std::to_string(name(random));
    // A sound's size follows from its name, as a sample's does from its tones.
    const std::size_t bytes = std::hash<std::string>{}(sound) % size.max() + size.min();
    (play(cache, server, sound, bytes, milliseconds(length(random)), now) ? played : refused)++;
    ASSERT_EQ(server.bytes(), cache.bytes()) << i;
    ASSERT_LE(cache.bytes(), kBound) << i;
    ASSERT_LE(cache.playing(now), 8u) << i;
  }
  EXPECT_GT(played, 100);
  EXPECT_GT(refused, 0);
  cache.clear();
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.samples(), 0u);
}

}  // namespace
