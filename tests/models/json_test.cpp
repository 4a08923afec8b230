/*
 * Tests the JSON model. parse turns text into a Value that keeps object members as an ordered
 * list, duplicate keys included, and keeps unsigned, signed and floating numbers as separate
 * kinds. dump writes that list back in the same order. from_nlohmann converts an nlohmann document
 * into the same Value under a depth bound. write_string is checked against a
 * one-character-at-a-time reference, format_f64 against shortest forms that read back to the same
 * double, and the read_* helpers against the exact error texts they give for wrong kinds and
 * out-of-range integers.
 */
#include "models/json.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "text/text.hpp"

namespace {

using models::json::Value;
namespace json = models::json;
using namespace std::string_literals;

// The first "a" is a non-negative integer and lands as uint64_t, -2 lands as int64_t, and
// 18446744073709551615 is the uint64_t maximum, so it is still an integer and not a float.
TEST(JsonParse, KeepsDuplicateKeysInOrderAndNumberKinds) {
  auto v = json::parse(R"( {"a":1,"b":-2,"a":1.5,"c":[true,null,"x"],"d":18446744073709551615} )");
  ASSERT_TRUE(v) << v.error();
  // The ASSERT guards the dereferences of the member list below.
  const auto* members = v->object();
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 5u);
  EXPECT_EQ((*members)[0].key, "a");
  EXPECT_TRUE(std::holds_alternative<uint64_t>((*members)[0].value.data));
  EXPECT_TRUE(std::holds_alternative<int64_t>((*members)[1].value.data));
  EXPECT_EQ((*members)[2].key, "a");
  EXPECT_TRUE((*members)[2].value.is_float());
  EXPECT_EQ(std::get<uint64_t>((*members)[4].value.data), 18446744073709551615ull);
  EXPECT_TRUE(v->find("a")->is_float());  // the last one, as a parsed map holds it
  // dump gives the input back without its outer spaces: both "a" members in order, with 1 still an
  // integer and 1.5 still a float.
  EXPECT_EQ(json::dump(*v), R"({"a":1,"b":-2,"a":1.5,"c":[true,null,"x"],"d":18446744073709551615})");
}

// 18446744073709551616 is one past the uint64_t maximum. No integer kind holds it, so it parses as
// a float instead of failing. 1024.0 stays a float although its value is whole.
TEST(JsonParse, NumbersWithFractionOrExponentAreFloats) {
  for (const char* text : {"1024.0", "1e3", "-0.5", "18446744073709551616"}) {
    auto v = json::parse(text);
    ASSERT_TRUE(v) << text;
    EXPECT_TRUE(v->is_float()) << text;
  }
}

// 128 nested arrays parse and 129 fail, so the limit sits exactly at 128 levels. The
// 100000-bracket input is refused as well.
TEST(JsonParse, RefusesMalformedInputWithAnErrorText) {
  const std::string deep_ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(json::parse(deep_ok));
  // Each bad text covers one rule: empty or blank input, unclosed objects, a missing value, a
  // trailing comma, text after the value, single quotes, numbers that overflow a double, NaN, an
  // invalid UTF-8 byte, a lone surrogate escape, a raw newline inside a string, a comment, and
  // nesting past the limit.
  for (const std::string& bad : {""s, " "s, "{"s, "{\"a\":}"s, "[1,]"s, "{\"a\":1} x"s, "{'a':1}"s, "1e400"s, "-1e400"s,
                                 "NaN"s, "\"\xff\""s, "\"\\ud800\""s, "\"a\nb\""s, "// c\n1"s,
                                 std::string(129, '[') + std::string(129, ']'), std::string(100000, '[')}) {
    auto v = json::parse(bad);
    // Only the first 20 characters go into the failure message, so the long bracket cases stay
    // readable.
    EXPECT_FALSE(v) << bad.substr(0, 20);
    if (!v) {
      EXPECT_FALSE(v.error().text.empty());
    }
  }
  // The exact text for too-deep nesting is pinned, and the error compares directly with that text.
  auto deep = json::parse(std::string(129, '[') + std::string(129, ']'));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded");
}

// Member order comes from the nlohmann object, whose keys iterate sorted, so "a" is written before
// "b". The integers keep their signed and unsigned kinds and 2.5 stays a float.
TEST(JsonParse, FromNlohmannKeepsKindsAndBoundsDepth) {
  auto j = nlohmann::json::parse(R"({"b":[1,-1,2.5,"s",null,false],"a":{}})");
  auto v = json::from_nlohmann(j);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::dump(*v), R"({"a":{},"b":[1,-1,2.5,"s",null,false]})");
  // 200 levels of nested arrays exceed the conversion's depth bound, so it returns an error.
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < 200; ++i) deep = nlohmann::json::array({deep});
  EXPECT_FALSE(json::from_nlohmann(deep));
}

TEST(JsonWrite, StringEscaping) {
  std::string out;
  json::write_string(out, "line\nbreak\ttab \"q\" \\ / \u00e9 \U0001F600 \x01 \x1f \x7f \b\f\r"s + '\0');
  EXPECT_EQ(out, "\"line\\nbreak\\ttab \\\"q\\\" \\\\ / \u00e9 \U0001F600 \\u0001 \\u001f \x7f \\b\\f\\r\\u0000\"");
  out.clear();
  // A lone 0xff and a three-byte sequence cut off at the end each become one U+FFFD.
  json::write_string(out, "bad \xff byte \xe2\x82");
  EXPECT_EQ(out, "\"bad \uFFFD byte \uFFFD\"");
}

// The writer copies plain runs whole; it must give what writing one
// character at a time gives, wherever escapes and bad bytes fall.
std::string one_at_a_time(std::string_view s) {
  // Bytes of 0x80 and up go through text::decode_at, which gives the length of the sequence there
  // and whether it is valid. A valid sequence is copied whole and an invalid one becomes U+FFFD.
  // Either way pos skips d.length bytes.
  std::string out = "\"";
  for (std::size_t pos = 0; pos < s.size();) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c >= 0x80) {
      const text::Decoded d = text::decode_at(s, pos);
      out += d.valid ? std::string(s.substr(pos, d.length)) : "\xEF\xBF\xBD";
      pos += d.length;
      continue;
    }
    const char* escaped = c == '"'    ? "\\\""
                          : c == '\\' ? "\\\\"
                          : c == '\b' ? "\\b"
                          : c == '\t' ? "\\t"
                          : c == '\n' ? "\\n"
                          : c == '\f' ? "\\f"
                          : c == '\r' ? "\\r"
                                      : nullptr;
    if (escaped) {
      out += escaped;
    } else if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += static_cast<char>(c);
    }
    ++pos;
  }
  return out + "\"";
}

// every_byte holds all 256 byte values, so plain runs are broken by every escape and by each
// invalid byte from 0x80 up. The other cases put escapes and cut-off UTF-8 at the start, middle
// and end of runs.
TEST(JsonWrite, StringRunsEqualOneCharacterAtATime) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string cases[] = {
      "",
      "plain",
      "\"",
      "\\\\\"\"",
      "\x01start",
      "end\x1f",
      "\xe2\x82",
      "\xe2\x82tail",
      "é\xffé",
      "😀\n😀",
      "\xf0\x9f\x98",
      "a\"b\\c\nd",
      every_byte,
      every_byte + "😀" + every_byte,
  };
  for (const auto& c : cases) {
    std::string out = "[";  // appended after what is there
    json::write_string(out, c);
    EXPECT_EQ(out, "[" + one_at_a_time(c)) << c;
  }
}

// The expected forms are the shortest digits that read back to the same double, with .0 added to
// whole values in plain form. Exponent form starts at 1e16 (1e15 is still plain) and below 1e-5
// (0.00001 is plain, 1e-6 is not), and it has no .0. NaN and both infinities become null.
TEST(JsonWrite, FloatsShortestWithAFraction) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.35, "0.35"},
      {2.4, "2.4"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e21, "1e21"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {123.456, "123.456"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::format_f64(c.v), c.text);
    // Only finite values can round-trip. std::get<double> throws on any other kind, so "1.0" must
    // parse as a float and not as an integer.
    if (std::isfinite(c.v)) {
      auto back = json::parse(json::format_f64(c.v));
      ASSERT_TRUE(back);
      EXPECT_EQ(std::get<double>(back->data), c.v) << c.text;
    }
  }
}

// Each call returns the writer, so the calls chain. An empty optional_string writes null, f64 uses
// the float form so 1 becomes 1.0, and close() ends the object.
TEST(JsonWrite, ObjectWriterIsCompact) {
  std::string out;
  json::ObjectWriter w(out);
  w.string("a", "x").optional_string("b", std::nullopt).i64("c", -3).u64("d", 4).f64("e", 1).boolean("f", false);
  w.close();
  EXPECT_EQ(out, R"({"a":"x","b":null,"c":-3,"d":4,"e":1.0,"f":false})");
}

// A wrong kind reads "invalid type" and an out-of-range integer reads "invalid value". Scalars are
// quoted in backticks, strings in double quotes, and arrays and objects are named only as sequence
// and map. Integer readers refuse floats even when whole (7.0), while read_f64 takes an integer.
TEST(JsonRead, ScalarErrorsNameFoundAndExpected) {
  const auto err = [](auto result) { return result ? std::string("<ok>") : result.error().text; };
  EXPECT_EQ(err(json::read_string(Value(5))), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(err(json::read_bool(Value(nullptr))), "invalid type: null, expected a boolean");
  EXPECT_EQ(err(json::read_bool(Value(1))), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(err(json::read_u32(Value(-1))), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(err(json::read_u32(Value(uint64_t{4294967296}))), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(err(json::read_u32(Value(50.5))), "invalid type: floating point `50.5`, expected u32");
  EXPECT_EQ(err(json::read_i64(Value(7.0))), "invalid type: floating point `7.0`, expected i64");
  // 9223372036854775808 is one past the int64_t maximum and is held as uint64_t, so i64 refuses
  // it. -2147483649 is one below the int32_t minimum.
  EXPECT_EQ(err(json::read_i64(Value(uint64_t{9223372036854775808ull}))),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(err(json::read_i32(Value(int64_t{-2147483649}))), "invalid value: integer `-2147483649`, expected i32");
  EXPECT_EQ(err(json::read_u64(Value(-1))), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(err(json::read_f64(Value("1"))), "invalid type: string \"1\", expected f64");
  EXPECT_EQ(err(json::read_f64(Value(Value::Array{}))), "invalid type: sequence, expected f64");
  EXPECT_EQ(err(json::read_string(Value(Value::Object{}))), "invalid type: map, expected a string");
  // The list reader gives the first bad element's own error, without its position.
  EXPECT_EQ(err(json::read_string_list(Value(Value::Array{Value("a"), Value(true)}))),
            "invalid type: boolean `true`, expected a string");
  EXPECT_EQ(*json::read_f64(Value(1)), 1.0);
  // The bounds themselves are accepted: the int32_t minimum and the uint64_t maximum.
  EXPECT_EQ(*json::read_i32(Value(int64_t{-2147483648})), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(*json::read_u64(Value(uint64_t{18446744073709551615ull})), 18446744073709551615ull);
}

}  // namespace
