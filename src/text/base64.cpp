#include "text/base64.hpp"

#include <array>
#include <cstdint>

#include "base/huge_pages.hpp"
#include "base/parallel.hpp"

namespace text {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

// The whole groups of three bytes in [p, p + n) (n a multiple of 3).
void encode_groups(const unsigned char* p, size_t n, char* o) {
  for (size_t i = 0; i < n; i += 3, o += 4) {
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
  }
}

// Quanta without padding into whole groups of three bytes; false at the first
// character outside the alphabet ("=" included).
bool decode_quanta(const char* t, size_t n, char* o) {
  for (size_t i = 0; i < n; i += 4, o += 3) {
    const int8_t a = kDecode[static_cast<unsigned char>(t[i])];
    const int8_t b = kDecode[static_cast<unsigned char>(t[i + 1])];
    const int8_t c = kDecode[static_cast<unsigned char>(t[i + 2])];
    const int8_t d = kDecode[static_cast<unsigned char>(t[i + 3])];
    if ((a | b | c | d) < 0) return false;
    const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    o[0] = static_cast<char>((v >> 16) & 0xFF);
    o[1] = static_cast<char>((v >> 8) & 0xFF);
    o[2] = static_cast<char>(v & 0xFF);
  }
  return true;
}

}  // namespace

void base64_append(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  const size_t size = start + (bytes.size() + 2) / 3 * 4;
  // Every new byte is written below: no zero fill of tens of MiB first.
  out.resize_and_overwrite(size, [&](char* buffer, size_t) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    char* o = buffer + start;
    const size_t whole = bytes.size() / 3 * 3;
    base::parallel_ranges(whole, 3, [&](size_t begin, size_t end) {
      encode_groups(p + begin, end - begin, o + begin / 3 * 4);
      return true;
    });
    o += whole / 3 * 4;
    const size_t i = whole;
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
      const uint32_t v = (uint32_t{p[i]} << 16) | (rest == 2 ? uint32_t{p[i + 1]} << 8 : 0u);
      o[0] = kAlphabet[(v >> 18) & 63];
      o[1] = kAlphabet[(v >> 12) & 63];
      o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
      o[3] = '=';
    }
    return size;
  });
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  base64_append(out, bytes);
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  if (text.empty()) return out;
  base::reserve_large(out, text.size() / 4 * 3);
  // Every quantum but the last is four alphabet characters. The buffer is
  // not zero-filled first: all of it is written, or it is thrown away.
  const size_t body = text.size() - 4;
  bool ok = true;
  out.resize_and_overwrite(text.size() / 4 * 3, [&](char* buffer, size_t size) {
    ok = base::parallel_ranges(body, 4, [&](size_t begin, size_t end) {
      return decode_quanta(text.data() + begin, end - begin, buffer + begin / 4 * 3);
    });
    return ok ? size : 0;
  });
  if (!ok) return std::nullopt;

  int8_t v[4];
  int pad = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = text[body + k];
    if (c == '=') {
      // Padding only in the last two places, never followed by a data character.
      if (k < 2) return std::nullopt;
      ++pad;
      v[k] = 0;
      continue;
    }
    if (pad > 0) return std::nullopt;
    v[k] = kDecode[static_cast<unsigned char>(c)];
    if (v[k] < 0) return std::nullopt;
  }
  // Canonical form only: the bits that padding leaves unused must be zero.
  if (pad == 2 && (v[1] & 0x0F) != 0) return std::nullopt;
  if (pad == 1 && (v[2] & 0x03) != 0) return std::nullopt;
  const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
  char* o = out.data() + body / 4 * 3;
  *o++ = static_cast<char>((n >> 16) & 0xFF);
  if (pad < 2) *o++ = static_cast<char>((n >> 8) & 0xFF);
  if (pad < 1) *o++ = static_cast<char>(n & 0xFF);
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

}  // namespace text
