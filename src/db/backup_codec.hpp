#pragma once

// Byte-level building blocks of the backup text: SHA-256 in hex, the keystream
// that scrambles the plain content, and the per-export nonce. (Its Base64 is
// text::base64_encode / text::base64_decode.)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/clock.hpp"

namespace db {

// Built into the program; the nonce derivation and every keystream block start
// with it. Changing it makes every earlier backup unreadable.
inline constexpr std::string_view kBackupLabel = "tavizo-backup-keystream-v1";
static_assert(kBackupLabel.size() == 26);

// SHA-256 of the bytes as 64 lowercase hex digits.
std::string sha256_hex(std::string_view bytes);

// XORs the data with SHA-256(label || nonce || block index LE64) blocks.
// Applying it twice with the same nonce gives the data back.
std::string xor_with_backup_keystream(std::string_view data, std::string_view nonce);
// The same on the data where it lies (no second copy of a large content).
void xor_backup_keystream_in_place(std::string& data, std::string_view nonce);

// Takes the next value of the process-wide export counter (1 for the first
// export of the process) in one atomic fetch-and-add.
uint64_t take_backup_nonce_counter();

// The 16-byte nonce: the first half of SHA-256(label || counter LE64 || nanos LE64).
std::string derive_backup_nonce(uint64_t counter, int64_t unix_nanos);

// The instant as signed nanoseconds since 1970; the wrapped microsecond product
// when the nanosecond count does not fit 64 bits.
int64_t backup_nonce_time(models::Instant at);

}  // namespace db
