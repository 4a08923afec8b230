/*
 * Checks that parse_version accepts only well-formed semantic versions and that compare orders
 * them with a sign result, testing each pair both ways so it stays antisymmetric. It also checks
 * that a public key given in its configured base64 form is read and its id reported by key_id_hex.
 */
#include "update/version.hpp"

#include <gtest/gtest.h>

#include "update/minisign.hpp"

namespace {

TEST(Version, PrecedenceFollowsSemanticVersioning) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Numeric pre-release parts compare as numbers (beta.2 < beta.11), numeric ranks below
  // alphanumeric (alpha.1 < alpha.beta), build metadata is ignored, and a leading v is accepted.
  const Case cases[] = {
      {"0.1.10", "0.1.9", 1},
      {"0.1.10", "0.1.10", 0},
      {"0.2.0", "0.1.10", 1},
      {"1.0.0", "0.99.99", 1},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"1.0.0+build.5", "1.0.0", 0},
      {"v0.1.11", "0.1.10", 1},
  };
  for (const auto& c : cases) {
    const auto a = update::parse_version(c.a);
    const auto b = update::parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(update::compare(*a, *b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(update::compare(*b, *a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(Version, MalformedVersionsAreRefused) {
  // Refused: fewer or more than three parts, leading zeros, non-numeric parts, empty pre-release
  // or build parts, and surrounding space.
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", " 1.2.3", "1.2.3-a..b"})
    EXPECT_FALSE(update::parse_version(text).has_value()) << '"' << text << '"';
}

TEST(PublicKey, TheConfiguredFormIsReadWithItsKeyId) {
  // Base64 of a two-line public key file, 152 characters, as the configuration holds it.
  const std::string configured =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDA1NzQ2ODdFQkVDODUwMTQKUldRVVVNaStmbWgwQlkxRW1XVDdyT3FoY2x2"
      "RENnL0xDZVBGV2oyZE5NaG1ObFlPV3BtYlloRVcK";
  ASSERT_EQ(configured.size(), 152u);
  auto key = update::parse_public_key(configured);
  ASSERT_TRUE(key.has_value()) << key.error();
  EXPECT_EQ(update::key_id_hex(key->key_id), "0574687EBEC85014");
  // A short base64 text that is not a key yields no value.
  EXPECT_FALSE(update::parse_public_key("bm90IGEga2V5").has_value());
}

}  // namespace
