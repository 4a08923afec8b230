/*
 * Makes a uniquely named folder under the system temp directory with mkdtemp, and removes it with
 * all its contents when destroyed.
 */
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavizo-test-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) {
    path_ = made;
  } else {
    ADD_FAILURE() << "mkdtemp failed";
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload makes removal failures pass silently.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
