/*
 * Tests attachment_summary_for_prompt, which renders a message's attachments as a plain-text block
 * for the model prompt, and attachment_list_line, a one-line listing. Kind labels are localized
 * for "id" ("image" becomes "gambar"). Each attachment line joins fields with " | ". Optional
 * fields appear only when set: a preview flag, video duration and resolution, and a text excerpt
 * cut to a fixed number of characters.
 */
#include "ai/attachment_summary.hpp"

#include <gtest/gtest.h>

namespace {

// Gives a fixed id and leaves every optional field unset, so each test sets only what it checks.
models::ChatAttachmentInput attachment(std::string kind, std::string name, std::string mime, uint64_t size) {
  models::ChatAttachmentInput a;
  a.id = "a1";
  a.kind = std::move(kind);
  a.name = std::move(name);
  a.mime_type = std::move(mime);
  a.size_bytes = size;
  return a;
}

TEST(AttachmentSummary, NoAttachments) {
  // With no attachments the user message is ignored and only the "none" sentence is returned.
  EXPECT_EQ(ai::attachment_summary_for_prompt({}, "en", "hi"), "No attachments in latest message.");
  EXPECT_EQ(ai::attachment_summary_for_prompt({}, "id", "hi"), "Tidak ada lampiran di pesan terakhir.");
}

TEST(AttachmentSummary, ImageWithPreviewInBothLanguages) {
  auto image = attachment("image", "cat.png", "image/png", 2048);
  image.preview_image_data_url = "data:image/png;base64,AAAA";
  // The user message is trimmed. The "id" case below shows that an empty message still gets its
  // label line.
  EXPECT_EQ(ai::attachment_summary_for_prompt({image}, "en", "  look here "),
            "User message: look here\nAttachment count: 1\n"
            "- image | name=cat.png | mime=image/png | size=2048 bytes | has_preview_image=true");
  EXPECT_EQ(ai::attachment_summary_for_prompt({image}, "id", ""),
            "Pesan user: \nJumlah lampiran: 1\n"
            "- gambar | name=cat.png | mime=image/png | size=2048 bytes | has_preview_image=true");
}

// Duration is printed with one decimal, so 12.34 gives 12.3s and 0.0 gives 0.0s: a set zero is
// still shown. The excerpt of 170 'a', "line\nbreak" and 320 'b' is cut to 180 characters, which
// ends exactly after "break", and its newline is kept as is.
TEST(AttachmentSummary, VideoMetadataAndExcerpts) {
  auto video = attachment("video", "clip.mp4", "video/mp4", 5'000'000);
  video.video_duration_sec = 12.34;
  video.video_width = 1920;
  video.video_height = 1080;
  auto half = attachment("video", "b.webm", "video/webm", 10);
  half.video_duration_sec = 0.0;
  // Resolution needs both width and height.
  half.video_width = 640;  // no height: no resolution part
  auto file = attachment("file", "notes.txt", "text/plain", 500);
  file.text_excerpt = std::string(170, 'a') + "line\nbreak" + std::string(320, 'b');
  const std::string summary = ai::attachment_summary_for_prompt({video, half, file}, "en", "what is this");
  EXPECT_EQ(summary,
            "User message: what is this\nAttachment count: 3\n"
            "- video | name=clip.mp4 | mime=video/mp4 | size=5000000 bytes | duration=12.3s | resolution=1920x1080\n"
            "- video | name=b.webm | mime=video/webm | size=10 bytes | duration=0.0s\n"
            "- file | name=notes.txt | mime=text/plain | size=500 bytes | excerpt_preview=" +
                std::string(170, 'a') + "line\nbreak");
}

// The 200 two-byte characters are cut at 180 characters, which is 360 bytes, so the cut never
// splits a UTF-8 sequence.
TEST(AttachmentSummary, ExcerptCutCountsCharactersNotBytes) {
  auto file = attachment("file", "id.txt", "text/plain", 1);
  std::string excerpt;
  for (int i = 0; i < 200; ++i) excerpt += "\xC3\xB1";  // ñ
  file.text_excerpt = excerpt;
  const std::string summary = ai::attachment_summary_for_prompt({file}, "en", "");
  EXPECT_TRUE(summary.ends_with("excerpt_preview=" + excerpt.substr(0, 360)));
}

TEST(AttachmentSummary, ListLine) {
  const auto image = attachment("image", "cat.png", "image/png", 1);
  EXPECT_EQ(ai::attachment_list_line(image, "en"), "- image: cat.png (image/png)");
  EXPECT_EQ(ai::attachment_list_line(image, "id"), "- gambar: cat.png (image/png)");
  // An audio attachment is listed with the "file" label.
  EXPECT_EQ(ai::attachment_list_line(attachment("audio", "a.mp3", "audio/mpeg", 1), "en"),
            "- file: a.mp3 (audio/mpeg)");
}

}  // namespace
