#pragma once

// The attachments of a chat message: checked against fixed limits and cleaned
// before anything is stored; then named in the stored user turn.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/attachment.hpp"
#include "models/records.hpp"

namespace chat {

inline constexpr std::size_t kMaxAttachments = 4;
inline constexpr uint64_t kMaxImageBytes = 8'388'608;
inline constexpr uint64_t kMaxFileBytes = 10'485'760;
inline constexpr uint64_t kMaxVideoBytes = 26'214'400;
inline constexpr uint64_t kMaxTotalAttachmentBytes = 33'554'432;
inline constexpr std::size_t kMaxPreviewBytes = 12'000'000;
inline constexpr double kMaxVideoDurationSec = 60'000.0;
inline constexpr uint32_t kMaxVideoSide = 8192;

// The cleaned list, in order, or the first failing check's text (the page
// recognises these texts, so they never change).
base::Result<std::vector<models::ChatAttachmentInput>> sanitize_chat_attachments(
    std::vector<models::ChatAttachmentInput> attachments);

// The text the user's turn is stored under: the trimmed message, and a line
// "[attachments] image:cat.png, file:notes.pdf" ("[lampiran] gambar:…" unless the
// language is "en") when there are attachments.
std::string compose_user_storage_content(std::string_view message,
                                         const std::vector<models::ChatAttachmentInput>& attachments,
                                         const models::AppConfig& config);

}  // namespace chat
