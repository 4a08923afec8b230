#pragma once

// Checking minisign signatures: the updater installs nothing whose signature
// does not verify against the public key built into the program.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace update {

// The key line of a minisign public key: the algorithm, the 8-byte key id
// and the Ed25519 key.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A parsed signature file: the signature line (algorithm "Ed" signs the file
// itself, "ED" signs its BLAKE2b-512 digest), the trusted comment and the
// global signature over signature and comment.
struct Signature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key as the configuration holds it: Base64 of the two-line public key
// file (a comment line, then the key line). The bare key file, or its key line
// alone, is read too.
base::Result<PublicKey> parse_public_key(std::string_view text);

// The signature as a release manifest carries it: Base64 of the four-line
// signature file; the file's own text is read too.
base::Result<Signature> parse_signature(std::string_view text);

// Verifies, in this order: the key id, the signature over the data (or its
// BLAKE2b-512 digest), the global signature over signature and trusted
// comment. Any failure is an error of kind `invalid`.
base::Status verify(const PublicKey& key, const Signature& signature, std::string_view data);

// The first and last of those checks: the key id and the global signature,
// which vouches for the trusted comment without the data. Passing it, the
// comment is the signer's own words.
base::Status verify_trusted_comment(const PublicKey& key, const Signature& signature);

// The key id as minisign prints it: 16 upper-case hexadecimal digits.
std::string key_id_hex(const std::array<std::uint8_t, 8>& id);

}  // namespace update
