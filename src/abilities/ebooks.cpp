/*
 * Queries the Open Library search endpoint, turns its reply into at most kEbookReferencesKept
 * references, and renders them, or a failed lookup, as a bilingual chat reply. ebook_lookup sends
 * the request and runs the body through parse_catalogue_reply, which flags a repeated member the
 * reply is read by. It then decodes every entry with read_doc before keeping any, and builds each
 * reference's links from the entry's key and first archive identifier. The two reply functions
 * only format an outcome they are given; they make no requests.
 */
#include "abilities/ebooks.hpp"

#include <array>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "abilities/lookups_http.hpp"
#include "net/json_body.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

using namespace std::string_view_literals;

// One search entry as decoded; a member stays empty when the entry lacks it or gives null.
struct OpenLibraryDoc {
  std::optional<std::string> key;
  std::optional<std::string> title;
  std::optional<std::vector<std::string>> author_name;
  std::optional<int32_t> first_publish_year;
  std::optional<std::vector<std::string>> ia;
};

// The document members whose repetition parse_catalogue_reply reports; any other member of a
// document may repeat unnoticed.
constexpr std::array kDocMembers = {"key"sv, "title"sv, "author_name"sv, "first_publish_year"sv, "ia"sv};

// Parses the body and notes whether a member the reply is read by was given
// twice (in the top-level object or in one document).
struct Parsed {
  nlohmann::json value;
  bool duplicate = false;
};

// Keeps a stack of open containers. The outermost object is the root, and an object directly
// inside an array that is the root's "docs" value is a document. root_key is the last key read in
// the root, so it is "docs" when that array opens. For {"docs":[{"title":"A","title":"B"}]} the
// second "title" fails to enter the document frame's key set and duplicate becomes true. In
// {"x":{"docs":1,"docs":2}} the inner object has role other, so nothing is flagged.
base::Result<Parsed> parse_catalogue_reply(const std::string& body) {
  enum class Role { other, root, doc };
  struct Frame {
    bool object;
    Role role;
    std::set<std::string> keys;
  };
  std::vector<Frame> stack;
  std::string root_key;
  bool duplicate = false;
  const nlohmann::json::parser_callback_t watch = [&](int, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    switch (event) {
      case E::object_start: {
        Role role = Role::other;
        if (stack.empty()) {
          role = Role::root;
        } else if (stack.size() == 2 && stack[0].role == Role::root && !stack[1].object && root_key == "docs") {
          role = Role::doc;
        }
        stack.push_back({true, role, {}});
        break;
      }
      case E::array_start:
        stack.push_back({false, Role::other, {}});
        break;
      case E::object_end:
      case E::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case E::key: {
        if (stack.empty()) break;
        Frame& top = stack.back();
        const std::string& name = parsed.get_ref<const std::string&>();
        if (top.role == Role::root) root_key = name;
        const bool known = top.role == Role::root ? name == "docs"
                           : top.role == Role::doc
                               ? std::find(kDocMembers.begin(), kDocMembers.end(), name) != kDocMembers.end()
                               : false;
        if (known && !top.keys.insert(name).second) duplicate = true;
        break;
      }
      case E::value:
        break;
    }
    // Returning true keeps every value, so the callback only watches and the parsed tree is the
    // whole reply.
    return true;
  };
  // Braced initialisation runs left to right, so duplicate is read only after parse has seen every
  // key. A syntax error arrives as a nlohmann exception and becomes a decode error carrying its
  // text.
  try {
    return Parsed{nlohmann::json::parse(body, watch), duplicate};
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(decode_error(e.what()));
  }
}

// null leaves out empty and succeeds. An array must hold only strings, and an empty array sets out
// to an empty list rather than leaving it empty; name appears only in the error text.
base::Status read_text_list(const nlohmann::json& value, const char* name,
                            std::optional<std::vector<std::string>>& out) {
  if (value.is_null()) return {};
  if (!value.is_array()) return std::unexpected(decode_error(fmt::format("`{}` is not a list of texts", name)));
  std::vector<std::string> items;
  for (const auto& item : value) {
    if (!item.is_string())
      return std::unexpected(decode_error(fmt::format("`{}` holds a value that is not text", name)));
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
  return {};
}

// key and title must be strings when present and not null. first_publish_year must be a whole
// number within int32: -44 and 1999 fit. 3000000000 is read as unsigned and fails, and 1999.5 or
// "1999" fails because neither integer test holds.
base::Result<OpenLibraryDoc> read_doc(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(decode_error("a document is not an object"));
  OpenLibraryDoc doc;
  for (const char* name : {"key", "title"}) {
    const auto it = value.find(name);
    if (it == value.end() || it->is_null()) continue;
    if (!it->is_string()) return std::unexpected(decode_error(fmt::format("`{}` is not text", name)));
    (std::string_view(name) == "key" ? doc.key : doc.title) = it->get<std::string>();
  }
  if (const auto it = value.find("author_name"); it != value.end())
    TRY(read_text_list(*it, "author_name", doc.author_name));
  if (const auto it = value.find("ia"); it != value.end()) TRY(read_text_list(*it, "ia", doc.ia));
  if (const auto it = value.find("first_publish_year"); it != value.end() && !it->is_null()) {
    bool fits = false;
    if (it->is_number_integer() && !it->is_number_unsigned()) {
      const auto year = it->get<int64_t>();
      fits = year >= std::numeric_limits<int32_t>::min() && year <= std::numeric_limits<int32_t>::max();
    } else if (it->is_number_unsigned()) {
      fits = it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    }
    if (!fits) return std::unexpected(decode_error("`first_publish_year` is not a 32-bit whole number"));
    doc.first_publish_year = static_cast<int32_t>(it->get<int64_t>());
  }
  return doc;
}

// The view points into items' string and lives only as long as it; nothing when the list is
// absent, empty or all blank.
std::optional<std::string_view> first_non_blank(const std::optional<std::vector<std::string>>& items) {
  if (!items) return std::nullopt;
  for (const auto& item : *items) {
    if (!text::is_blank(item)) return std::string_view(item);
  }
  return std::nullopt;
}

// A key from the reply becomes part of a link only when it is a path: it
// cannot name another host or break the line.
bool is_safe_key(std::string_view key) {
  return key.starts_with('/') && key.find_first_of("@\r\n") == std::string_view::npos;
}

}  // namespace

// The status check comes before parsing, and the duplicate check before the shape checks. A reply
// that repeats "docs" therefore fails with "a member is given twice" even when it is otherwise
// well formed.
base::Result<std::vector<EbookReference>> ebook_lookup(const EbookService& service, std::string_view query) {
  net::Request request;
  request.method = "GET";
  request.url = net::with_query(service.openlibrary_base_url + "/search.json",
                                {{"q", std::string(query)}, {"limit", "6"}, {"has_fulltext", "true"}});
  const net::Response response = TRY(service.http.send(request));
  if (!response.ok()) {
    return base::fail(base::ErrorKind::status, fmt::format("openlibrary status {}", net::status_text(response.status)));
  }
  const Parsed parsed = TRY(parse_catalogue_reply(response.body));
  if (parsed.duplicate) return std::unexpected(decode_error("a member is given twice"));
  if (!parsed.value.is_object()) return std::unexpected(decode_error("the reply is not an object"));
  const auto docs = parsed.value.find("docs");
  if (docs == parsed.value.end()) return std::unexpected(decode_error("missing field `docs`"));
  if (!docs->is_array()) return std::unexpected(decode_error("`docs` is not a list"));

  // The whole reply must decode before any entry is used.
  std::vector<OpenLibraryDoc> entries;
  // One entry that fails read_doc fails the whole lookup, even an entry past the fourth that would
  // never be used.
  for (const auto& value : *docs) entries.push_back(TRY(read_doc(value)));

  std::vector<EbookReference> references;
  for (const auto& doc : entries) {
    // The limit is checked before each entry, so at most four are kept of the six requested. An
    // entry whose title is missing or trims to empty is skipped and does not count.
    if (references.size() == kEbookReferencesKept) break;
    const std::string_view title = doc.title ? text::trim(*doc.title) : std::string_view();
    if (title.empty()) continue;
    EbookReference reference;
    reference.title = std::string(title);
    reference.author = std::string(first_non_blank(doc.author_name).value_or("Unknown"));
    const std::string_view key = doc.key ? text::trim(*doc.key) : std::string_view();
    // A trimmed key such as "/works/OL1W" is appended to the base address. A key with no leading
    // "/", or one holding "@", CR or LF, or no key at all, gives a search address for the
    // form-encoded query instead.
    if (!key.empty() && is_safe_key(key)) {
      reference.open_library_url = service.openlibrary_base_url + std::string(key);
    } else {
      reference.open_library_url = service.openlibrary_base_url + "/search?q=" + net::form_encode(query);
    }
    // The first non-blank archive identifier is trimmed before use, while the author keeps its
    // untrimmed text.
    if (const auto id = first_non_blank(doc.ia)) {
      reference.archive_url = service.archive_base_url + "/details/" + std::string(text::trim(*id));
    }
    reference.year = doc.first_publish_year;
    references.push_back(std::move(reference));
  }
  return references;
}

LookupReply build_ebook_reference_reply(std::string_view language, const std::optional<std::string>& user_name,
                                        std::string_view query, const std::vector<EbookReference>& references) {
  // Placeholders: the query, then the user (then the list, when found).
  static constexpr text::Bilingual kNotFound = {
      "Aku belum nemu hasil ebook yang kuat untuk \"{}\", {}. Coba topik lebih spesifik atau "
      "tambahkan nama penulis ya.",
      "I could not find a strong ebook match for \"{}\" yet, {}. Try a more specific topic or add "
      "author name."};
  // Placeholders: the user, the query, then the list.
  static constexpr text::Bilingual kFound = {
      "Siap {}, aku nemuin referensi ebook untuk \"{}\":\n\n{}\n\nKalau mau, aku bisa saring lagi "
      "berdasarkan level (pemula/menengah/lanjutan).",
      "Sure {}, I found ebook references for \"{}\":\n\n{}\n\nIf you want, I can narrow this list by "
      "level (beginner/intermediate/advanced)."};
  // Any language other than exactly "en" gets the Indonesian text, and a missing user name becomes
  // "teman" or "friend".
  const bool en = language == "en";
  const std::string name = user_name ? *user_name : std::string(text::Bilingual{"teman", "friend"}.in(en));
  if (references.empty()) {
    return {fmt::format(fmt::runtime(kNotFound.in(en)), query, name), "confused", std::nullopt};
  }
  std::string entries;
  std::size_t number = 0;
  for (const auto& reference : references) {
    ++number;
    if (!entries.empty()) entries += "\n\n";
    // Each entry reads "1. Title — Author (1999)\nOpen Library: <url>", with " | Archive: <url>"
    // added when known and "-" for a missing year. Entries are separated by a blank line.
    entries +=
        fmt::format("{}. {} \u2014 {} ({})\nOpen Library: {}{}", number, reference.title, reference.author,
                    reference.year ? std::to_string(*reference.year) : std::string("-"), reference.open_library_url,
                    reference.archive_url ? fmt::format(" | Archive: {}", *reference.archive_url) : "");
  }
  return {fmt::format(fmt::runtime(kFound.in(en)), name, query, entries), "focused", std::nullopt};
}

// A failed outcome gives the fixed failure line, mood "confused", and "ebook lookup failed: " plus
// the error text in the third field. A successful but empty list goes on to
// build_ebook_reference_reply and gets the not-found line.
LookupReply ebook_reply(const base::Result<std::vector<EbookReference>>& outcome, std::string_view query,
                        std::string_view language, const std::optional<std::string>& user_name) {
  if (!outcome) {
    static constexpr text::Bilingual kFailed = {
        "Aku belum bisa ambil referensi ebook sekarang. Coba cek internet dulu lalu ulangi sebentar lagi.",
        "I could not fetch ebook references right now. Please check internet and try again in a moment."};
    return {std::string(kFailed.in(language == "en")), "confused",
            fmt::format("ebook lookup failed: {}", outcome.error().text)};
  }
  return build_ebook_reference_reply(language, user_name, query, *outcome);
}

}  // namespace abilities
