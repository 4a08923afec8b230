#pragma once

// The two picture abilities of the chat: image search in the Wikimedia Commons
// media search, and image generation through the OpenAI image interface.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abilities/lookups_reply.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"

namespace abilities {

struct LiveImageSearchResult {
  std::string title;      // without "File:", underscores shown as blanks
  std::string image_url;  // never empty; unique within one list
  std::optional<std::string> source_url;

  bool operator==(const LiveImageSearchResult&) const = default;
};

inline constexpr std::size_t kImageSearchKept = 5;
inline constexpr std::size_t kImageSearchShown = 4;

struct ImageSearchService {
  net::HttpClient& http;
  std::string base_url;   // the Commons host: scheme, host and optional port
  std::string home_page;  // named in the User-Agent
};

// The images found (empty for an empty query, without a request), or the
// transport, status ("wikimedia status {}"), decoding or "no image pages
// returned" error.
base::Result<std::vector<LiveImageSearchResult>> live_image_search(const ImageSearchService& service,
                                                                   std::string_view query);

struct ImageGenerationService {
  net::HttpClient& http;
  std::string base_url;  // the OpenAI host
  std::optional<std::string> openai_api_key;
  std::string image_model;
};

// The address of one generated picture: its web address, or a data address
// built from the returned Base64.
base::Result<std::string> generate_image_url(const ImageGenerationService& service, std::string_view prompt);

LookupReply image_search_reply(const base::Result<std::vector<LiveImageSearchResult>>& outcome, std::string_view query,
                               std::string_view language);
LookupReply image_generation_reply(const base::Result<std::string>& outcome, std::string_view prompt,
                                   std::string_view language);

}  // namespace abilities
