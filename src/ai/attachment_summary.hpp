#pragma once

// How the model sees the user's attachments: the attachment-context block of
// the system prompt and the one-line list entry in the user's own turn.

#include <string>
#include <string_view>
#include <vector>

#include "models/attachment.hpp"

namespace ai {

// "image"/"gambar", "video", or "file" for any other kind.
std::string_view attachment_kind_word(std::string_view kind, std::string_view language);

std::string attachment_summary_for_prompt(const std::vector<models::ChatAttachmentInput>& attachments,
                                          std::string_view language, std::string_view message);

// "- {kind}: {name} ({mime})"
std::string attachment_list_line(const models::ChatAttachmentInput& attachment, std::string_view language);

}  // namespace ai
