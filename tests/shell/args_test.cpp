#include "shell/args.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;
using shell::ArgReader;

std::string err(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `cmd`: " + reason;
}

TEST(ArgReader, TextAndOptionalText) {
  const json args = json::parse(R"({"s":"hi","n":null,"i":5})");
  const ArgReader r("cmd", args);
  EXPECT_EQ(r.text("s"), "hi");
  EXPECT_EQ(r.text("missing").error(), err("missing", "command cmd missing required key missing"));
  EXPECT_EQ(r.text("n").error(), err("n", "invalid type: null, expected a string"));
  EXPECT_EQ(r.text("i").error(), err("i", "invalid type: integer `5`, expected a string"));
  EXPECT_EQ(r.optional_text("s").value(), std::optional<std::string>("hi"));
  EXPECT_EQ(r.optional_text("n").value(), std::optional<std::string>());
  EXPECT_EQ(r.optional_text("missing").value(), std::optional<std::string>());
  EXPECT_EQ(r.optional_text("i").error(), err("i", "invalid type: integer `5`, expected a string"));
}

TEST(ArgReader, KeysAreExact) {
  const json args = json::parse(R"({"userName":"a"})");
  const ArgReader r("cmd", args);
  EXPECT_FALSE(r.text("username"));
  EXPECT_FALSE(r.text("userName "));
}

TEST(ArgReader, BooleanAndNumbers) {
  const json args = json::parse(R"({"t":true,"one":1,"half":0.5,"neg":-3,"s":"1","big":1e308})");
  const ArgReader r("cmd", args);
  EXPECT_EQ(r.boolean("t"), true);
  EXPECT_EQ(r.boolean("one").error(), err("one", "invalid type: integer `1`, expected a boolean"));
  EXPECT_EQ(r.boolean("missing").error(), err("missing", "command cmd missing required key missing"));
  EXPECT_EQ(r.number("one"), 1.0);  // an integral number is taken as a float
  EXPECT_EQ(r.number("half"), 0.5);
  EXPECT_EQ(r.number("neg"), -3.0);
  EXPECT_EQ(r.number("big"), 1e308);
  EXPECT_EQ(r.number("s").error(), err("s", "invalid type: string \"1\", expected f64"));
  EXPECT_EQ(r.number("t").error(), err("t", "invalid type: boolean `true`, expected f64"));
}

TEST(ArgReader, NonFiniteNumbersAreRefused) {
  json args = json::object();
  args["inf"] = std::numeric_limits<double>::infinity();
  args["nan"] = std::nan("");
  args["minf"] = -std::numeric_limits<double>::infinity();
  const ArgReader r("cmd", args);
  ASSERT_FALSE(r.number("inf"));
  EXPECT_EQ(r.number("inf").error(), err("inf", "invalid value: floating point `inf`, expected a finite f64"));
  EXPECT_EQ(r.number("minf").error(), err("minf", "invalid value: floating point `-inf`, expected a finite f64"));
  EXPECT_EQ(r.number("nan").error(), err("nan", "invalid value: floating point `NaN`, expected a finite f64"));
  // The whole-number readers name the value the same way.
  EXPECT_EQ(r.integer("inf").error(), err("inf", "invalid type: floating point `inf`, expected i32"));
  EXPECT_EQ(r.optional_count("nan").error(), err("nan", "invalid type: floating point `NaN`, expected u32"));
  // Text beyond the float range does not even parse.
  EXPECT_THROW(
      {
        auto parsed = json::parse(R"({"x":1e400})");
        (void)parsed;
      },
      json::exception);
}

struct IntCase {
  const char* json_value;
  std::optional<int32_t> ok;
  const char* reason;
};

TEST(ArgReader, IntegerRange) {
  const std::vector<IntCase> cases = {
      {"-3", -3, nullptr},
      {"2147483647", 2147483647, nullptr},
      {"-2147483648", std::numeric_limits<int32_t>::min(), nullptr},
      {"2147483648", std::nullopt, "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", std::nullopt, "invalid value: integer `-2147483649`, expected i32"},
      {"1.5", std::nullopt, "invalid type: floating point `1.5`, expected i32"},
      {"2.0", std::nullopt, "invalid type: floating point `2.0`, expected i32"},
      {"null", std::nullopt, "invalid type: null, expected i32"},
      {"\"4\"", std::nullopt, "invalid type: string \"4\", expected i32"},
  };
  for (const auto& c : cases) {
    const json args = json::parse(std::string(R"({"v":)") + c.json_value + "}");
    const auto got = ArgReader("cmd", args).integer("v");
    if (c.ok) {
      EXPECT_EQ(got, *c.ok) << c.json_value;
    } else {
      ASSERT_FALSE(got) << c.json_value;
      EXPECT_EQ(got.error(), err("v", c.reason)) << c.json_value;
    }
  }
  // Values built in memory rather than parsed behave the same.
  json built = json::object();
  built["v"] = int64_t{7};
  EXPECT_EQ(ArgReader("cmd", built).integer("v"), 7);
}

TEST(ArgReader, OptionalCount) {
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"0.5", "invalid type: floating point `0.5`, expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
      {"[]", "invalid type: sequence, expected u32"},
      {"{}", "invalid type: map, expected u32"},
  };
  for (const auto& [value, reason] : bad) {
    const json args = json::parse(std::string(R"({"v":)") + value + "}");
    const auto got = ArgReader("cmd", args).optional_count("v");
    ASSERT_FALSE(got) << value;
    EXPECT_EQ(got.error(), err("v", reason)) << value;
  }
  const json args = json::parse(R"({"max":4294967295,"zero":0,"n":null})");
  const ArgReader r("cmd", args);
  EXPECT_EQ(r.optional_count("max").value(), std::optional<uint32_t>(4294967295u));
  EXPECT_EQ(r.optional_count("zero").value(), std::optional<uint32_t>(0u));
  EXPECT_EQ(r.optional_count("n").value(), std::optional<uint32_t>());
  EXPECT_EQ(r.optional_count("missing").value(), std::optional<uint32_t>());
  json built = json::object();
  built["v"] = int64_t{9};
  EXPECT_EQ(ArgReader("cmd", built).optional_count("v").value(), std::optional<uint32_t>(9u));
}

TEST(ArgReader, OptionalAttachments) {
  const json ok = json::parse(
      R"({"attachments":[{"id":"a","name":"n","kind":"file","mime_type":"text/plain","size_bytes":3,
          "text_excerpt":null,"preview_image_data_url":null,"video_duration_sec":null,"video_width":null,
          "video_height":null}]})");
  const auto read = ArgReader("send_chat_message", ok).optional_attachments("attachments");
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->has_value());
  ASSERT_EQ((*read)->size(), 1u);
  EXPECT_EQ((**read)[0].size_bytes, 3u);

  EXPECT_EQ(ArgReader("c", json::parse(R"({})")).optional_attachments("attachments").value(), std::nullopt);
  EXPECT_EQ(ArgReader("c", json::parse(R"({"attachments":null})")).optional_attachments("attachments").value(),
            std::nullopt);
  const auto empty = ArgReader("c", json::parse(R"({"attachments":[]})")).optional_attachments("attachments");
  ASSERT_TRUE(empty && empty->has_value());
  EXPECT_TRUE((*empty)->empty());

  const auto bad =
      ArgReader("send_chat_message", json::parse(R"({"attachments":"x"})")).optional_attachments("attachments");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text.rfind("invalid args `attachments` for command `send_chat_message`: invalid type: ", 0), 0u)
      << bad.error();
  EXPECT_NE(bad.error().text.find("expected a sequence"), std::string::npos) << bad.error();

  // Under another key the same rules apply.
  const auto other = ArgReader("c", json::parse(R"({"files":[5]})")).optional_attachments("files");
  ASSERT_FALSE(other);
  EXPECT_NE(other.error().text.find("invalid args `files` for command `c`: "), std::string::npos);
  EXPECT_NE(other.error().text.find("struct ChatAttachmentInput"), std::string::npos) << other.error();
}

TEST(ArgReader, NonObjectArgumentsHaveNoKeys) {
  for (const char* text : {"null", "[1,2]", "\"x\"", "3"}) {
    const json args = json::parse(text);
    const ArgReader r("cmd", args);
    EXPECT_EQ(r.text("a").error(), err("a", "command cmd missing required key a")) << text;
    EXPECT_EQ(r.optional_text("a").value(), std::optional<std::string>()) << text;
  }
}

TEST(ArgReader, LongStringsAreShortenedInReasons) {
  const json args = json::object({{"v", std::string(1000, 'a')}});
  const auto got = ArgReader("cmd", args).number("v");
  ASSERT_FALSE(got);
  EXPECT_LT(got.error().text.size(), 200u);
  EXPECT_NE(got.error().text.find("...\""), std::string::npos) << got.error();
}

TEST(DecodeArgs, FirstFailingArgumentInOrderWins) {
  const json args = json::parse(R"({"b":"not bool","c":1.5})");
  const ArgReader r("cmd", args);
  const auto both = shell::decode_args(r, shell::arg::text("a"), shell::arg::boolean("b"), shell::arg::integer("c"));
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(), err("a", "command cmd missing required key a"));

  const auto second =
      shell::decode_args(r, shell::arg::optional_text("a"), shell::arg::integer("c"), shell::arg::boolean("b"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), err("c", "invalid type: floating point `1.5`, expected i32"));

  const json good = json::parse(R"({"a":"x","b":false,"c":-2,"n":1})");
  const auto decoded =
      shell::decode_args(ArgReader("cmd", good), shell::arg::text("a"), shell::arg::boolean("b"),
                         shell::arg::integer("c"), shell::arg::number("n"), shell::arg::optional_count("z"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, std::make_tuple(std::string("x"), false, -2, 1.0, std::optional<uint32_t>()));
}

}  // namespace
