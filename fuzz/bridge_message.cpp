// One message posted to the bridge's script-message handler, as the native side reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "desktop/bridge.hpp"
#include "text/text.hpp"

namespace {

using desktop::BridgeIntake;
using nlohmann::json;

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// Whatever the intake says must turn into a reply script without throwing,
// and a request's arguments must be writable as strict JSON (well-formed UTF-8).
void answerable(const BridgeIntake& intake) {
  switch (intake.kind) {
    case BridgeIntake::Kind::ignored:
      break;
    case BridgeIntake::Kind::rejected:
      FUZZ_CHECK(!intake.error.empty());
      (void)desktop::reject_script(intake.request.page, intake.request.id, intake.error);
      break;
    case BridgeIntake::Kind::request:
      FUZZ_CHECK(intake.request.token == kToken);
      (void)intake.request.args.dump();
      (void)desktop::resolve_script(intake.request.page, intake.request.id, intake.request.args.dump());
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);

  // The repair of the text: well-formed, stable, and a no-op on what a strict reader takes.
  const std::string repaired = desktop::well_formed_message_text(input);
  FUZZ_CHECK(text::is_valid_utf8(repaired));
  FUZZ_CHECK(desktop::well_formed_message_text(repaired) == repaired);
  // (nlohmann's reader takes a NUL byte as the end of the text.)
  if (input.find('\0') == input.npos && json::accept(input)) FUZZ_CHECK(repaired == input);

  // The input as a whole message.
  answerable(desktop::read_bridge_message(input, kToken));

  // The input as the arguments of a message of ours: always answered, unless
  // the input itself names the secret, the page or the id again (the last
  // member of a name counts, so such a message may well not be ours).
  const std::string wrapped = R"({"id":7,"page":"0a0b0c","token":")" + std::string(kToken) +
                              R"(","cmd":"perform_pet_action","args":)" + std::string(input) + "}";
  const BridgeIntake intake = desktop::read_bridge_message(wrapped, kToken);
  answerable(intake);
  const bool renames = input.find('\\') != input.npos || input.find("token") != input.npos ||
                       input.find("page") != input.npos || input.find("\"id\"") != input.npos;
  if (!renames) {
    FUZZ_CHECK(intake.kind != BridgeIntake::Kind::ignored);
    FUZZ_CHECK(intake.request.id == 7);
    FUZZ_CHECK(intake.request.page == "0a0b0c");
  }
  return 0;
}
