/*
 * Builds the two hosted-model request bodies from the stored history and the user's parts, sends
 * them, and pulls the reply text back out of each kind of answer. build_user_parts turns the
 * message and attachments into ordered parts. responses_input flattens history and parts into one
 * text for the Responses body, while chat_messages keeps them as role messages with typed content
 * for Chat Completions. request_model_reply builds the chat messages, tries Responses, and, when
 * that fails and enough deadline remains, sends Chat Completions with the same RequestTerms. Both
 * requests go through keyed_post and send_json, which attach the key and User-Agent and turn
 * failures into redacted error results.
 */
#include "ai/openai_client.hpp"

#include "ai/attachment_summary.hpp"
#include "base/log.hpp"
#include "net/json_body.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace ai {

namespace {

// Index of the first history message either builder sends, so at most kHistoryWindow of the newest
// go out. With 20 stored messages it returns 4 and indices 4..19 are sent; with 10 it returns 0
// and all are sent. The comparison keeps the subtraction from underflowing.
std::size_t window_start(const std::vector<models::ChatMessage>& history) {
  return history.size() > kHistoryWindow ? history.size() - kHistoryWindow : 0;
}

std::string join_url(std::string_view base_url, std::string_view path) {
  std::string url(base_url);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + std::string(path);
}

// Bearer key and the terms' User-Agent go on as headers; the deadline is copied from the terms as
// is, so an empty one stays empty.
net::Request keyed_post(std::string url, std::string body, std::string_view key, const RequestTerms& terms) {
  net::Request request =
      net::post_json(std::move(url), std::move(body), {net::bearer(key), net::Header{"User-Agent", terms.user_agent}});
  request.deadline = terms.deadline;
  return request;
}

// Sends one request and reads its JSON; "status={} body={}" for an error status.
base::Result<nlohmann::json> send_json(net::HttpClient& client, const net::Request& request) {
  // Every failure text, including the raw body of a non-ok reply, passes through redact_secrets
  // with this request before it is returned.
  auto response = client.send(request);
  if (!response) return base::fail_as(response.error(), net::redact_secrets(response.error().text, request));
  // A reply that arrived but is not ok becomes an ErrorKind::status failure carrying the status
  // and body; only ok replies reach JSON parsing.
  if (!response->ok()) {
    return base::fail(
        base::ErrorKind::status,
        net::redact_secrets("status=" + net::status_text(response->status) + " body=" + response->body, request));
  }
  auto json = net::parse_json_body(*response);
  if (!json) return base::fail_as(json.error(), net::redact_secrets(json.error().text, request));
  return json;
}

}  // namespace

// With no attachments only the trimmed message comes back, possibly empty. Otherwise the list
// holds one attachment_list_line per attachment, joined by newlines. A non-empty message gets the
// "use as context" header between it and the list, and an empty one is replaced by the "analyze"
// request. For example, " hi " with one attachment in "en" gives "hi\n\nPlease use these
// attachments as context:\n" followed by that attachment's line.
std::string user_text_with_attachment_notes(std::string_view message,
                                            const std::vector<models::ChatAttachmentInput>& attachments,
                                            std::string_view language) {
  const std::string_view trimmed = text::trim(message);
  if (attachments.empty()) return std::string(trimmed);
  std::string list;
  for (const auto& attachment : attachments) {
    if (!list.empty()) list += '\n';
    list += attachment_list_line(attachment, language);
  }
  static constexpr text::Bilingual kAsContext = {"\n\nTolong gunakan lampiran ini sebagai konteks:\n",
                                                 "\n\nPlease use these attachments as context:\n"};
  static constexpr text::Bilingual kAnalyze = {"Tolong analisa lampiran yang aku kirim.\nDaftar lampiran:\n",
                                               "Please analyze the attachments I uploaded.\nAttachment list:\n"};
  // Only the exact string "en" selects English; any other value, "EN" included, gives the
  // Indonesian texts.
  const bool english = language == "en";
  if (!trimmed.empty()) return std::string(trimmed) + std::string(kAsContext.in(english)) + list;
  return std::string(kAnalyze.in(english)) + list;
}

std::vector<UserPart> build_user_parts(std::string_view message,
                                       const std::vector<models::ChatAttachmentInput>& attachments,
                                       std::string_view language) {
  // Order matters: both request builders send parts in this order. The text part comes first, then
  // per attachment its preview image and then its excerpt, labelled with the attachment name and
  // cut to kExcerptChars characters.
  std::vector<UserPart> parts;
  parts.push_back({UserPart::Kind::text, user_text_with_attachment_notes(message, attachments, language)});
  for (const auto& attachment : attachments) {
    if (attachment.preview_image_data_url) parts.push_back({UserPart::Kind::image, *attachment.preview_image_data_url});
    if (attachment.text_excerpt) {
      parts.push_back(
          {UserPart::Kind::text, "Attachment excerpt from '" + attachment.name + "':\n" +
                                     std::string(text::take_chars(*attachment.text_excerpt, kExcerptChars))});
    }
  }
  return parts;
}

// Responses takes one flat string, so roles become speaker labels: "assistant" turns into "Tavizo:
// " and every other role into "User: ". The placeholders keep both sections non-empty.
std::string responses_input(const std::vector<models::ChatMessage>& history, const std::vector<UserPart>& parts) {
  std::string history_block;
  for (std::size_t i = window_start(history); i < history.size(); ++i) {
    if (!history_block.empty()) history_block += '\n';
    history_block += history[i].role == "assistant" ? "Tavizo: " : "User: ";
    history_block += text::trim(history[i].content);
  }
  if (history_block.empty()) history_block = "(no prior chat)";

  std::string user_block;
  for (const UserPart& part : parts) {
    // Parts are trimmed and empty ones skipped, so a bare empty message with no attachments yields
    // "(empty user input)". Image parts appear as "[image] " followed by their data URL as plain
    // text.
    const std::string_view value = text::trim(part.value);
    if (value.empty()) continue;
    if (!user_block.empty()) user_block += '\n';
    if (part.kind == UserPart::Kind::image) user_block += "[image] ";
    user_block += value;
  }
  if (user_block.empty()) user_block = "(empty user input)";

  return "Conversation history:\n" + history_block + "\n\nLatest user input:\n" + user_block;
}

std::string responses_request_body(std::string_view model, std::string_view system_prompt,
                                   const std::vector<models::ChatMessage>& history,
                                   const std::vector<UserPart>& parts) {
  // The system prompt travels as "instructions", apart from the flattened "input". The single tool
  // entry enables web search with medium search context.
  nlohmann::json body = {
      {"input", responses_input(history, parts)},
      {"instructions", system_prompt},
      {"model", model},
      {"temperature", 0.9},
      {"tools", nlohmann::json::array({{{"search_context_size", "medium"}, {"type", "web_search_preview"}}})},
  };
  return net::dump_sorted(body);
}

// Unlike responses_input, history content goes out untrimmed with its stored role string. User
// parts are neither trimmed nor skipped, so an empty text part is sent as an empty text element.
// Images become image_url objects holding the data URL.
nlohmann::json chat_messages(std::string_view system_prompt, const std::vector<models::ChatMessage>& history,
                             const std::vector<UserPart>& parts) {
  nlohmann::json messages = nlohmann::json::array();
  messages.push_back({{"content", system_prompt}, {"role", "system"}});
  for (std::size_t i = window_start(history); i < history.size(); ++i) {
    messages.push_back({{"content", history[i].content}, {"role", history[i].role}});
  }
  nlohmann::json content = nlohmann::json::array();
  for (const UserPart& part : parts) {
    if (part.kind == UserPart::Kind::text) {
      content.push_back({{"text", part.value}, {"type", "text"}});
    } else {
      content.push_back({{"image_url", {{"url", part.value}}}, {"type", "image_url"}});
    }
  }
  messages.push_back({{"content", std::move(content)}, {"role", "user"}});
  return messages;
}

std::string chat_completions_request_body(std::string_view model, const nlohmann::json& messages) {
  // response_format json_object asks Chat Completions for a JSON object reply; the Responses body
  // has no such field.
  nlohmann::json body = {
      {"messages", messages},
      {"model", model},
      {"response_format", {{"type", "json_object"}}},
      {"temperature", 0.9},
  };
  return net::dump_sorted(body);
}

// A non-empty trimmed top-level output_text wins. Otherwise it walks output[].content[] and joins
// non-empty trimmed pieces with newlines, and it returns nullopt when none is found. A
// whitespace-only output_text therefore falls through to the walk.
std::optional<std::string> extract_response_output_text(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  if (const auto it = reply.find("output_text"); it != reply.end() && it->is_string()) {
    const std::string_view trimmed = text::trim(it->get_ref<const std::string&>());
    if (!trimmed.empty()) return std::string(trimmed);
  }
  const auto output = reply.find("output");
  if (output == reply.end() || !output->is_array()) return std::nullopt;
  std::string joined;
  bool any = false;
  auto take = [&](std::string_view piece) {
    if (any) joined += '\n';
    joined += piece;
    any = true;
  };
  for (const auto& item : *output) {
    if (!item.is_object()) continue;
    const auto content = item.find("content");
    if (content == item.end() || !content->is_array()) continue;
    for (const auto& element : *content) {
      if (!element.is_object()) continue;
      if (const auto t = element.find("text"); t != element.end() && t->is_string()) {
        const std::string_view trimmed = text::trim(t->get_ref<const std::string&>());
        if (!trimmed.empty()) take(trimmed);
        // An element whose "text" is a string, even one that trims to empty, never has its
        // "output_text" read.
        continue;
      }
      if (const auto t = element.find("output_text"); t != element.end() && t->is_string()) {
        const std::string_view trimmed = text::trim(t->get_ref<const std::string&>());
        if (!trimmed.empty()) take(trimmed);
      }
    }
  }
  if (!any) return std::nullopt;
  return joined;
}

// Only the first choice is read. String content is returned untrimmed and possibly empty. Array
// content joins the trimmed "text" of each object element with newlines, keeping empty pieces, so
// ["", "a"] gives "\na".
std::optional<std::string> extract_message_content(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto choices = reply.find("choices");
  if (choices == reply.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const auto& first = (*choices)[0];
  if (!first.is_object()) return std::nullopt;
  const auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return std::nullopt;
  const auto content = message->find("content");
  if (content == message->end()) return std::nullopt;
  if (content->is_string()) return content->get<std::string>();
  if (!content->is_array()) return std::nullopt;
  std::string joined;
  bool any = false;
  for (const auto& element : *content) {
    if (!element.is_object()) continue;
    const auto t = element.find("text");
    if (t == element.end() || !t->is_string()) continue;
    if (any) joined += '\n';
    joined += text::trim(t->get_ref<const std::string&>());
    any = true;
  }
  if (!any) return std::nullopt;
  return joined;
}

base::Result<std::string> call_openai_responses_with_web_search(net::HttpClient& client, std::string_view base_url,
                                                                std::string_view key, std::string_view model,
                                                                std::string_view system_prompt,
                                                                const std::vector<models::ChatMessage>& history,
                                                                const std::vector<UserPart>& parts,
                                                                const RequestTerms& terms) {
  const net::Request request = keyed_post(join_url(base_url, "/v1/responses"),
                                          responses_request_body(model, system_prompt, history, parts), key, terms);
  // TRY hands send_json's error back unchanged; a parsed reply with no extractable text becomes a
  // decode failure instead.
  const auto json = TRY(send_json(client, request));
  auto reply = extract_response_output_text(json);
  if (!reply) return base::fail(base::ErrorKind::decode, "missing content from responses API");
  return std::move(*reply);
}

base::Result<std::string> call_openai_chat_completions(net::HttpClient& client, std::string_view base_url,
                                                       std::string_view key, std::string_view model,
                                                       const nlohmann::json& messages, const RequestTerms& terms) {
  const net::Request request = keyed_post(join_url(base_url, "/v1/chat/completions"),
                                          chat_completions_request_body(model, messages), key, terms);
  const auto json = TRY(send_json(client, request));
  auto reply = extract_message_content(json);
  if (!reply) return base::fail(base::ErrorKind::decode, "missing content from completion response");
  return std::move(*reply);
}

base::Result<std::string> request_model_reply(net::HttpClient& client, std::string_view base_url, std::string_view key,
                                              std::string_view model, std::string_view system_prompt,
                                              const std::vector<models::ChatMessage>& history,
                                              const std::vector<UserPart>& parts, const RequestTerms& terms) {
  // Built before the first request, so the fallback reuses them.
  const nlohmann::json messages = chat_messages(system_prompt, history, parts);
  auto first =
      call_openai_responses_with_web_search(client, base_url, key, model, system_prompt, history, parts, terms);
  // A Responses success returns at once, with no Chat Completions request and no warning.
  if (first) return first;
  // Only applies with a deadline. With 8 s left, 8 < kFallbackMinimum (10 s), so the first error
  // is returned; an already passed deadline gives a negative remainder and the same result.
  // Without a deadline the fallback always runs.
  if (terms.deadline && *terms.deadline - terms.now() < kFallbackMinimum) {
    base::warn("responses API failed, too late to retry via chat.completions. reason={}", first.error().text);
    return first;
  }
  base::warn("responses API failed, retrying via chat.completions. reason={}", first.error().text);
  // The fallback has what is left of the call's deadline, not a new one.
  return call_openai_chat_completions(client, base_url, key, model, messages, terms);
}

}  // namespace ai
