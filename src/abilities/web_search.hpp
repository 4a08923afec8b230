#pragma once

// Live web search through the DuckDuckGo Instant Answer interface.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "abilities/lookups_reply.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"

namespace abilities {

struct LiveWebSearchResult {
  std::string title;    // may be empty
  std::string url;      // never empty; unique within one list
  std::string snippet;  // may be empty

  bool operator==(const LiveWebSearchResult&) const = default;
};

inline constexpr std::size_t kWebSearchCollectLimit = 6;
inline constexpr std::size_t kWebSearchShown = 5;

struct WebSearchService {
  net::HttpClient& http;
  std::string base_url;   // scheme, host and optional port
  std::string home_page;  // named in the User-Agent
};

// The results for the query (empty for an empty query, without a request), or
// the transport, status ("duckduckgo status {}") or decoding error.
base::Result<std::vector<LiveWebSearchResult>> live_web_search(const WebSearchService& service, std::string_view query);

// Appends the topics (groups walked depth first) to `results` until it holds
// `limit` entries; a link already in `taken` is skipped.
void collect_duckduckgo_related_topics(const nlohmann::json& topics, std::set<std::string>& taken,
                                       std::vector<LiveWebSearchResult>& results, std::size_t limit);

// The chat's answer to the lookup's outcome, in the language in force
// (English exactly for "en").
LookupReply web_search_reply(const base::Result<std::vector<LiveWebSearchResult>>& outcome, std::string_view query,
                             std::string_view language);

}  // namespace abilities
