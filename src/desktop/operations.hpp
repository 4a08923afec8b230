#pragma once

// The one form of an operation table in the desktop layer: rows of a name and
// its handler, looked up by name. The plugin modules and the host window keep
// their operations in tables of these.

#include <span>
#include <string_view>

namespace desktop {

template <class Handler>
struct OperationEntry {
  std::string_view name;
  Handler run;
};

template <class Handler>
const Handler* find_operation(std::span<const OperationEntry<Handler>> table, std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return &entry.run;
  return nullptr;
}

}  // namespace desktop
