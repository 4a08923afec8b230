#pragma once

// The model step of the chat: detectors, system prompt, the two requests and
// the reply contract. Any error sends the chat to the local reply engine.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/ai_config.hpp"
#include "ai/ai_output.hpp"
#include "base/result.hpp"
#include "models/clock.hpp"
#include "net/http_client.hpp"
#include "net/service_hosts.hpp"

namespace ai {

struct OpenAiSettings {
  std::string key;
  std::string model;
  std::string base_url;  // scheme://host[:port] of the OpenAI interfaces
  const models::Clock* clock = &models::system_clock();
  // Serves both requests of a call; null: a new libcurl client for each call.
  std::shared_ptr<net::HttpClient> http;
  std::string user_agent = net::user_agent();
  // The whole call, both requests together, ends within this, counted from
  // `arrived` (when the chat came in; none: when the call starts). A call
  // that has waited out its deadline before it starts sends no request.
  std::chrono::steady_clock::duration deadline = net::kModelDeadline;
  std::optional<std::chrono::steady_clock::time_point> arrived;
};

// The error of a call whose deadline passed before it could start.
inline constexpr std::string_view kDeadlinePassedWaiting = "the model deadline passed before the call could start";

base::Result<AiOutput> call_openai(const ModelTurn& turn, const OpenAiSettings& settings);

// The chat's model step for this configuration, or an empty function when no
// OpenAI key is set (then the local engine answers every message).
std::function<base::Result<AiOutput>(const ModelTurn&)> openai_model_step(
    const AiConfig& config, const net::ServiceHosts& hosts, const models::Clock& clock,
    std::shared_ptr<net::HttpClient> http = {}, std::string user_agent = net::user_agent(),
    std::optional<std::chrono::steady_clock::time_point> arrived = {});

}  // namespace ai
