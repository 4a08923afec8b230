/*
 * Gives the speech and transcription abilities what they need from the shell. Each call takes a
 * copy of the current outside services and builds the ability's service struct from its client,
 * hosts and a User-Agent made from the home page. It then passes the AI settings of AppState
 * along.
 */
#include "shell/voice_commands.hpp"

#include "abilities/speech.hpp"
#include "abilities/transcription.hpp"
#include "shell/outside_services.hpp"

namespace shell {

base::Result<models::SpeechAudioPayload> synthesize_speech(const AppState& state, const std::string& text,
                                                           const std::string& language,
                                                           const std::string& voice_profile) {
  // The set is read afresh on every call, so a replaced set takes effect from the next request.
  const OutsideServices outside = outside_services();
  const abilities::SpeechServices services{*outside.http, outside.hosts.openai, outside.hosts.google_tts,
                                           net::user_agent(outside.home_page)};
  return abilities::synthesize_speech(services, state.ai, text, language, voice_profile);
}

base::Result<models::TranscriptionPayload> transcribe_audio(const AppState& state, const std::string& audio_base64,
                                                            const std::string& mime_type, const std::string& language) {
  const OutsideServices outside = outside_services();
  // Transcription gets only the OpenAI host; speech also gets the Google TTS host.
  const abilities::TranscriptionServices services{*outside.http, outside.hosts.openai,
                                                  net::user_agent(outside.home_page)};
  return abilities::transcribe_audio(services, state.ai, audio_base64, mime_type, language);
}

}  // namespace shell
