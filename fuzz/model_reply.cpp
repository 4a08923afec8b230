// The model's reply text as the chat reads it: the JSON record, the plain-text
// fallback and the whole reply step; also with the input blown up into a
// record far over the reply's bound, and once into a body over the HTTP
// client's bound, as a hostile peer would send.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ai/emotions.hpp"
#include "ai/reply_contract.hpp"
#include "check.hpp"
#include "models/profile.hpp"
#include "net/http_client.hpp"
#include "text/text.hpp"

namespace {

const models::VoxaProfile kProfile{};

void check_reply_step(std::string_view text) {
  const auto record = ai::parse_model_json(text);
  // Reading is deterministic: the same text gives the same record.
  FUZZ_CHECK(record == ai::parse_model_json(text));

  const auto output = ai::model_reply_output(text, kProfile, "halo", std::nullopt, std::nullopt);
  if (output) {
    // Whatever the model wrote, the emotion that leaves is one the page knows.
    FUZZ_CHECK(ai::normalize_emotion(output->emotion) == output->emotion);
    // The reply (and the fact to remember) are the record's, cut on a character boundary.
    FUZZ_CHECK(!record || output->reply == text::trim_and_cut(record->reply, ai::kMaxReplyChars));
    FUZZ_CHECK(text::char_count(output->reply) <= ai::kMaxReplyChars);
    FUZZ_CHECK(!output->memory || text::char_count(*output->memory) <= ai::kMaxReplyChars);
  } else {
    FUZZ_CHECK(!record);
    FUZZ_CHECK(output.error().text == ai::kInvalidModelJson);
  }
}

// The input repeated until it has at least `chars` characters, as the reply
// and memory of a record (the JSON writer escapes what needs escaping).
std::string blown_up_record(std::string_view text, std::size_t chars) {
  const std::string piece = text::to_valid_utf8(text.empty() ? std::string_view("y") : text);
  const std::size_t piece_chars = std::max<std::size_t>(text::char_count(piece), 1);
  std::string filler;
  filler.reserve((chars / piece_chars + 1) * piece.size());
  for (std::size_t have = 0; have < chars; have += piece_chars) filler += piece;
  return nlohmann::json{{"reply", filler}, {"emotion", "happy"}, {"remember", true}, {"memory", filler}}.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  const std::string plain = ai::sanitize_plain_reply(text);
  FUZZ_CHECK(text::char_count(plain) <= 1200);
  check_reply_step(text);

  // Far over the reply's bound.
  check_reply_step(blown_up_record(text, 3 * ai::kMaxReplyChars));

  // Once a run: a body over what the HTTP client takes at all, which the
  // reply step must still get through at once.
  static bool over_the_body_bound = false;
  if (!over_the_body_bound) {
    over_the_body_bound = true;
    check_reply_step(blown_up_record(text, net::kMaxBodyBytes / 2 + 1));
  }
  return 0;
}
