/*
 * Tests reading chat attachments from a call's arguments: the optional "attachments" list, and
 * each element written as an object or as a ten-element array. Error texts are pinned exactly for
 * missing fields, wrong types, out-of-range integers and wrong lengths. The first bad element
 * rejects the whole list. Both models::json values and nlohmann json documents (plain and ordered)
 * are accepted. A missing or null list gives no value, while [] gives an empty one.
 */
#include "models/attachment.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace json = models::json;
using models::ChatAttachmentInput;

// Parses with the project's JSON reader. On bad text it fails the test but returns an empty Value,
// so the test can go on.
json::Value doc(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : json::Value();
}

// "<ok>" marks success, so every result compares as one string against an expected error text.
std::string read_error(const std::string& args) {
  auto r = models::read_chat_attachments_arg(doc(args));
  return r ? std::string("<ok>") : r.error().text;
}

std::string one_error(const std::string& element) {
  auto r = models::read_chat_attachment(doc(element));
  return r ? std::string("<ok>") : r.error().text;
}

// All ten fields, in the same order the array form uses in ArrayRules, with every optional field
// null.
const char* kFull =
    R"({"id":"a1","name":"cat.png","kind":"image","mime_type":"image/png","size_bytes":2048,"text_excerpt":null,)"
    R"("preview_image_data_url":null,"video_duration_sec":null,"video_width":null,"video_height":null})";

// A missing key and a null both succeed with no list, while [] succeeds with an empty list.
TEST(AttachmentsArg, AbsentNullOrEmpty) {
  auto none = models::read_chat_attachments_arg(doc(R"({"message":"hi"})"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  auto null = models::read_chat_attachments_arg(doc(R"({"attachments":null})"));
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->has_value());
  auto empty = models::read_chat_attachments_arg(doc(R"({"attachments":[]})"));
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());
  // The errors name the JSON kind that was found: a map, or the integer with its value.
  EXPECT_EQ(read_error(R"({"attachments":{}})"), "invalid type: map, expected a sequence");
  EXPECT_EQ(read_error(R"({"attachments":[5]})"), "invalid type: integer `5`, expected struct ChatAttachmentInput");
}

// The second element lacks name, so the whole list fails with its error and the third element is
// never read.
TEST(AttachmentsArg, FirstFailingElementRejectsTheWholeList) {
  const std::string args = std::string(R"({"attachments":[)") + kFull + R"(,{"id":"b"},)" + kFull + "]}";
  EXPECT_EQ(read_error(args), "missing field `name`");
  auto two = models::read_chat_attachments_arg(doc(std::string(R"({"attachments":[)") + kFull + "," + kFull + "]}"));
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)->size(), 2u);
}

TEST(Attachment, ObjectRules) {
  auto a = models::read_chat_attachment(doc(kFull));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->id, "a1");
  EXPECT_EQ(a->size_bytes, 2048u);
  EXPECT_EQ(a->video_width, std::nullopt);

  // id, name, kind and mime_type are present, so the first missing required field is size_bytes.
  EXPECT_EQ(one_error(R"({"id":"a","name":"n","kind":"file","mime_type":"m"})"), "missing field `size_bytes`");
  EXPECT_EQ(one_error(R"({"id":"a","kind":"file","mime_type":"m"})"), "missing field `name`");
  // size_bytes must be an integer: 1024.0 is refused even though it is whole, and 1e3 is reported
  // as 1000.0.
  EXPECT_EQ(one_error(R"({"id":"a","name":"n","kind":"file","mime_type":"m","size_bytes":1024.0})"),
            "invalid type: floating point `1024.0`, expected u64");
  EXPECT_EQ(one_error(R"({"id":"a","name":"n","kind":"file","mime_type":"m","size_bytes":1e3})"),
            "invalid type: floating point `1000.0`, expected u64");
  // -1 is an integer out of u64's range, so the error says invalid value rather than invalid type.
  EXPECT_EQ(one_error(R"({"id":"a","name":"n","kind":"file","mime_type":"m","size_bytes":-1})"),
            "invalid value: integer `-1`, expected u64");
  // 4294967296 is 2^32, one past the largest u32, so video_width rejects it.
  EXPECT_EQ(one_error(R"({"id":"a","name":"n","kind":"file","mime_type":"m","size_bytes":1,"video_width":4294967296})"),
            "invalid value: integer `4294967296`, expected u32");
  // The first fault in key order wins over a missing field.
  EXPECT_EQ(one_error(R"({"id":5,"kind":"file"})"), "invalid type: integer `5`, expected a string");
  // Keys are visited in byte order: "kind" comes before "size_bytes" whatever the written order.
  EXPECT_EQ(one_error(R"({"size_bytes":"x","kind":7,"id":"a","name":"n","mime_type":"m"})"),
            "invalid type: integer `7`, expected a string");

  // The integer 3 is accepted for the floating duration and a null width stays unset. The unknown
  // key "other" is ignored, and the absent preview stays nullopt.
  auto b = models::read_chat_attachment(
      doc(R"({"id":"a","name":"n","kind":"video","mime_type":"video/mp4","size_bytes":1024,"video_duration_sec":3,)"
          R"("video_width":null,"video_height":720,"text_excerpt":"t","other":{"x":[1]}})"));
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->video_duration_sec, 3.0);
  EXPECT_EQ(b->video_width, std::nullopt);
  EXPECT_EQ(b->video_height, 720u);
  EXPECT_EQ(b->text_excerpt, "t");
  EXPECT_EQ(b->preview_image_data_url, std::nullopt);
}

// With "kind" given twice, the later value, "image", is the one kept.
TEST(Attachment, RepeatedKeyTakesItsLastValue) {
  auto a = models::read_chat_attachment(
      doc(R"({"id":"a","name":"n","kind":"file","kind":"image","mime_type":"m","size_bytes":1})"));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->kind, "image");
  // nlohmann's parser keeps the last value too.
  auto args = nlohmann::json::parse(
      R"({"attachments":[{"id":"a","name":"n","kind":"file","kind":"video","mime_type":"m","size_bytes":1}]})");
  auto list = models::read_chat_attachments_arg(args);
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ((*list)->at(0).kind, "video");
  // An ordered_json document is read the same way as a plain one.
  auto ordered = nlohmann::ordered_json::parse(R"({"attachments":[]})");
  auto empty = models::read_chat_attachments_arg(ordered);
  ASSERT_TRUE(empty);
  EXPECT_TRUE((*empty)->empty());
  auto none = models::read_chat_attachments_arg(nlohmann::json::parse(R"({"message":"x"})"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

// In the array form, values are positional in kFull's field order and give an equal result to the
// object form.
TEST(Attachment, ArrayRules) {
  auto from_array =
      models::read_chat_attachment(doc(R"(["a1","cat.png","image","image/png",2048,null,null,null,null,null])"));
  auto from_object = models::read_chat_attachment(doc(kFull));
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, *from_object);
  // Nine elements is too few and eleven too many, and the two cases produce different messages.
  EXPECT_EQ(one_error(R"(["a1","cat.png","image","image/png",2048,null,null,null,null])"),
            "invalid length 9, expected struct ChatAttachmentInput with 10 elements");
  EXPECT_EQ(one_error(R"(["a1","cat.png","image","image/png",2048,null,null,null,null,null,1])"),
            "invalid length 11, expected fewer elements in array");
  // A type error at the second position is reported as soon as that position is read, before the
  // short length is noticed.
  EXPECT_EQ(one_error(R"(["a1",2,"image"])"), "invalid type: integer `2`, expected a string");
}

}  // namespace
