/*
 * Runs a live web search against the DuckDuckGo Instant Answer JSON interface and turns the
 * outcome into a chat reply. `live_web_search` sends one GET, rejects non-success statuses, parses
 * the body, puts the abstract first when it has a link, then hands `RelatedTopics` to
 * `collect_duckduckgo_related_topics`. The `taken` set shared by both steps means a URL is listed
 * once, with the first occurrence winning. `web_search_reply` takes either the error or the list
 * and renders a bilingual message that shows only the first `kWebSearchShown` results.
 */
#include "abilities/web_search.hpp"

#include <fmt/format.h>

#include "abilities/lookups_http.hpp"
#include "net/json_body.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

// The trimmed text of a member, or nothing when it is missing or not text.
std::optional<std::string> text_member(const nlohmann::json& object, const char* key) {
  // Non-object nodes, such as a bare string inside a topics array, give nothing instead of
  // throwing, so callers can pass any JSON value.
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return std::string(text::trim(it->get_ref<const std::string&>()));
}

}  // namespace

void collect_duckduckgo_related_topics(const nlohmann::json& topics, std::set<std::string>& taken,
                                       std::vector<LiveWebSearchResult>& results, std::size_t limit) {
  // A missing or non-array `RelatedTopics` adds nothing and raises no error.
  if (!topics.is_array()) return;
  for (const auto& topic : topics) {
    // Checked before every topic and inside each nested call. When a group fills the list, the
    // outer loop stops at its next step.
    if (results.size() >= limit) return;
    if (topic.is_object()) {
      // A group entry whose `Topics` is an array is walked depth first and is not itself taken as
      // a result, even if it also carries `FirstURL`.
      const auto group = topic.find("Topics");
      if (group != topic.end() && group->is_array()) {
        collect_duckduckgo_related_topics(*group, taken, results, limit);
        continue;
      }
    }
    auto url = text_member(topic, "FirstURL");
    auto line = text_member(topic, "Text");
    // Both a link and a text line are required, and neither may be empty after trimming.
    if (!url || !line || url->empty() || line->empty()) continue;
    // `insert` reports false for a URL already taken, including the abstract's URL, so the later
    // duplicate is dropped.
    if (!taken.insert(*url).second) continue;
    LiveWebSearchResult result;
    result.url = std::move(*url);
    // The first " - " splits the text, so "Foo - bar - baz" gives title "Foo" and snippet "bar -
    // baz". Without it the whole line becomes the title and the snippet stays empty.
    const std::size_t separator = line->find(" - ");
    if (separator == std::string::npos) {
      result.title = std::move(*line);
    } else {
      result.title = std::string(text::trim(std::string_view(*line).substr(0, separator)));
      result.snippet = std::string(text::trim(std::string_view(*line).substr(separator + 3)));
    }
    results.push_back(std::move(result));
  }
}

base::Result<std::vector<LiveWebSearchResult>> live_web_search(const WebSearchService& service,
                                                               std::string_view query) {
  const std::string_view trimmed = text::trim(query);
  // A blank query returns an empty list without any network request.
  if (trimmed.empty()) return std::vector<LiveWebSearchResult>{};
  net::Request request;
  request.method = "GET";
  request.url = net::with_query(service.base_url + "/", {{"q", std::string(trimmed)},
                                                         {"format", "json"},
                                                         {"no_html", "1"},
                                                         {"no_redirect", "1"},
                                                         {"skip_disambig", "1"}});
  request.headers.push_back({"User-Agent", lookup_user_agent(service.home_page)});
  // Transport failures propagate unchanged through `TRY`.
  const net::Response response = TRY(service.http.send(request));
  // A non-success status becomes a status error carrying the status text, and its body is not
  // parsed.
  if (!response.ok()) {
    return base::fail(base::ErrorKind::status, fmt::format("duckduckgo status {}", net::status_text(response.status)));
  }
  const nlohmann::json body = TRY(net::parse_json_body(response));

  std::vector<LiveWebSearchResult> results;
  std::set<std::string> taken;
  // The abstract becomes the first result only when `AbstractURL` is a non-empty string. A missing
  // or non-text `Heading` falls back to the trimmed query.
  if (auto url = text_member(body, "AbstractURL"); url && !url->empty()) {
    LiveWebSearchResult abstract;
    abstract.title = text_member(body, "Heading").value_or(std::string(trimmed));
    abstract.snippet = text_member(body, "AbstractText").value_or("");
    abstract.url = *url;
    taken.insert(*url);
    results.push_back(std::move(abstract));
  }
  if (body.is_object()) {
    if (const auto topics = body.find("RelatedTopics"); topics != body.end()) {
      // The limit of 6 counts the abstract too, so at most five topics follow it.
      collect_duckduckgo_related_topics(*topics, taken, results, kWebSearchCollectLimit);
    }
  }
  return results;
}

// Picks one of three replies: the error gives the failure text with "confused" plus the error
// detail in the third member; an empty list gives the no-results text; otherwise the numbered list
// with "curious".
LookupReply web_search_reply(const base::Result<std::vector<LiveWebSearchResult>>& outcome, std::string_view query,
                             std::string_view language) {
  static constexpr text::Bilingual kFailed = {
      "Web search sedang tidak tersedia sementara. Cek koneksi internet lalu coba lagi.",
      "Web search is temporarily unavailable. Please check your internet connection and retry."};
  static constexpr text::Bilingual kEmpty = {
      "Aku belum dapat hasil web-nya. Coba kata kunci lain atau lebih spesifik.",
      "I could not get web results yet. Try another keyword or be more specific."};
  // Placeholders: the query, then the numbered list.
  static constexpr text::Bilingual kFound = {
      "Ini hasil web search real-time untuk \"{}\":\n{}\n\nKalau mau, aku bisa ringkas dan bandingkan sumber "
      "terbaiknya.",
      "Here are live web search results for \"{}\":\n{}\n\nIf you want, I can summarize and compare the top "
      "sources."};
  const bool en = language == "en";
  if (!outcome) {
    return {std::string(kFailed.in(en)), "confused", fmt::format("live web search failed: {}", outcome.error().text)};
  }
  if (outcome->empty()) return {std::string(kEmpty.in(en)), "confused", std::nullopt};
  std::string list;
  std::size_t number = 0;
  for (const auto& result : *outcome) {
    // Up to six results can be collected, but at most `kWebSearchShown` (5) are printed.
    if (number == kWebSearchShown) break;
    ++number;
    if (!list.empty()) list += '\n';
    // Renders each entry as "1. Title — url", numbered from one.
    list += fmt::format("{}. {} \u2014 {}", number, result.title, result.url);
    const std::string_view snippet = text::trim(result.snippet);
    // A snippet that is empty or whitespace only adds no indented second line.
    if (!snippet.empty()) list += fmt::format("\n   {}", result.snippet);
  }
  // The template is picked at run time, so it needs `fmt::runtime`. The query is inserted as the
  // caller passed it, not trimmed.
  return {fmt::format(fmt::runtime(kFound.in(en)), query, list), "curious", std::nullopt};
}

}  // namespace abilities
