/*
 * Stores habit memories detected in user messages and checks the rows that land in the memories
 * table. facts reads every row in id order. The fixture advances the FakeClock by one second
 * before each remember call, so successive messages are written at distinct times. The tests cover
 * a message with no match, the order of topic and style rows, importance growth on repeats, and
 * the error returned once the table is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/habits.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::TempDb;
using namespace std::chrono_literals;

struct Fact {
  std::string type;
  std::string content;
  double importance;
  bool operator==(const Fact&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fact& f) {
  return os << f.type << " | " << f.content << " | " << f.importance;
}

std::vector<Fact> facts(db::Connection& conn) {
  std::vector<Fact> out;
  auto stmt = conn.prepare("SELECT memory_type, content, importance_score FROM memories ORDER BY id");
  EXPECT_TRUE(stmt);
  // step yields either an error or a flag telling whether a row was read, and the loop stops on an
  // error or at the end.
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row);
    if (!row || !*row) break;
    out.push_back({stmt->text(0), stmt->text(1), stmt->real(2)});
  }
  return out;
}

class HabitMemories : public ::testing::Test {
 protected:
  // db_ is built from clock_, which works because clock_ is declared first and members are
  // constructed in declaration order.
  HabitMemories() : db_(clock_) {}
  base::Status remember(const char* language, const char* message) {
    clock_.advance(1s);
    return companion::remember_user_habit_memories(db_.conn(), clock_, language, message);
  }
  FakeClock clock_;
  TempDb db_;
};

TEST_F(HabitMemories, NothingToRemember) {
  ASSERT_TRUE(remember("id", ""));
  ASSERT_TRUE(remember("id", "selamat pagi"));
  EXPECT_TRUE(facts(db_.conn()).empty());
}

TEST_F(HabitMemories, TopicsThenStylesInOrder) {
  ASSERT_TRUE(remember("id", "Deadline besok, aku capek banget"));
  // Topics come first, in table order with importance 0.68, followed by the styles with their own
  // starting scores.
  EXPECT_EQ(facts(db_.conn()),
            (std::vector<Fact>{
                {"habit_topic_work", "Kebiasaan user: sering membahas kerja, prioritas, dan eksekusi.", 0.68},
                {"habit_topic_emotion", "Kebiasaan user: sering curhat emosional dan obrolan reflektif.", 0.68},
                {"habit_style_slang", "Kebiasaan gaya user: nyaman dengan nada santai/slang.", 0.62},
                {"habit_style_empathy", "Kebiasaan interaksi user: menghargai check-in empatik soal emosi.", 0.64},
            }));
}

TEST_F(HabitMemories, AllSevenTopicsBeforeStyles) {
  ASSERT_TRUE(remember("en", "meeting api belajar desain jadwal curhat lagu, can you help"));
  std::vector<std::string> types;
  for (const auto& f : facts(db_.conn())) types.push_back(f.type);
  EXPECT_EQ(types, (std::vector<std::string>{"habit_topic_work", "habit_topic_emotion", "habit_topic_coding",
                                             "habit_topic_learning", "habit_topic_creative", "habit_topic_planning",
                                             "habit_topic_fun", "habit_style_action", "habit_style_empathy"}));
  EXPECT_EQ(facts(db_.conn())[7].content, "User interaction habit: prefers practical action-oriented help.");
}

TEST_F(HabitMemories, RepeatsRaiseImportanceAndFollowTheLanguage) {
  // Each repeat adds 0.06 to the single coding row until it caps at 1.0. The content is rewritten
  // in the language of the latest message rather than added as a second row.
  const double want[] = {0.68, 0.74, 0.80, 0.86, 0.92, 0.98, 1.0, 1.0};
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(remember(i % 2 ? "en" : "id", "DEBUG"));
    const auto all = facts(db_.conn());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0].importance, want[i], 1e-9) << i;
    EXPECT_EQ(all[0].content, i % 2
                                  ? "User habit: frequently asks about coding, debugging, and technical implementation."
                                  : "Kebiasaan user: sering bertanya tentang coding, debug, dan implementasi teknis.");
  }
}

TEST_F(HabitMemories, DatabaseErrorStopsTheMessage) {
  ASSERT_TRUE(db_.conn().exec("DROP TABLE memories"));
  const auto done = remember("id", "deadline");
  ASSERT_FALSE(done);
  // The error text names the missing table.
  EXPECT_NE(done.error().text.find("memories"), std::string::npos) << done.error();
}

}  // namespace
