#include "text/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Base64, RoundTripsEveryTailLength) {
  const std::string bytes("\x00\x01\xfe\xff\x80\x7f hello", 13);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const auto encoded = text::base64_encode(bytes.substr(0, n));
    EXPECT_EQ(encoded.size() % 4, 0u);
    const auto back = text::base64_decode(encoded);
    ASSERT_TRUE(back) << encoded;
    EXPECT_EQ(*back, bytes.substr(0, n));
  }
  EXPECT_EQ(text::base64_encode("f"), "Zg==");
  EXPECT_EQ(text::base64_encode("fo"), "Zm8=");
  EXPECT_EQ(text::base64_encode("foo"), "Zm9v");
  EXPECT_EQ(text::base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, DecodeIsStrict) {
  const char* refused[] = {
      "Zg",        // missing padding
      "Zg=",       // short padding
      "Zh==",      // unused bits not zero
      "Zm9=",      // unused bits not zero
      "Zm8=Zm8=",  // padding before the end
      "Z===",      // too much padding
      "=Zg=",      // padding first
      "Zg=a",      // data after padding
      "Zm9v\n",    // line break
      "Zm 9v",     // space
      "Zm9v-_==",  // URL-safe alphabet
      "Zm9\x80",   // non-ASCII
  };
  for (const char* bad : refused) EXPECT_FALSE(text::base64_decode(bad)) << bad;
  EXPECT_EQ(text::base64_decode("").value(), "");
  EXPECT_EQ(text::base64_decode("+/8=").value(), "\xfb\xff");
}

TEST(Base64, EncodesEveryTailLength) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff", 2), "AP8="}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(text::base64_encode(in), out);
    std::string appended = "prefix:";
    text::base64_append(appended, in);
    EXPECT_EQ(appended, "prefix:" + out);
  }
}

// Inputs of several MiB are encoded and decoded in ranges side by side: the
// result must be the one of the small pieces laid end to end, and a fault
// anywhere (not only in the last range) must refuse the whole text.
TEST(Base64, LargeInputsMatchTheirPiecesAndFaultsAnywhereRefuse) {
  std::string bytes(6 * (1 << 20) + 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string pieced;
  constexpr size_t kStep = 3 * 1000;
  for (size_t at = 0; at < bytes.size(); at += kStep)
    pieced += text::base64_encode(std::string_view(bytes).substr(at, kStep));
  const std::string encoded = text::base64_encode(bytes);
  ASSERT_EQ(encoded, pieced);
  ASSERT_EQ(text::base64_decode(encoded).value(), bytes);

  for (const size_t at : {size_t{0}, encoded.size() / 5, encoded.size() / 2, encoded.size() - 5}) {
    for (const char bad : {'=', '*'}) {
      std::string broken = encoded;
      broken[at] = bad;
      EXPECT_FALSE(text::base64_decode(broken)) << "a '" << bad << "' at " << at;
    }
  }
}

}  // namespace
