/*
 * Gives the chat two picture abilities. live_image_search asks the wiki search for file pages with
 * image info, walks the returned pages and keeps images whose MIME type is an image and whose
 * address is new. generate_image_url posts a prompt to the image endpoint and takes the first
 * image returned. The reply functions turn either outcome into a bilingual message with a mood,
 * and on failure put the error text in the third field. member and text_member read the JSON
 * without throwing on missing or mistyped members.
 */
#include "abilities/image_lookups.hpp"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "abilities/lookups_http.hpp"
#include "net/json_body.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

// Null for a non-object or a missing key, so lookups can be chained without type checks.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The view points into object and lives only as long as it; a member that is not a string counts
// as absent.
std::optional<std::string_view> text_member(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

// "File:Red_fox.jpg" becomes "Red fox.jpg". A missing or non-string title gives "Image", every
// leading "File:" is removed, and the text is not trimmed again after that.
std::string clean_title(const nlohmann::json& page) {
  std::string title(text_member(page, "title").transform(text::trim).value_or("Image"));
  while (title.starts_with("File:")) title.erase(0, 5);
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  return title;
}

}  // namespace

base::Result<std::vector<LiveImageSearchResult>> live_image_search(const ImageSearchService& service,
                                                                   std::string_view query) {
  const std::string_view trimmed = text::trim(query);
  // The test is on the trimmed text, so a query of only blanks also returns an empty list.
  if (trimmed.empty()) return std::vector<LiveImageSearchResult>{};
  net::Request request;
  request.method = "GET";
  request.url = net::with_query(service.base_url + "/w/api.php", {{"action", "query"},
                                                                  {"format", "json"},
                                                                  {"origin", "*"},
                                                                  {"generator", "search"},
                                                                  {"gsrnamespace", "6"},
                                                                  {"gsrlimit", "10"},
                                                                  {"gsrsearch", std::string(trimmed)},
                                                                  {"prop", "imageinfo"},
                                                                  {"iiprop", "url|mime"}});
  request.headers.push_back({"User-Agent", lookup_user_agent(service.home_page)});
  const net::Response response = TRY(service.http.send(request));
  if (!response.ok()) {
    return base::fail(base::ErrorKind::status, fmt::format("wikimedia status {}", net::status_text(response.status)));
  }
  const nlohmann::json body = TRY(net::parse_json_body(response));
  const nlohmann::json* query_object = member(body, "query");
  const nlohmann::json* pages = query_object ? member(*query_object, "pages") : nullptr;
  // A reply without an object "pages" inside an object "query" is an error, not an empty list.
  if (!query_object || !query_object->is_object() || !pages || !pages->is_object()) {
    return base::fail(base::ErrorKind::decode, "no image pages returned");
  }

  // Page ids are object keys, visited in byte order of the key text (the
  // search's own ranking is not kept by the reply's object).
  std::vector<LiveImageSearchResult> results;
  std::set<std::string> taken;
  // Stops at kImageSearchKept (5). A page is skipped when imageinfo is missing or empty, when its
  // first entry's mime does not start with "image/", when its url trims to empty, or when that url
  // is already taken. The title is computed first but used only for a kept page.
  for (const auto& [key, page] : pages->items()) {
    if (results.size() >= kImageSearchKept) break;
    std::string title = clean_title(page);
    const nlohmann::json* info = member(page, "imageinfo");
    if (!info || !info->is_array() || info->empty()) continue;
    const nlohmann::json& details = info->front();
    const auto mime = text_member(details, "mime");
    if (!mime || !mime->starts_with("image/")) continue;
    const auto url = text_member(details, "url").transform(text::trim);
    if (!url || url->empty()) continue;
    if (!taken.emplace(*url).second) continue;
    // Set only when descriptionurl trims to non-empty text.
    std::optional<std::string> source;
    if (const auto description = text_member(details, "descriptionurl").transform(text::trim);
        description && !description->empty()) {
      source = std::string(*description);
    }
    results.push_back({std::move(title), std::string(*url), std::move(source)});
  }
  return results;
}

// Fails as invalid, without a request, when there is no key or the prompt is blank. Otherwise it
// asks for one 1024x1024 image of the configured model from the trimmed prompt.
base::Result<std::string> generate_image_url(const ImageGenerationService& service, std::string_view prompt) {
  if (!service.openai_api_key) return base::fail(base::ErrorKind::invalid, "OPENAI_API_KEY is not set");
  const std::string_view trimmed = text::trim(prompt);
  if (trimmed.empty()) return base::fail(base::ErrorKind::invalid, "image prompt cannot be empty");
  net::Request request;
  request.method = "POST";
  request.url = service.base_url + "/v1/images/generations";
  request.headers.push_back(net::bearer(*service.openai_api_key));
  nlohmann::json body = {{"model", service.image_model}, {"prompt", std::string(trimmed)}, {"size", "1024x1024"}};
  request.body = net::JsonBody{net::dump_sorted(body)};
  const net::Response response = TRY(service.http.send(request));
  if (!response.ok()) {
    // The error text holds the status and the whole response body, passed through
    // net::redact_secrets with the request.
    return base::fail(base::ErrorKind::status,
                      net::redact_secrets(
                          fmt::format("status={} body={}", net::status_text(response.status), response.body), request));
  }
  const nlohmann::json reply = TRY(net::parse_json_body(response));
  const nlohmann::json* data = member(reply, "data");
  // The first data entry's url wins; otherwise its b64_json is wrapped as a PNG data address. Any
  // other shape, an empty data list included, is a decode error.
  if (data && data->is_array() && !data->empty()) {
    const nlohmann::json& first = data->front();
    if (const auto url = text_member(first, "url").transform(text::trim); url && !url->empty()) {
      return std::string(*url);
    }
    if (const auto b64 = text_member(first, "b64_json").transform(text::trim); b64 && !b64->empty()) {
      return fmt::format("data:image/png;base64,{}", *b64);
    }
  }
  return base::fail(base::ErrorKind::decode, "image generation succeeded but no image URL returned");
}

namespace {

using text::Bilingual;

constexpr Bilingual kSearchFailed = {"Pencarian gambar sedang bermasalah sementara. Cek internet kamu lalu coba lagi.",
                                     "Image search is temporarily unavailable. Please check your internet connection "
                                     "and try again."};
constexpr Bilingual kSearchEmpty = {"Aku belum nemu gambar yang cocok sekarang. Coba kata kunci yang lebih spesifik.",
                                    "I could not find matching images right now. Try a more specific keyword."};
// Placeholders: the query, then the numbered list.
constexpr Bilingual kSearchFound = {
    "Siap, ini hasil gambar real-time untuk \"{}\":\n{}\n\n"
    "Buka link mana saja, nanti aku bisa refine stylenya (imut, realistis, neon, minimal).",
    "Done, here are live image results for \"{}\":\n{}\n\n"
    "Open any link, and I can refine style (cute, realistic, neon, minimal)."};
constexpr Bilingual kGenerationFailed = {
    "Generate gambar gagal sekarang. Cek OPENAI_API_KEY, akses model, dan koneksi internet kamu.",
    "Image generation failed right now. Check your OPENAI_API_KEY, model access, and internet connection."};
// Placeholders: the prompt, then the image's address.
constexpr Bilingual kGenerated = {
    "Siap, aku sudah bikin gambar untuk \"{}\":\n{}\n\n"
    "Linknya bisa langsung kamu klik. Kalau mau, aku bisa regenerate dengan style lain.",
    "Done, I generated this image for \"{}\":\n{}\n\n"
    "You can click the link. If you want, I can regenerate with another style."};

}  // namespace

// Failure gives kSearchFailed with mood "confused" and the error text. An empty list gives
// kSearchEmpty with no third field.
LookupReply image_search_reply(const base::Result<std::vector<LiveImageSearchResult>>& outcome, std::string_view query,
                               std::string_view language) {
  const bool en = language == "en";
  if (!outcome) {
    return {std::string(kSearchFailed.in(en)), "confused",
            fmt::format("live image search failed: {}", outcome.error().text)};
  }
  if (outcome->empty()) return {std::string(kSearchEmpty.in(en)), "confused", std::nullopt};
  std::string list;
  std::size_t number = 0;
  for (const auto& result : *outcome) {
    // At most kImageSearchShown (4) entries are listed, so a fifth kept result is left out. Each
    // entry is "n. title: url", with an indented "source:" line when known.
    if (number == kImageSearchShown) break;
    ++number;
    if (!list.empty()) list += '\n';
    list += fmt::format("{}. {}: {}", number, result.title, result.image_url);
    if (result.source_url) list += fmt::format("\n   source: {}", *result.source_url);
  }
  return {fmt::format(fmt::runtime(kSearchFound.in(en)), query, list), "excited", std::nullopt};
}

// The address goes in as returned, so a data address built from Base64 appears in full in the
// message.
LookupReply image_generation_reply(const base::Result<std::string>& outcome, std::string_view prompt,
                                   std::string_view language) {
  const bool en = language == "en";
  if (!outcome) {
    return {std::string(kGenerationFailed.in(en)), "confused",
            fmt::format("image generation failed: {}", outcome.error().text)};
  }
  return {fmt::format(fmt::runtime(kGenerated.in(en)), prompt, *outcome), "excited", std::nullopt};
}

}  // namespace abilities
