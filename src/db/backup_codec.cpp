#include "db/backup_codec.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "base/parallel.hpp"

namespace db {

namespace {

std::atomic<uint64_t> g_backup_nonce_counter{1};

void put_le64(unsigned char* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Fetched once: an implicit fetch on every digest would take the provider
// lock once per 32-byte keystream block.
const EVP_MD* sha256_md() {
  static EVP_MD* md = [] {
    EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!fetched) throw std::runtime_error("sha256 is not available");
    return fetched;
  }();
  return md;
}

// A failing OpenSSL call here means the library itself is broken (out of
// memory); there is no sound result then.
void check(bool ok) {
  if (!ok) throw std::runtime_error("sha256 digest failed");
}

MdCtx new_ctx() {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

// Digest of the concatenated parts into out (32 bytes).
void sha256_parts(EVP_MD_CTX* ctx, std::initializer_list<std::string_view> parts, unsigned char* out) {
  unsigned int len = 0;
  check(EVP_DigestInit_ex2(ctx, sha256_md(), nullptr) == 1);
  for (auto part : parts) check(EVP_DigestUpdate(ctx, part.data(), part.size()) == 1);
  check(EVP_DigestFinal_ex(ctx, out, &len) == 1 && len == 32);
}

std::string_view as_view(const unsigned char* p, size_t n) {
  return {reinterpret_cast<const char*>(p), n};
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  unsigned char digest[32];
  auto ctx = new_ctx();
  sha256_parts(ctx.get(), {bytes}, digest);
  std::string out(64, '0');
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

std::string xor_with_backup_keystream(std::string_view data, std::string_view nonce) {
  std::string out(data);
  xor_backup_keystream_in_place(out, nonce);
  return out;
}

// The keystream takes one digest per 32 bytes: hundreds of thousands for a
// large history. OpenSSL's plain SHA-256 context is a value that can be copied
// for free, where every EVP digest goes through a provider lookup and a
// context copy on the heap.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
namespace {

// label || nonce || index is 50 bytes for the 16-byte nonce: one block of the
// hash once padded. That block is laid out once, and each digest is a single
// compression of it with the index written in; the usual update and final
// steps around it cost more than the compression itself.
constexpr size_t kBlock = 64;
constexpr size_t kMaxOneBlockMessage = kBlock - 9;  // room for the 0x80 byte and the bit length

// The keystream over bytes [begin, end) of `bytes`, `begin` a multiple of 32.
// Everything it reads is its own copy: the stores into `bytes` could
// otherwise alias it, and each would reload it.
void xor_one_block_range(unsigned char* bytes, size_t begin, size_t end, const std::array<unsigned char, kBlock> padded,
                         const size_t index_at, const SHA256_CTX initial) {
  std::array<unsigned char, kBlock> block = padded;
  for (size_t pos = begin; pos < end; pos += 32) {
    put_le64(block.data() + index_at, pos / 32);
    SHA256_CTX ctx = initial;
    SHA256_Transform(&ctx, block.data());
    // The digest is the state words in big-endian order.
    uint32_t words[8];
    for (int w = 0; w < 8; ++w) {
      words[w] = std::endian::native == std::endian::little ? std::byteswap(uint32_t{ctx.h[w]}) : uint32_t{ctx.h[w]};
    }
    unsigned char stream[32];
    std::memcpy(stream, words, sizeof stream);
    const size_t n = std::min<size_t>(32, end - pos);
    for (size_t k = 0; k < n; ++k) bytes[pos + k] ^= stream[k];
  }
}

bool xor_one_block_keystream(unsigned char* bytes, size_t size, std::string_view nonce) {
  const size_t index_at = kBackupLabel.size() + nonce.size();
  const size_t message = index_at + 8;
  std::array<unsigned char, kBlock> padded{};
  std::memcpy(padded.data(), kBackupLabel.data(), kBackupLabel.size());
  std::memcpy(padded.data() + kBackupLabel.size(), nonce.data(), nonce.size());
  padded[message] = 0x80;
  const uint64_t bits = uint64_t{message} * 8;
  for (int i = 0; i < 8; ++i) padded[kBlock - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  SHA256_CTX initial;
  if (SHA256_Init(&initial) != 1) return false;
  return base::parallel_ranges(size, 32, [bytes, &padded, index_at, &initial](size_t begin, size_t end) {
    xor_one_block_range(bytes, begin, end, padded, index_at, initial);
    return true;
  });
}

}  // namespace

void xor_backup_keystream_in_place(std::string& data, std::string_view nonce) {
  if (data.empty()) return;
  auto* bytes = reinterpret_cast<unsigned char*>(data.data());
  const size_t size = data.size();
  if (kBackupLabel.size() + nonce.size() + 8 <= kMaxOneBlockMessage) {
    check(xor_one_block_keystream(bytes, size, nonce));
    return;
  }
  // Every block digest starts with the same label and nonce: absorb them once
  // and continue a copy of that state with the block index.
  SHA256_CTX prefix;
  check(SHA256_Init(&prefix) == 1);
  check(SHA256_Update(&prefix, kBackupLabel.data(), kBackupLabel.size()) == 1);
  check(SHA256_Update(&prefix, nonce.data(), nonce.size()) == 1);
  // Block i covers bytes 32 i .. 32 i + 31 whatever came before, so ranges of
  // whole blocks are scrambled side by side.
  const bool ok = base::parallel_ranges(size, 32, [&](size_t begin, size_t end) {
    unsigned char block[32];
    unsigned char index[8];
    for (size_t pos = begin; pos < end; pos += 32) {
      put_le64(index, pos / 32);
      SHA256_CTX ctx = prefix;
      if (SHA256_Update(&ctx, index, sizeof index) != 1 || SHA256_Final(block, &ctx) != 1) return false;
      const size_t n = std::min<size_t>(32, end - pos);
      for (size_t k = 0; k < n; ++k) bytes[pos + k] ^= block[k];
    }
    return true;
  });
  check(ok);
}
#pragma GCC diagnostic pop

uint64_t take_backup_nonce_counter() {
  return g_backup_nonce_counter.fetch_add(1, std::memory_order_relaxed);
}

std::string derive_backup_nonce(uint64_t counter, int64_t unix_nanos) {
  unsigned char c[8];
  unsigned char t[8];
  put_le64(c, counter);
  put_le64(t, static_cast<uint64_t>(unix_nanos));
  unsigned char digest[32];
  auto ctx = new_ctx();
  sha256_parts(ctx.get(), {kBackupLabel, as_view(c, 8), as_view(t, 8)}, digest);
  return std::string(as_view(digest, 16));
}

int64_t backup_nonce_time(models::Instant at) {
  using namespace std::chrono;
  const auto since = at.time_since_epoch();
  // The clock's own tick may be coarser or finer than a nanosecond; check that
  // the nanosecond count fits before converting.
  const auto micros = duration_cast<microseconds>(since).count();
  constexpr int64_t kMaxMicros = std::numeric_limits<int64_t>::max() / 1000;
  constexpr int64_t kMinMicros = std::numeric_limits<int64_t>::min() / 1000;
  if (micros > kMaxMicros || micros < kMinMicros) {
    return static_cast<int64_t>(static_cast<uint64_t>(micros) * 1000u);
  }
  return duration_cast<nanoseconds>(since).count();
}

}  // namespace db
