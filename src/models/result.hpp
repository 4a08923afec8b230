#pragma once

#include <expected>
#include <string>

namespace models {

// A value or the error text the user interface receives.
template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

}  // namespace models
