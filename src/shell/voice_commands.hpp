#pragma once

// `synthesize_speech` and `transcribe_audio` on the shell's side: the settings
// of AppState and the outside services handed to the abilities.

#include <expected>
#include <string>

#include "models/records.hpp"
#include "shell/app_state.hpp"

namespace shell {

std::expected<models::SpeechAudioPayload, std::string> synthesize_speech(const AppState& state, const std::string& text,
                                                                         const std::string& language,
                                                                         const std::string& voice_profile);

std::expected<models::TranscriptionPayload, std::string> transcribe_audio(const AppState& state,
                                                                          const std::string& audio_base64,
                                                                          const std::string& mime_type,
                                                                          const std::string& language);

}  // namespace shell
