#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.hpp"
#include "shell/env.hpp"

namespace shell {

inline constexpr const char* kAppIdentifier = "com.tavizo.desktop";
inline constexpr const char* kLegacyAppIdentifier = "com.voxa.desktop";
inline constexpr const char* kDatabaseFile = "kesto.sqlite3";
inline constexpr const char* kLegacyDatabaseFile = "voxa.sqlite3";

// ${XDG_DATA_HOME:-$HOME/.local/share}/com.tavizo.desktop. A relative or empty
// XDG_DATA_HOME is ignored, as the XDG rules require.
base::Result<std::filesystem::path> app_data_dir(const EnvLookup& env);

// Creates the directory and its missing parents; an existing directory is fine.
// The directory itself is private to the user (0700); a wider existing one is
// narrowed, since it holds the user's chats and memories.
base::Status create_app_data_dir(const std::filesystem::path& dir);

// Makes the store file and its journal files the user's alone: the group's and
// others' bits are taken away, the user's own are left as they are (a store
// the user made read-only stays read-only). A missing store file is created
// empty (a new database) as 0600, so it is never visible to others even for a
// moment. SQLite gives the journals it creates later the store file's mode.
base::Status make_store_private(const std::filesystem::path& database);

// Copies one database file to another; an error text on failure.
using DatabaseCopier = std::function<base::Status(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Copies with SQLite's online backup (source opened read-only) into a temporary
// file beside `to`, then renames it to `to` without replacing a file that appeared
// there meanwhile. On failure the temporary file is removed and `to` never exists
// half-written.
base::Status copy_database_atomically(const std::filesystem::path& from, const std::filesystem::path& to);

// Picks the file to open in `dir`: kesto.sqlite3; when it is missing, first copies
// voxa.sqlite3 of the same directory or else voxa.sqlite3 of the sibling directory
// com.voxa.desktop to it (a failed copy is ignored). Then kesto.sqlite3 if it
// exists, else voxa.sqlite3 used in place, else kesto.sqlite3 (created new).
// The sources of a copy are never changed; the sibling file is never opened.
std::filesystem::path choose_database_file(const std::filesystem::path& dir,
                                           const DatabaseCopier& copy = copy_database_atomically);

}  // namespace shell
