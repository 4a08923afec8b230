#pragma once

// E-book references from the Open Library catalogue, with Internet Archive
// links for the entries that have full text there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abilities/lookups_reply.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"

namespace abilities {

struct EbookReference {
  std::string title;   // trimmed, never empty
  std::string author;  // the first author that is not blank, untrimmed; else "Unknown"
  std::string open_library_url;
  std::optional<std::string> archive_url;
  std::optional<int32_t> year;

  bool operator==(const EbookReference&) const = default;
};

inline constexpr std::size_t kEbookReferencesKept = 4;

struct EbookService {
  net::HttpClient& http;
  std::string openlibrary_base_url;  // scheme, host and optional port
  std::string archive_base_url;
};

// Up to four references, or the transport, status ("openlibrary status {}")
// or decoding error. A reply that is not exactly the catalogue's form (a
// member of another type, a member given twice, a document that is not an
// object, no "docs") does not decode.
base::Result<std::vector<EbookReference>> ebook_lookup(const EbookService& service, std::string_view query);

// The references as the chat's answer, addressed to the user by name.
LookupReply build_ebook_reference_reply(std::string_view language, const std::optional<std::string>& user_name,
                                        std::string_view query, const std::vector<EbookReference>& references);

// build_ebook_reference_reply, or the failure line when the lookup failed.
LookupReply ebook_reply(const base::Result<std::vector<EbookReference>>& outcome, std::string_view query,
                        std::string_view language, const std::optional<std::string>& user_name);

}  // namespace abilities
