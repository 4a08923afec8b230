#pragma once

// When this process hands freed heap memory back to the system. glibc keeps
// what is freed for the next allocations; after a command over the whole local
// state (tens of MiB of backup text, its content, the restore's rows) that is
// memory an idle companion would hold for good. The policy lives here; the
// command thread, the window's script path and the start-up call it.

#include <string_view>

#include "db/connection.hpp"

namespace shell {

// Once at start: freed large blocks and the free top of every thread's heap go
// back to the system when they are freed, not only at return_free_memory.
void return_large_frees_at_once();

// Hands the heap's free memory back to the system now.
void return_free_memory();

// The commands that build copies of the whole state (export, import, reset):
// once one is done, the memory it freed goes back to the system.
bool builds_whole_state_copies(std::string_view command);

// Empties the connection's page cache. A whole-state command filled it; its
// pages lie among the command's own large buffers, so while they live the heap
// cannot hand those back. The next reads fill the cache again from the file.
void release_store_cache(db::Connection& conn);

}  // namespace shell
