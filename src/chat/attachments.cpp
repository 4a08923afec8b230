/*
 * Checks a message's attachments against the limits in the header and normalises their fields,
 * then names them in the text stored for the user turn. sanitize_chat_attachments checks the count
 * first. It then checks each attachment in turn for its kind, a nonzero size, the per-kind limit
 * and the running total, and stops at the first failure. Only an attachment that passes every
 * check is cleaned and kept.
 */
#include "chat/attachments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ai/attachment_summary.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace chat {

namespace {

// The kind has already been checked by this point, so anything that is neither image nor video is
// a file.
uint64_t limit_of(std::string_view kind) {
  if (kind == "image") return kMaxImageBytes;
  if (kind == "video") return kMaxVideoBytes;
  return kMaxFileBytes;
}

// Cuts the identifying fields to fixed lengths with text::take_chars and drops optional fields
// that are blank or malformed, so stored values stay bounded.
void clean(models::ChatAttachmentInput& a, std::string kind) {
  a.id = std::string(text::take_chars(text::trim(a.id), 80));
  a.name = std::string(text::take_chars(text::trim(a.name), 120));
  if (a.name.empty()) a.name = "attachment";
  a.kind = std::move(kind);
  a.mime_type = std::string(text::take_chars(text::trim(a.mime_type), 120));
  if (a.text_excerpt) {
    const std::string_view excerpt = text::trim(*a.text_excerpt);
    if (excerpt.empty()) {
      a.text_excerpt.reset();
    } else {
      a.text_excerpt = std::string(text::take_chars(excerpt, 6000));
    }
  }
  if (a.preview_image_data_url) {
    const std::string_view preview = text::trim(*a.preview_image_data_url);
    // A preview that is not an image data URL, or that exceeds kMaxPreviewBytes, is removed rather
    // than refused.
    if (preview.starts_with("data:image/") && preview.size() <= kMaxPreviewBytes) {
      a.preview_image_data_url = std::string(preview);
    } else {
      a.preview_image_data_url.reset();
    }
  }
  // Non-finite durations never get here (the argument reader refuses them).
  if (a.video_duration_sec) a.video_duration_sec = std::clamp(*a.video_duration_sec, 0.0, kMaxVideoDurationSec);
  // Sides are capped at kMaxVideoSide: a width of 10000 becomes 8192.
  if (a.video_width) a.video_width = std::min(*a.video_width, kMaxVideoSide);
  if (a.video_height) a.video_height = std::min(*a.video_height, kMaxVideoSide);
}

}  // namespace

base::Result<std::vector<models::ChatAttachmentInput>> sanitize_chat_attachments(
    std::vector<models::ChatAttachmentInput> attachments) {
  if (attachments.size() > kMaxAttachments) {
    return base::fail(base::ErrorKind::attachment, fmt::format("too many attachments, maximum is {}", kMaxAttachments));
  }
  uint64_t total = 0;
  std::vector<models::ChatAttachmentInput> out;
  out.reserve(attachments.size());
  for (auto& a : attachments) {
    std::string kind = text::trim_lower(a.kind);
    if (kind != "image" && kind != "file" && kind != "video") {
      return base::fail(base::ErrorKind::attachment, "invalid attachment kind");
    }
    if (a.size_bytes == 0) return base::fail(base::ErrorKind::attachment, "attachment size cannot be zero");
    if (a.size_bytes > limit_of(kind)) {
      return base::fail(base::ErrorKind::attachment,
                        fmt::format("attachment '{}' exceeds size limit for {}", a.name, kind));
    }
    // A declared size can be near 2^64: adding past the limit must not wrap around.
    if (a.size_bytes > kMaxTotalAttachmentBytes - total) {
      // Example: a 10,485,760-byte file leaves 23,068,672 bytes of the total. A 26,214,400-byte
      // video after it fails here, even though it is under its own limit.
      return base::fail(base::ErrorKind::attachment, "total attachment size exceeds limit");
    }
    total += a.size_bytes;
    clean(a, std::move(kind));
    out.push_back(std::move(a));
  }
  return out;
}

std::string compose_user_storage_content(std::string_view message,
                                         const std::vector<models::ChatAttachmentInput>& attachments,
                                         const models::AppConfig& config) {
  const std::string_view trimmed = text::trim(message);
  if (attachments.empty()) return std::string(trimmed);
  const bool en = config.language == "en";
  std::string entries;
  for (const auto& a : attachments) {
    if (!entries.empty()) entries += ", ";
    // Each entry is the language's word for the kind, a colon, and the cleaned name.
    const std::string_view word = ai::attachment_kind_word(a.kind, config.language);
    entries += fmt::format("{}:{}", word, a.name);
  }
  const std::string_view tag = text::Bilingual{"[lampiran]", "[attachments]"}.in(en);
  // With no message text, the stored content is the tag line alone, with no leading newline.
  if (trimmed.empty()) return fmt::format("{} {}", tag, entries);
  return fmt::format("{}\n{} {}", trimmed, tag, entries);
}

}  // namespace chat
