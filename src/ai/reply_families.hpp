#pragma once

// The sentence builders of the local reply engine, one logic over tables that
// hold both languages. Every text but the prefix starts with the prefix
// given, then a space.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "models/profile.hpp"

namespace ai {

// Each builder speaks English when `english` is set, Indonesian otherwise.

// The opening sentence: an opener by personality style (heart, work, else
// balance) chosen by the seed, led in by a phrase for slang or formal.
std::string personality_prefix(bool english, std::string_view personality_style, std::string_view communication_style,
                               std::string_view seed);

// The answer to a disclosed emotion ("sad", "sleepy", "happy", "angry", "worried", "excited").
std::string empathy_reply(bool english, std::string_view prefix, std::string_view user_name, std::string_view label);

// Thanks for lifting the companion's mood, then one sentence about its needs.
std::string mood_support_reply(bool english, std::string_view prefix, std::string_view user_name,
                               std::string_view label, uint32_t hunger, uint32_t energy);

// Four variants each, chosen by the language, the lowered text and the conversation count.
std::string affection_reply(bool english, std::string_view prefix, std::string_view user_name,
                            const models::VoxaProfile& profile, std::string_view lowered);
std::string entertainment_reply(bool english, std::string_view prefix, std::string_view user_name,
                                const models::VoxaProfile& profile, std::string_view lowered);
std::string venting_reply(bool english, std::string_view prefix, std::string_view user_name,
                          const models::VoxaProfile& profile, std::string_view lowered);

// Fills the {} placeholders of a template in order (a template with fewer
// placeholders than arguments ignores the rest).
std::string fill(std::string_view tmpl, std::span<const std::string_view> args);
inline std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> args) {
  return fill(tmpl, std::span<const std::string_view>(args.begin(), args.size()));
}

}  // namespace ai
