// The model's reply text as the chat reads it: the JSON record, the plain-text
// fallback and the whole reply step.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ai/emotions.hpp"
#include "ai/reply_contract.hpp"
#include "check.hpp"
#include "models/profile.hpp"
#include "text/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  const std::string plain = ai::sanitize_plain_reply(text);
  FUZZ_CHECK(text::char_count(plain) <= 1200);

  const auto record = ai::parse_model_json(text);
  // Reading is deterministic: the same text gives the same record.
  FUZZ_CHECK(record == ai::parse_model_json(text));

  const models::VoxaProfile profile{};
  const auto output = ai::model_reply_output(text, profile, "halo", std::nullopt, std::nullopt);
  if (output) {
    // Whatever the model wrote, the emotion that leaves is one the page knows.
    FUZZ_CHECK(ai::normalize_emotion(output->emotion) == output->emotion);
    FUZZ_CHECK(!record || output->reply == std::string(text::trim(record->reply)));
    FUZZ_CHECK(output->reply == std::string(text::trim(output->reply)));
  } else {
    FUZZ_CHECK(!record);
    FUZZ_CHECK(output.error().text == ai::kInvalidModelJson);
  }
  return 0;
}
