#pragma once

// Large buffers (a backup's texts, tens of MiB) backed by huge pages where the
// system lends them on request: every first touch of a 4 KiB page is a fault,
// and on virtual machines a fault costs microseconds, so filling a fresh
// 20 MiB buffer costs tens of milliseconds in faults alone, against a few in
// huge pages. Smaller buffers are left alone.

#include <cstddef>
#include <string>

namespace base {

// Asks for huge pages under the whole 2 MiB blocks inside [data, data + size).
void prefer_huge_pages(const void* data, std::size_t size);

// `text` with room for `size` bytes, that room in huge pages where it is large.
inline void reserve_large(std::string& text, std::size_t size) {
  text.reserve(size);
  prefer_huge_pages(text.data() + text.size(), text.capacity() - text.size());
}

}  // namespace base
