#pragma once

#include <string>

namespace shell {

// A handler's answer that is already JSON (a large text built in its final
// form, so it is not escaped and copied once more).
struct JsonText {
  std::string json;
};

}  // namespace shell
