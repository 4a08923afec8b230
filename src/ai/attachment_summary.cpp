/*
 * Renders chat attachments as text for the model: a multi-line context block for the system prompt
 * and a short list line for the user turn. Kind words are localized only for images; other fields
 * print as stored.
 */
#include "ai/attachment_summary.hpp"

#include <cmath>
#include <cstdio>

#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

// Exactly one digit after the point, rounded from the exact binary value.
std::string one_decimal(double value) {
  // `%.1f` rounds to one decimal, so 12.34 gives "12.3". The 64-byte buffer holds any ordinary
  // duration.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace

// Only "image" has a translated word. "video" stays as is, and every other kind, including an
// empty one, reads "file".
std::string_view attachment_kind_word(std::string_view kind, std::string_view language) {
  if (kind == "image") return text::Bilingual{"gambar", "image"}.in(language == "en");
  if (kind == "video") return "video";
  return "file";
}

std::string attachment_summary_for_prompt(const std::vector<models::ChatAttachmentInput>& attachments,
                                          std::string_view language, std::string_view message) {
  const bool english = language == "en";
  static constexpr text::Bilingual kNone = {"Tidak ada lampiran di pesan terakhir.",
                                            "No attachments in latest message."};
  static constexpr text::Bilingual kMessage = {"Pesan user: ", "User message: "};
  static constexpr text::Bilingual kCount = {"\nJumlah lampiran: ", "\nAttachment count: "};
  // With no attachments the block is a single sentence, and the message is left out.
  if (attachments.empty()) return std::string(kNone.in(english));
  std::string out(kMessage.in(english));
  out += text::trim(message);
  out += kCount.in(english);
  out += std::to_string(attachments.size());
  for (const auto& a : attachments) {
    out += "\n- ";
    out += attachment_kind_word(a.kind, language);
    // Each attachment takes one line of " | "-separated fields, for example "- image | name=a.png
    // | mime=image/png | size=2048 bytes".
    out += " | name=" + a.name + " | mime=" + a.mime_type + " | size=" + std::to_string(a.size_bytes) + " bytes";
    if (a.video_duration_sec) out += " | duration=" + one_decimal(*a.video_duration_sec) + "s";
    // The resolution is printed only when both width and height are present.
    if (a.video_width && a.video_height) {
      out += " | resolution=" + std::to_string(*a.video_width) + "x" + std::to_string(*a.video_height);
    }
    if (a.preview_image_data_url) out += " | has_preview_image=true";
    if (a.text_excerpt) {
      out += " | excerpt_preview=";
      // The excerpt is cut to 180 characters so one long file cannot swamp the prompt.
      out += text::take_chars(*a.text_excerpt, 180);
    }
  }
  return out;
}

std::string attachment_list_line(const models::ChatAttachmentInput& attachment, std::string_view language) {
  return "- " + std::string(attachment_kind_word(attachment.kind, language)) + ": " + attachment.name + " (" +
         attachment.mime_type + ")";
}

}  // namespace ai
