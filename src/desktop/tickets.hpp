#pragma once

// One-time passes for the large payloads that cross between the program and
// the page over our own scheme instead of inside a script: an answer the page
// fetches, or the arguments of a call that the page posts. A pass is a random
// id that only the bridge script of our page's main frame learns; it is good
// once, only for our origin, and only for a while. Safe from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace desktop {

class TicketStore {
 public:
  using Clock = std::chrono::steady_clock;

  // A call of the page whose arguments arrive by upload.
  struct Call {
    std::string page;
    std::int64_t id = 0;
    std::string cmd;
    std::uint64_t document = 0;  // AppCore::document when the call came
  };

  explicit TicketStore(std::chrono::milliseconds lifetime);
  TicketStore(const TicketStore&) = delete;
  TicketStore& operator=(const TicketStore&) = delete;

  // A pass to the answer `body` (moved in, held until redeemed or expired),
  // for pages of `origin`.
  std::string issue_answer(std::string origin, std::string body, Clock::time_point now);
  // A pass to post the arguments of `call`.
  std::string issue_upload(std::string origin, Call call, Clock::time_point now);

  // What the pass stands for, once. Nothing for an unknown, used or expired
  // pass, for one of the other kind, or for a request of another origin; a
  // refused request leaves the pass as it was for its own page.
  std::optional<std::string> redeem_answer(std::string_view ticket, std::string_view origin, Clock::time_point now);
  std::optional<Call> redeem_upload(std::string_view ticket, std::string_view origin, Clock::time_point now);

  // Drops the expired passes with what they hold; the expiry of the next
  // pass, if any is left. The calls whose arguments never came by their
  // pass go to `unposted` when given (they still wait for an answer).
  std::optional<Clock::time_point> sweep(Clock::time_point now, std::vector<Call>* unposted = nullptr);

  std::size_t size() const;
  // Bytes of answers waiting to be fetched.
  std::size_t held_bytes() const;

 private:
  struct Entry {
    std::string origin;
    Clock::time_point expires;
    std::variant<std::string, Call> payload;
  };
  std::string issue(std::string origin, std::variant<std::string, Call> payload, Clock::time_point now);
  template <class T>
  std::optional<T> redeem(std::string_view ticket, std::string_view origin, Clock::time_point now);

  std::chrono::milliseconds lifetime_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace desktop
