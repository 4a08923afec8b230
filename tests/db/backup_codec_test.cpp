#include "db/backup_codec.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/bytes.hpp"

namespace {

using testing_support::le64;
using testing_support::unhex;

TEST(BackupCodec, Sha256HexKnownVectors) {
  EXPECT_EQ(db::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(db::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(db::sha256_hex(std::string("\0\xff", 2)).size(), 64u);
}

TEST(BackupCodec, KeystreamBlocksAreLabelNonceAndIndex) {
  const std::string nonce = "0123456789abcdef";
  const std::string label(db::kBackupLabel);
  const std::string block0 = unhex(db::sha256_hex(label + nonce + le64(0)));
  const std::string block1 = unhex(db::sha256_hex(label + nonce + le64(1)));

  // 32 bytes take exactly one block; the 33rd byte starts the second.
  EXPECT_EQ(db::xor_with_backup_keystream(std::string(32, '\0'), nonce), block0);
  EXPECT_EQ(db::xor_with_backup_keystream(std::string(33, '\0'), nonce), block0 + block1.substr(0, 1));
  EXPECT_EQ(db::xor_with_backup_keystream("", nonce), "");

  const std::string data = "some plain content that spans more than one block of the stream";
  const auto scrambled = db::xor_with_backup_keystream(data, nonce);
  EXPECT_EQ(scrambled.size(), data.size());
  EXPECT_NE(scrambled, data);
  EXPECT_EQ(db::xor_with_backup_keystream(scrambled, nonce), data);
  EXPECT_NE(db::xor_with_backup_keystream(data, "fedcba9876543210"), scrambled);
}

// A content of several MiB is scrambled in ranges side by side: every block
// still takes its own index, across the ranges' seams and at the ragged end.
TEST(BackupCodec, LargeContentKeepsEveryBlockAtItsIndex) {
  const std::string nonce = "0123456789abcdef";
  const std::string label(db::kBackupLabel);
  const size_t size = 5 * (1 << 20) + 17;
  const std::string stream = db::xor_with_backup_keystream(std::string(size, '\0'), nonce);
  ASSERT_EQ(stream.size(), size);
  const size_t last = (size - 1) / 32;
  for (const size_t i : {size_t{0}, size_t{1}, last / 4, last / 4 + 1, last / 2, last / 2 + 1, last - 1}) {
    EXPECT_EQ(stream.substr(i * 32, 32), unhex(db::sha256_hex(label + nonce + le64(i)))) << "block " << i;
  }
  EXPECT_EQ(stream.substr(last * 32), unhex(db::sha256_hex(label + nonce + le64(last))).substr(0, size - last * 32));
}

// A nonce too long for label, nonce and index to fit one hash block takes
// the same blocks as any other.
TEST(BackupCodec, LongNonceKeepsTheSameBlocks) {
  const std::string nonce(40, 'n');
  const std::string label(db::kBackupLabel);
  const std::string stream = db::xor_with_backup_keystream(std::string(70, '\0'), nonce);
  EXPECT_EQ(stream, unhex(db::sha256_hex(label + nonce + le64(0))) + unhex(db::sha256_hex(label + nonce + le64(1))) +
                        unhex(db::sha256_hex(label + nonce + le64(2))).substr(0, 6));
}

TEST(BackupCodec, NonceDerivation) {
  const std::string label(db::kBackupLabel);
  const int64_t t = -1'234'567'890'123LL;
  const auto nonce = db::derive_backup_nonce(7, t);
  ASSERT_EQ(nonce.size(), 16u);
  EXPECT_EQ(nonce, unhex(db::sha256_hex(label + le64(7) + le64(static_cast<uint64_t>(t)))).substr(0, 16));
  EXPECT_NE(db::derive_backup_nonce(8, t), nonce);
  EXPECT_NE(db::derive_backup_nonce(7, t + 1), nonce);

  const auto first = db::take_backup_nonce_counter();
  EXPECT_GE(first, 1u);
  EXPECT_EQ(db::take_backup_nonce_counter(), first + 1);

  using namespace std::chrono;
  EXPECT_EQ(db::backup_nonce_time(models::Instant(nanoseconds(1'767'225'600'123'456'789LL))),
            1'767'225'600'123'456'789LL);
}

// A fresh process (the threadsafe style re-runs the binary for this test
// alone) hands its first export the counter value 1.
TEST(BackupCodecDeathTest, FirstExportOfAProcessTakesOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(db::take_backup_nonce_counter() == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
