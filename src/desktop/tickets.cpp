/*
 * Holds one-time passes in a mutex-guarded map from a random hex id to origin, expiry and payload.
 * issue stores an answer body or a Call under a fresh id; redeem hands the payload out once and
 * erases it, but only to the matching origin and kind before expiry; sweep purges what has
 * expired. Payloads being discarded are freed after the lock is released, so large bodies do not
 * hold up other threads.
 */
#include "desktop/tickets.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace desktop {

namespace {

// 128 random bits as hex, from the kernel's generator.
std::string fresh_id() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may return fewer bytes than asked; the loop resumes where it stopped, retries on
    // EINTR and throws on any other error.
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes for a transfer pass");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // High nibble first: byte 0xa7 becomes "a7", so 16 bytes give 32 characters.
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

}  // namespace

TicketStore::TicketStore(std::chrono::milliseconds lifetime) : lifetime_(lifetime) {}

std::string TicketStore::issue(std::string origin, std::variant<std::string, Call> payload, Clock::time_point now) {
  // The id is drawn before taking the lock, keeping the system call out of the critical section.
  std::string id = fresh_id();
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, Entry{std::move(origin), now + lifetime_, std::move(payload)});
  return id;
}

std::string TicketStore::issue_answer(std::string origin, std::string body, Clock::time_point now) {
  return issue(std::move(origin), std::move(body), now);
}

std::string TicketStore::issue_upload(std::string origin, Call call, Clock::time_point now) {
  return issue(std::move(origin), std::move(call), now);
}

template <class T>
std::optional<T> TicketStore::redeem(std::string_view ticket, std::string_view origin, Clock::time_point now) {
  std::optional<T> out;
  std::optional<Entry> dropped;  // freed outside the lock: an answer can be large
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(std::string(ticket));
    if (it == entries_.end()) return out;
    // A pass is dead at its expiry instant itself: with a 5000 ms lifetime issued at t, redeeming
    // at t + 5000 ms fails and erases it.
    if (it->second.expires <= now) {
      dropped = std::move(it->second);
      entries_.erase(it);
      return out;
    }
    // A wrong origin or kind returns nothing and leaves the pass in place for its own page.
    if (it->second.origin != origin || !std::holds_alternative<T>(it->second.payload)) return out;
    out = std::move(std::get<T>(it->second.payload));
    entries_.erase(it);
  }
  return out;
}

std::optional<std::string> TicketStore::redeem_answer(std::string_view ticket, std::string_view origin,
                                                      Clock::time_point now) {
  return redeem<std::string>(ticket, origin, now);
}

std::optional<TicketStore::Call> TicketStore::redeem_upload(std::string_view ticket, std::string_view origin,
                                                            Clock::time_point now) {
  return redeem<Call>(ticket, origin, now);
}

std::optional<TicketStore::Clock::time_point> TicketStore::sweep(Clock::time_point now, std::vector<Call>* unposted) {
  std::unordered_map<std::string, Entry> expired;
  std::optional<Clock::time_point> next;
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.expires <= now) {
        // extract moves the node out without freeing it; the expired map is destroyed only after
        // the lock is gone.
        expired.insert(entries_.extract(it++));
        continue;
      }
      // The earliest remaining expiry lets the caller schedule the next sweep.
      if (!next || it->second.expires < *next) next = it->second.expires;
      ++it;
    }
  }
  if (unposted)
    for (auto& [id, entry] : expired)
      if (auto* call = std::get_if<Call>(&entry.payload)) unposted->push_back(std::move(*call));
  return next;
}

std::size_t TicketStore::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t TicketStore::held_bytes() const {
  std::lock_guard lock(mutex_);
  std::size_t bytes = 0;
  for (const auto& [id, entry] : entries_)
    if (const auto* body = std::get_if<std::string>(&entry.payload)) bytes += body->size();
  return bytes;
}

}  // namespace desktop
