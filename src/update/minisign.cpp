/*
 * Parses minisign public keys and signature files and checks an update against them with
 * libsodium's Ed25519. Both parsers accept the file text or its Base64, split it into lines, and
 * copy fixed-size fields out of the decoded lines. verify checks the key id, then the signature
 * over the data or its BLAKE2b digest, then the global signature over trusted_comment.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "text/base64.hpp"

namespace update {

namespace {

using base::ErrorKind;

bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  // sodium_init's outcome is cached once per process; every verification path reaches it through
  // check_key_id before any libsodium call.
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final newline adds no empty line: "a\nb\n" gives {"a", "b"}. Only one trailing "\r" per line
  // is stripped.
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The file text behind a configured or manifest value: Base64 of the file, or
// the file itself.
std::string file_text(std::string_view value) {
  value = trim(value);
  // A value that opens with the comment line is taken as file text; anything else is tried as
  // strict Base64, then kept as is.
  if (value.starts_with("untrusted comment:")) return std::string(value);
  if (auto decoded = text::base64_decode(value)) return *decoded;
  return std::string(value);
}

}  // namespace

std::string key_id_hex(const std::array<std::uint8_t, 8>& id) {
  // minisign prints the id as a little-endian 64-bit number.
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are emitted from index 7 down to 0, so id bytes 01 00 00 00 00 00 00 AB print as
  // "AB00000000000001".
  for (int i = 7; i >= 0; --i) {
    out += digits[id[static_cast<size_t>(i)] >> 4];
    out += digits[id[static_cast<size_t>(i)] & 0xf];
  }
  return out;
}

base::Result<PublicKey> parse_public_key(std::string_view value) {
  const std::string text = file_text(value);
  std::string_view key_line;
  for (const auto line : lines_of(text)) {
    const auto t = trim(line);
    // The first line that is neither blank nor a comment is the key; later lines are ignored.
    if (t.empty() || t.starts_with("untrusted comment:")) continue;
    key_line = t;
    break;
  }
  const auto bytes = text::base64_decode(key_line);
  // 42 bytes: the two-byte tag "Ed", the eight-byte key id at offset 2, and the 32-byte Ed25519
  // key at offset 10.
  if (!bytes || bytes->size() != 42 || bytes->compare(0, 2, "Ed") != 0)
    return base::fail(ErrorKind::invalid, "the updater's public key is invalid");
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

base::Result<Signature> parse_signature(std::string_view value) {
  const std::string text = file_text(value);
  const auto lines = lines_of(text);
  auto invalid = [] { return base::fail(ErrorKind::invalid, "the update's signature is invalid"); };
  // untrusted comment, signature line, trusted comment, global signature.
  if (lines.size() < 4 || !trim(lines[0]).starts_with("untrusted comment:")) return invalid();
  const auto sig = text::base64_decode(trim(lines[1]));
  // 74 bytes: a two-byte tag, the key id at offset 2, and the 64-byte signature at offset 10. "ED"
  // marks a signature over the data's BLAKE2b digest, "Ed" one over the data itself.
  if (!sig || sig->size() != 74) return invalid();
  Signature out;
  if (sig->compare(0, 2, "ED") == 0)
    out.prehashed = true;
  else if (sig->compare(0, 2, "Ed") != 0)
    return invalid();
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);

  constexpr std::string_view kTrusted = "trusted comment: ";
  if (!lines[2].starts_with(kTrusted)) return invalid();
  // Not trimmed: the comment keeps its exact bytes, trailing spaces included, since check_global
  // verifies them as stored.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  const auto global = text::base64_decode(trim(lines[3]));
  if (!global || global->size() != 64) return invalid();
  std::memcpy(out.global_signature.data(), global->data(), 64);
  for (size_t i = 4; i < lines.size(); ++i)
    if (!trim(lines[i]).empty()) return invalid();
  return out;
}

namespace {

base::Status check_key_id(const PublicKey& key, const Signature& signature) {
  if (!sodium_ready()) return base::fail(ErrorKind::internal, "the signature library could not be started");
  if (key.key_id != signature.key_id)
    return base::fail(ErrorKind::invalid, "the update was signed with another key (key id " +
                                              key_id_hex(signature.key_id) + ", expected " + key_id_hex(key.key_id) +
                                              ")");
  return {};
}

base::Status check_global(const PublicKey& key, const Signature& signature) {
  // The global signature covers the 64 signature bytes followed by the comment text, so altering
  // either fails this check.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                  key.key.data()) != 0)
    return base::fail(ErrorKind::invalid, "the update's trusted comment does not match its signature");
  return {};
}

}  // namespace

base::Status verify_trusted_comment(const PublicKey& key, const Signature& signature) {
  TRY(check_key_id(key, signature));
  return check_global(key, signature);
}

base::Status verify(const PublicKey& key, const Signature& signature, std::string_view data) {
  TRY(check_key_id(key, signature));
  int verdict = -1;
  if (signature.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    verdict = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    verdict = crypto_sign_verify_detached(
        signature.signature.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size(), key.key.data());
  }
  if (verdict != 0) return base::fail(ErrorKind::invalid, "the update's signature does not match its file");
  // Runs only after the data signature matched, so a changed file is reported as such even if its
  // comment was changed too.
  return check_global(key, signature);
}

}  // namespace update
