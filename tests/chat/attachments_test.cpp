/*
 * Tests attachment validation and the stored form of a user turn. sanitize_chat_attachments checks
 * a list in a fixed order (count, then kind, then zero size, then per-kind size, then total size),
 * and the boundary cases pin each limit to the exact byte. The same call also trims and caps the
 * fields it keeps, and compose_user_storage_content joins the trimmed message with an attachment
 * line worded by the config's language.
 */
#include "chat/attachments.hpp"

#include <gtest/gtest.h>

#include "chat_fixture.hpp"

namespace {

using chat_testing::attachment;
using models::ChatAttachmentInput;

// Turns a result into "ok" or its error text, so each case can compare against a single string.
std::string sanitize_error(std::vector<ChatAttachmentInput> list) {
  auto r = chat::sanitize_chat_attachments(std::move(list));
  return r ? std::string("ok") : r.error().text;
}

TEST(Attachments, LimitsAtTheirExactBoundaries) {
  const auto img = attachment("image", "x.png", 1);
  struct Case {
    std::string name;
    std::vector<ChatAttachmentInput> list;
    std::string want;
  };
  const Case cases[] = {
      {"five", {img, img, img, img, img}, "too many attachments, maximum is 4"},
      {"five, the first bad", {attachment("audio", "a", 0), img, img, img, img}, "too many attachments, maximum is 4"},
      {"four", {img, img, img, img}, "ok"},
      {"kind with spaces", {attachment(" Image ", "x.png", 1)}, "ok"},
      {"kind before size", {attachment("audio", "a.mp3", 0)}, "invalid attachment kind"},
      {"zero size", {attachment("file", "a.txt", 0)}, "attachment size cannot be zero"},
      {"image at the limit", {attachment("image", "x.png", 8'388'608)}, "ok"},
      {"image above", {attachment("image", "x.png", 8'388'609)}, "attachment 'x.png' exceeds size limit for image"},
      {"name as received",
       {attachment("IMAGE", "  x.png ", 8'388'609)},
       "attachment '  x.png ' exceeds size limit for image"},
      {"file at the limit", {attachment("file", "f", 10'485'760)}, "ok"},
      {"file above", {attachment("file", "f", 10'485'761)}, "attachment 'f' exceeds size limit for file"},
      {"video at the limit", {attachment("video", "v", 26'214'400)}, "ok"},
      {"video above", {attachment("video", "v", 26'214'401)}, "attachment 'v' exceeds size limit for video"},
      {"total above",
       {attachment("file", "a", 10'485'760), attachment("file", "b", 10'485'760), attachment("video", "c", 12'582'913)},
       "total attachment size exceeds limit"},
      {"total at the limit",
       {attachment("file", "a", 10'485'760), attachment("file", "b", 10'485'760), attachment("video", "c", 12'582'912)},
       "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_error(c.list), c.want) << c.name;
}

TEST(Attachments, FieldsAreCleaned) {
  // The kind is lowercased and the blank name is replaced by "attachment".
  ChatAttachmentInput a = attachment(" Video ", "   ", 10);
  // The id is cut to 80 characters.
  a.id = std::string(100, 'i');
  a.mime_type = "  video/mp4  ";
  // A text excerpt that is only blanks becomes absent instead of empty.
  a.text_excerpt = "  \n ";
  a.preview_image_data_url = "  data:image/png;base64,AAAA  ";
  // A negative duration is raised to 0, a width above 8192 is lowered to 8192, and a height within
  // range is kept.
  a.video_duration_sec = -3.5;
  a.video_width = 10'000;
  a.video_height = 480;
  // The name is cut to 120 characters, the excerpt to 6000, and a duration of 75'000 is lowered to
  // 60'000.
  ChatAttachmentInput b = attachment("file", std::string(200, 'n'), 10);
  b.text_excerpt = std::string(7000, 'e');
  b.video_duration_sec = 75'000;
  auto r = chat::sanitize_chat_attachments({a, b});
  ASSERT_TRUE(r) << r.error();
  const auto& ca = (*r)[0];
  EXPECT_EQ(ca.kind, "video");
  EXPECT_EQ(ca.name, "attachment");
  EXPECT_EQ(ca.id, std::string(80, 'i'));
  EXPECT_EQ(ca.mime_type, "video/mp4");
  EXPECT_FALSE(ca.text_excerpt);
  EXPECT_EQ(ca.preview_image_data_url, "data:image/png;base64,AAAA");
  EXPECT_EQ(ca.video_duration_sec, 0.0);
  EXPECT_EQ(ca.video_width, 8192u);
  EXPECT_EQ(ca.video_height, 480u);
  const auto& cb = (*r)[1];
  EXPECT_EQ(cb.name, std::string(120, 'n'));
  EXPECT_EQ(cb.text_excerpt, std::string(6000, 'e'));
  EXPECT_EQ(cb.video_duration_sec, 60'000.0);
  // Characters, not bytes: a cut never splits one.
  ChatAttachmentInput u = attachment("file", std::string(119, 'n') + "\xc3\xb1\xc3\xb1", 1);
  // The trailing sequence that would pass the 120-character cap is dropped whole.
  EXPECT_EQ((*chat::sanitize_chat_attachments({u}))[0].name, std::string(119, 'n') + "\xc3\xb1");
}

TEST(Attachments, PreviewsThatAreNotImagesAreDropped) {
  struct Case {
    std::string preview;
    bool kept;
  };
  const Case cases[] = {
      {"data:text/plain;base64,AAAA", false},
      {"DATA:IMAGE/png;base64,AAAA", false},
      {"data:image", false},  // shorter than the prefix
      {"data:image/" + std::string(12'000'000 - 11, 'A'), true},
      {"data:image/" + std::string(12'000'001 - 11, 'A'), false},
  };
  for (const auto& c : cases) {
    auto a = attachment("image", "p.png", 1);
    a.preview_image_data_url = c.preview;
    auto r = chat::sanitize_chat_attachments({a});
    // A dropped preview never rejects the attachment; only that field goes away.
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0].preview_image_data_url.has_value(), c.kept) << c.preview.substr(0, 20);
  }
}

TEST(Attachments, StoredUserText) {
  models::AppConfig en;
  en.language = "en";
  // Left default, this config words the line in Indonesian: "[lampiran]", with image shown as
  // "gambar".
  models::AppConfig id;
  struct Case {
    std::string message;
    std::vector<ChatAttachmentInput> list;
    const models::AppConfig* config;
    std::string want;
  };
  const std::vector two = {attachment("image", "cat.png", 1), attachment("file", "notes.pdf", 1)};
  const Case cases[] = {
      {"  look at this ", two, &en, "look at this\n[attachments] image:cat.png, file:notes.pdf"},
      {"look at this", two, &id, "look at this\n[lampiran] gambar:cat.png, file:notes.pdf"},
      {"   ", {attachment("image", "cat.png", 1)}, &en, "[attachments] image:cat.png"},
      {"", {attachment("video", "v.mp4", 1)}, &id, "[lampiran] video:v.mp4"},
      {"  just text  ", {}, &en, "just text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat::compose_user_storage_content(c.message, c.list, *c.config), c.want) << c.want;
  }
}

}  // namespace
