#include "shell/freed_memory.hpp"

#include <malloc.h>
#include <sqlite3.h>

namespace shell {

void return_large_frees_at_once() {
  // Left to itself glibc raises its mmap threshold to the largest block freed
  // so far (up to 32 MiB) and its trim threshold to twice that, so after one
  // backup the next one's buffers come from a heap that keeps up to 64 MiB of
  // free top. malloc_trim madvises free chunks but never shrinks the top of a
  // thread's own arena (the command thread's), so that memory would stay.
  // Fixed thresholds keep the defaults: large blocks get their own mapping,
  // and a heap's free top goes back as soon as it passes 128 KiB.
  constexpr int kThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kThreshold);
  mallopt(M_TRIM_THRESHOLD, kThreshold);
}

void return_free_memory() {
  malloc_trim(0);
}

bool builds_whole_state_copies(std::string_view command) {
  return command == "export_local_backup" || command == "import_local_backup" || command == "reset_local_account";
}

void release_store_cache(db::Connection& conn) {
  sqlite3_db_release_memory(conn.raw());
}

}  // namespace shell
