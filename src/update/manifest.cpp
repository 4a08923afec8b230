/*
 * Reads the update server's JSON manifest into a Release and checks that the endpoint speaks
 * https. parse_manifest requires a version that parse_version accepts. It then takes url and
 * signature from the first matching platform entry, or from the top level when the document has no
 * platforms object.
 */
#include "update/manifest.hpp"

#include <nlohmann/json.hpp>

#include "update/version.hpp"

namespace update {

namespace {
using base::ErrorKind;
using json = nlohmann::json;

// A missing key and a value of another type both yield "", so a numeric version reads as unset.
std::string text_field(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

std::vector<std::string> platform_keys() {
  return {"linux-x86_64-tar", "linux-x86_64"};
}

base::Status check_secure_url(std::string_view url) {
  const auto colon = url.find("://");
  std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (colon == std::string_view::npos || scheme != "https") return base::fail(ErrorKind::invalid, kInsecureEndpoint);
  return {};
}

base::Result<Release> parse_manifest(std::string_view json_text, const std::vector<std::string>& keys) {
  // With exceptions off, malformed JSON comes back as a discarded value instead of throwing.
  json doc = json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return base::fail(ErrorKind::decode, "the updater response is not a JSON object");
  Release release;
  release.version = text_field(doc, "version");
  if (release.version.empty())
    return base::fail(ErrorKind::decode, "the `version` field was not set on the updater response");
  if (!parse_version(release.version))
    return base::fail(ErrorKind::decode,
                      "the updater response's version `" + release.version + "` is not a semantic version");
  release.notes = text_field(doc, "notes");
  release.pub_date = text_field(doc, "pub_date");

  const json* entry = &doc;
  // A platforms value that is not an object is ignored and the top level is read. An object
  // requires one of the keys, and that key must itself map to an object.
  if (const auto platforms = doc.find("platforms"); platforms != doc.end() && platforms->is_object()) {
    entry = nullptr;
    for (const auto& key : keys) {
      if (const auto found = platforms->find(key); found != platforms->end() && found->is_object()) {
        entry = &*found;
        release.platform = key;
        break;
      }
    }
    if (!entry) {
      std::string list;
      // Joins the keys for the message, e.g. "linux-x86_64-tar, linux-x86_64".
      for (const auto& key : keys) list += (list.empty() ? "" : ", ") + key;
      return base::fail(ErrorKind::decode,
                        "None of the fallback platforms `" + list + "` were found in the response `platforms` object");
    }
  }
  release.url = text_field(*entry, "url");
  if (release.url.empty()) return base::fail(ErrorKind::decode, kMissingUrl);
  release.signature = text_field(*entry, "signature");
  if (release.signature.empty()) return base::fail(ErrorKind::decode, kMissingSignature);
  return release;
}

}  // namespace update
