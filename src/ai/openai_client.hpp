#pragma once

// The hosted-model client: one Responses request with the web-search tool,
// then, when that fails in any way, one Chat Completions request; the reply
// text of whichever answered goes to the reply contract.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "models/attachment.hpp"
#include "models/records.hpp"
#include "net/http_client.hpp"

namespace ai {

// One part of the user's turn: a text, or an image given by its data URL.
struct UserPart {
  enum class Kind { text, image };
  Kind kind = Kind::text;
  std::string value;

  bool operator==(const UserPart&) const = default;
};

// How many of the newest stored messages both requests carry.
inline constexpr std::size_t kHistoryWindow = 16;
// Characters of a text excerpt sent as its own part.
inline constexpr std::size_t kExcerptChars = 3000;

// The text of the first user part: the trimmed message, with the attachment
// list after it when there are attachments.
std::string user_text_with_attachment_notes(std::string_view message,
                                            const std::vector<models::ChatAttachmentInput>& attachments,
                                            std::string_view language);

// The text part first (always, even when empty), then per attachment its
// preview image and its excerpt part.
std::vector<UserPart> build_user_parts(std::string_view message,
                                       const std::vector<models::ChatAttachmentInput>& attachments,
                                       std::string_view language);

// "Conversation history:\n{}\n\nLatest user input:\n{}"
std::string responses_input(const std::vector<models::ChatMessage>& history, const std::vector<UserPart>& parts);
// The Responses body, keys in ascending order.
std::string responses_request_body(std::string_view model, std::string_view system_prompt,
                                   const std::vector<models::ChatMessage>& history, const std::vector<UserPart>& parts);
// System message, the last 16 history messages as stored, the user message with its parts.
nlohmann::json chat_messages(std::string_view system_prompt, const std::vector<models::ChatMessage>& history,
                             const std::vector<UserPart>& parts);
std::string chat_completions_request_body(std::string_view model, const nlohmann::json& messages);

std::optional<std::string> extract_response_output_text(const nlohmann::json& reply);
std::optional<std::string> extract_message_content(const nlohmann::json& reply);

// What the requests of one model call share besides host and key: one
// deadline for both (none: the client's own limit), our User-Agent, and the
// monotonic clock the deadline is read against (tests pass their own).
struct RequestTerms {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::string user_agent = net::user_agent();
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// The least of the shared deadline a Chat Completions fallback is started
// with. The page stops waiting 5 s before the deadline, and an answer takes a
// few seconds more than that to come back: a fallback started later cannot
// reach the user and only holds a worker, so the local engine answers at once.
inline constexpr std::chrono::seconds kFallbackMinimum{10};

// `base_url` is the OpenAI host (scheme://host[:port]); the paths are fixed.
base::Result<std::string> call_openai_responses_with_web_search(net::HttpClient& client, std::string_view base_url,
                                                                std::string_view key, std::string_view model,
                                                                std::string_view system_prompt,
                                                                const std::vector<models::ChatMessage>& history,
                                                                const std::vector<UserPart>& parts,
                                                                const RequestTerms& terms = {});
base::Result<std::string> call_openai_chat_completions(net::HttpClient& client, std::string_view base_url,
                                                       std::string_view key, std::string_view model,
                                                       const nlohmann::json& messages, const RequestTerms& terms = {});

// Responses first, Chat Completions once when it failed (the first failure
// only goes to a warning); the reply text, or the second request's error.
// With less than kFallbackMinimum of the deadline left the fallback is not
// started, and the first request's error is the answer.
base::Result<std::string> request_model_reply(net::HttpClient& client, std::string_view base_url, std::string_view key,
                                              std::string_view model, std::string_view system_prompt,
                                              const std::vector<models::ChatMessage>& history,
                                              const std::vector<UserPart>& parts, const RequestTerms& terms = {});

}  // namespace ai
