#pragma once

// `synthesize_speech` and `transcribe_audio` on the shell's side: the settings
// of AppState and the outside services handed to the abilities.

#include <string>

#include "base/result.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"

namespace shell {

base::Result<models::SpeechAudioPayload> synthesize_speech(const AppState& state, const std::string& text,
                                                           const std::string& language,
                                                           const std::string& voice_profile);

base::Result<models::TranscriptionPayload> transcribe_audio(const AppState& state, const std::string& audio_base64,
                                                            const std::string& mime_type, const std::string& language);

}  // namespace shell
