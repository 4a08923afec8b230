/*
 * Tests TicketStore, which issues single-use passes tied to an origin and to one of two kinds. An
 * answer pass carries a string, and an upload pass carries a call made of a page, an id and a
 * command. Redeeming checks the kind, the exact origin and the expiry, and consumes the pass only
 * when all three match. sweep drops expired passes, hands back the calls whose uploads never came,
 * and reports the next expiry.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

#include "desktop/tickets.hpp"

namespace {

using desktop::TicketStore;
using namespace std::chrono_literals;

// Origins are compared exactly: a differently cased or suffixed variant of this string is refused.
constexpr const char* kOurs = "tavizo://localhost";
// The clock's epoch; only offsets from it matter to the store.
const TicketStore::Clock::time_point t0{};

TEST(TicketStore, APassIsGoodOnceForItsOwnKindAndOrigin) {
  TicketStore store(30s);
  const std::string answer = store.issue_answer(kOurs, "\"the backup\"", t0);
  const std::string upload = store.issue_upload(kOurs, {"page-1", 7, "import_local_backup"}, t0);
  EXPECT_EQ(store.size(), 2u);
  // 12 is the length of the answer text, the 10 characters of the backup name plus its two quote
  // marks; the upload pass adds nothing here.
  EXPECT_EQ(store.held_bytes(), 12u);

  // Refused without using the pass up: another origin, an opaque one, none,
  // the other kind of pass, a pass that differs in one digit.
  for (const char* origin : {"https://example.com", "null", "", "tavizo://localhost.evil", "TAVIZO://LOCALHOST"})
    EXPECT_FALSE(store.redeem_answer(answer, origin, t0 + 1s)) << origin;
  EXPECT_FALSE(store.redeem_upload(answer, kOurs, t0 + 1s));
  EXPECT_FALSE(store.redeem_answer(upload, kOurs, t0 + 1s));
  // Flips the last hex digit between '0' and '1', giving a pass that differs from the real one in
  // exactly one character.
  std::string near = answer;
  near.back() = near.back() == '0' ? '1' : '0';
  EXPECT_FALSE(store.redeem_answer(near, kOurs, t0 + 1s));
  // Still 2: none of the refused attempts consumed a pass.
  EXPECT_EQ(store.size(), 2u);

  EXPECT_EQ(store.redeem_answer(answer, kOurs, t0 + 1s), "\"the backup\"");
  EXPECT_FALSE(store.redeem_answer(answer, kOurs, t0 + 1s)) << "a second fetch of the same answer";
  const auto call = store.redeem_upload(upload, kOurs, t0 + 2s);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->page, "page-1");
  EXPECT_EQ(call->id, 7);
  EXPECT_EQ(call->cmd, "import_local_backup");
  EXPECT_FALSE(store.redeem_upload(upload, kOurs, t0 + 2s)) << "a second post with the same pass";
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.held_bytes(), 0u);
}

TEST(TicketStore, PassesExpireAndTheSweepFreesWhatTheyHeld) {
  TicketStore store(30s);
  const std::string early = store.issue_answer(kOurs, std::string(1000, 'a'), t0);
  const std::string late = store.issue_upload(kOurs, {"p", 1, "x"}, t0 + 20s);
  const std::string last = store.issue_answer(kOurs, std::string(10, 'b'), t0 + 25s);

  // Issued at 0 s with a 30 s lifetime, it is already refused at exactly 30 s.
  EXPECT_FALSE(store.redeem_answer(early, kOurs, t0 + 30s)) << "good for less than its lifetime";
  std::vector<TicketStore::Call> unposted;
  // By 50 s, `early` (30 s) and `late` (20 + 30 = 50 s) have expired. `last` expires at 25 + 30 =
  // 55 s, the time returned.
  EXPECT_EQ(store.sweep(t0 + 50s, &unposted), t0 + 55s);  // `late` went, `last` stays until 55 s
  ASSERT_EQ(unposted.size(), 1u) << "the call whose arguments never came, still to be answered";
  EXPECT_EQ(unposted[0].page, "p");
  EXPECT_EQ(unposted[0].id, 1);
  // 49 s is before this pass's own expiry, but the sweep has already removed it.
  EXPECT_FALSE(store.redeem_upload(late, kOurs, t0 + 49s)) << "swept";
  EXPECT_EQ(store.size(), 1u);
  // Only the 10 bytes of `last` remain; the 1000 held by `early` were freed by the sweep.
  EXPECT_EQ(store.held_bytes(), 10u);
  EXPECT_EQ(store.redeem_answer(last, kOurs, t0 + 54s), std::string(10, 'b'));
  // Once the store is empty, there is no next expiry to report.
  EXPECT_EQ(store.sweep(t0 + 60s), std::nullopt);
}

TEST(TicketStore, PassesAreLongRandomAndDistinct) {
  TicketStore store(30s);
  std::set<std::string> seen;
  // Each pass is 32 lowercase hex digits, and none of the 1000 repeats.
  for (int i = 0; i < 1000; ++i) {
    const std::string id = store.issue_upload(kOurs, {"p", i, "x"}, t0);
    ASSERT_EQ(id.size(), 32u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
