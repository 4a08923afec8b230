/*
 * Keeps two tallies for the sound server's samples: named entries with size, length, upload state,
 * last-use order and pinned-until time, and playing slots mapped to the instant each is taken to
 * end. A play goes begin, then played or release; an upload goes admit, then uploaded or forget.
 * bytes_ equals the summed sizes in entries_ after every call, and admit returns the names the
 * caller must remove from the server before uploading.
 */
#include "desktop/sample_cache.hpp"

#include <algorithm>

namespace desktop {

SampleCache::Place SampleCache::place(const std::string& name) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return Place::absent;
  return it->second.uploading ? Place::uploading : Place::cached;
}

void SampleCache::expire(Instant now) {
  // A slot not yet sent holds Instant::max() and so never expires here; only played or release
  // ends it.
  std::erase_if(slots_, [now](const auto& slot) { return slot.second <= now; });
}

std::size_t SampleCache::playing(Instant now) const {
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [now](const auto& slot) { return slot.second > now; }));
}

std::optional<SampleCache::Slot> SampleCache::begin(Instant now) {
  expire(now);
  // Checked after expiry, so places whose sounds have ended are free again; with the default limit
  // of 8, a ninth overlapping begin gets nothing.
  if (slots_.size() >= limits_.playing) return std::nullopt;
  const Slot slot = next_slot_++;
  slots_.emplace(slot, Instant::max());
  return slot;
}

void SampleCache::played(Slot slot, const std::string& name, Instant now) {
  const auto it = entries_.find(name);
  const std::chrono::nanoseconds length = it == entries_.end() ? std::chrono::nanoseconds{} : it->second.length;
  // An unknown name still holds its slot for kPlayAllowance alone, 750 ms past now.
  const Instant end = now + length + kPlayAllowance;
  if (auto held = slots_.find(slot); held != slots_.end()) held->second = end;
  if (it != entries_.end()) {
    it->second.used = ++uses_;
    // max keeps the latest end when plays overlap, so a shorter play cannot unpin a sample that a
    // later one still uses.
    it->second.busy_until = std::max(it->second.busy_until, end);
  }
}

void SampleCache::release(Slot slot) {
  slots_.erase(slot);
}

std::optional<std::vector<std::string>> SampleCache::admit(const std::string& name, std::size_t bytes,
                                                           std::chrono::nanoseconds length, Instant now) {
  if (entries_.contains(name) || bytes > limits_.bytes) return std::nullopt;
  // The idle samples, least recently played first.
  std::vector<std::pair<std::uint64_t, const std::string*>> idle;
  std::size_t idle_bytes = 0;
  for (const auto& [key, entry] : entries_) {
    if (entry.uploading || entry.busy_until > now) continue;
    idle.emplace_back(entry.used, &key);
    idle_bytes += entry.bytes;
  }
  // Idle entries are a subset of entries_, so idle_bytes never exceeds bytes_. With 16 MiB: 15
  // held, 4 idle, a 3 MiB sample needs 15 - 4 + 3 = 14 and is admitted.
  if (bytes_ - idle_bytes + bytes > limits_.bytes) return std::nullopt;
  std::sort(idle.begin(), idle.end());
  std::vector<std::string> dropped;
  for (const auto& [used, key] : idle) {
    // Least recently used go first; in that example, idle samples are dropped until at most 13 MiB
    // remain.
    if (bytes_ + bytes <= limits_.bytes) break;
    dropped.push_back(*key);
    bytes_ -= entries_.at(*key).bytes;
  }
  for (const std::string& key : dropped) entries_.erase(key);
  entries_.emplace(name, Entry{bytes, length, true, ++uses_, {}});
  bytes_ += bytes;
  return dropped;
}

void SampleCache::uploaded(const std::string& name) {
  if (auto it = entries_.find(name); it != entries_.end()) it->second.uploading = false;
}

void SampleCache::forget(const std::string& name) {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return;
  bytes_ -= it->second.bytes;
  entries_.erase(it);
}

void SampleCache::clear() {
  entries_.clear();
  slots_.clear();
  bytes_ = 0;
}

}  // namespace desktop
