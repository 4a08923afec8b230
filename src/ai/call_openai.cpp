/*
 * Runs one hosted-model chat turn. It checks the deadline, runs the emotion and mood-support
 * detectors, builds the system prompt and user parts, sends the request and passes the raw text
 * through the reply contract. `openai_model_step` captures the settings in a closure, or returns
 * an empty function when no key is configured.
 */
#include "ai/call_openai.hpp"

#include "ai/detectors.hpp"
#include "ai/openai_client.hpp"
#include "ai/reply_contract.hpp"
#include "ai/system_prompt.hpp"
#include "base/log.hpp"
#include "net/curl_http_client.hpp"

namespace ai {

base::Result<AiOutput> call_openai(const ModelTurn& turn, const OpenAiSettings& settings) {
  // Whatever a peer echoes back, the key never reaches a log record.
  base::register_secret(settings.key);
  // The deadline counts from when the chat arrived, not when this call starts. Arriving 50 s ago
  // with a 45 s deadline fails here before any request is sent.
  const auto now = std::chrono::steady_clock::now();
  const auto deadline = settings.arrived.value_or(now) + settings.deadline;
  if (deadline <= now) return base::fail(base::ErrorKind::transport, std::string(kDeadlinePassedWaiting));

  // The detectors run once, and their results feed both the prompt and the reply contract.
  const auto signal = detect_user_emotional_signal(turn.message);
  const auto intent = detect_mood_support_intent(turn.message);

  const models::Clock& clock = *settings.clock;
  // Local hour and minute from the injected clock go into the prompt context.
  const std::tm local = clock.local_time(clock.now());
  const PromptContext context{
      turn.config, turn.profile, turn.message,  turn.attachments, turn.recent_messages, turn.important_memories,
      signal,      intent,       local.tm_hour, local.tm_min};
  const std::string prompt = build_system_prompt(context);
  const auto parts = build_user_parts(turn.message, turn.attachments, turn.config.language);

  // A shared client serves both requests of the call. Without one, a fresh libcurl client is made
  // per call.
  std::shared_ptr<net::HttpClient> client = settings.http ? settings.http : std::make_shared<net::CurlHttpClient>();
  const RequestTerms terms{deadline, settings.user_agent};
  const std::string reply_text = TRY(request_model_reply(*client, settings.base_url, settings.key, settings.model,
                                                         prompt, turn.recent_messages, parts, terms));
  return model_reply_output(reply_text, turn.profile, turn.message, signal, intent);
}

std::function<base::Result<AiOutput>(const ModelTurn&)> openai_model_step(
    const AiConfig& config, const net::ServiceHosts& hosts, const models::Clock& clock,
    std::shared_ptr<net::HttpClient> http, std::string user_agent,
    std::optional<std::chrono::steady_clock::time_point> arrived) {
  // An empty `std::function` tells the chat to use the local engine for every message.
  if (!config.openai_api_key) return {};
  OpenAiSettings settings{*config.openai_api_key, config.llm_model,     hosts.openai, &clock,
                          std::move(http),        std::move(user_agent)};
  settings.arrived = arrived;
  // Settings are copied into the closure, but `clock` stays a pointer to the caller's clock, which
  // must outlive the returned step.
  return [settings](const ModelTurn& turn) { return call_openai(turn, settings); };
}

}  // namespace ai
