#pragma once

// What the program keeps in the sound server's sample cache and what it has
// playing there: the accounting alone, without a server, so it can be tested.
//
// The sound server keeps a sample until someone removes it, in memory shared
// by the whole desktop. The program keeps at most `bytes` of samples there
// (uploads on their way included) and drops the least recently played when a
// new sound needs room; a sample that is playing (or on its way up) is never
// dropped, so the bound holds for what the server holds, and a new sound that
// finds no room is refused. At most `playing` sounds play at once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// Room for the largest effect a call may make (about 12 MB), and for the
// page's whole sound table many times over (its longest sound is 60 kB).
inline constexpr std::size_t kSampleCacheBytes = 16u << 20;
inline constexpr std::size_t kMaxPlayingEffects = 8;
// How long a sound is taken to play past its own length: the server's
// latency and a late start.
inline constexpr std::chrono::milliseconds kPlayAllowance{750};

class SampleCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Instant = Clock::time_point;
  using Slot = std::uint64_t;

  struct Limits {
    std::size_t bytes = kSampleCacheBytes;
    std::size_t playing = kMaxPlayingEffects;
  };

  enum class Place { absent, uploading, cached };

  SampleCache() : SampleCache(Limits{}) {}
  explicit SampleCache(Limits limits) : limits_(limits) {}

  Place place(const std::string& name) const;

  // Takes one of the `playing` places for a sound about to play, or nothing
  // when every place is taken. The place is held until the sound is taken to
  // have ended (`played`) or it is given back (`release`).
  std::optional<Slot> begin(Instant now);
  // The sound of `slot` was sent to play `name` at `now`: it holds its place,
  // and pins its sample, until its length and the allowance have passed.
  void played(Slot slot, const std::string& name, Instant now);
  void release(Slot slot);

  // Room for a new sample of `bytes`, `length` long, that is about to be
  // uploaded: the names of the samples to remove from the server first
  // (least recently played first), or nothing when even without every idle
  // sample there is no room. The new sample counts from now, pinned until it
  // is `uploaded` or `forget`-ten.
  std::optional<std::vector<std::string>> admit(const std::string& name, std::size_t bytes,
                                                std::chrono::nanoseconds length, Instant now);
  void uploaded(const std::string& name);
  // The sample is gone from the server (its upload failed, or the server
  // lost it): its bytes no longer count.
  void forget(const std::string& name);
  // A new connection: nothing of ours is known to be in the server.
  void clear();

  // Bytes of our samples in the server (or on their way there).
  std::size_t bytes() const { return bytes_; }
  std::size_t playing(Instant now) const;
  std::size_t samples() const { return entries_.size(); }
  const Limits& limits() const { return limits_; }

 private:
  struct Entry {
    std::size_t bytes = 0;
    std::chrono::nanoseconds length{};
    bool uploading = true;
    std::uint64_t used = 0;  // the order of last use
    Instant busy_until{};    // a play of it may still run until then
  };
  void expire(Instant now);

  Limits limits_;
  std::map<std::string, Entry> entries_;
  std::map<Slot, Instant> slots_;  // Instant::max(): not sent yet
  std::size_t bytes_ = 0;
  std::uint64_t uses_ = 0;
  Slot next_slot_ = 1;
};

}  // namespace desktop
