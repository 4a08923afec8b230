/*
 * Builds the chat's four lookup abilities from shared pieces. lookup pairs a detector, which finds
 * a query in the message, with a runner, which calls one outside service and shapes its reply. A
 * claimed message becomes a LookupJob that captures the query and config by value, so it holds no
 * reference to the request. The job fetches the current outside services only when it runs. answer
 * turns every reply into the chat's form and logs any warning.
 */
#include "shell/lookup_abilities.hpp"

#include <string>

#include "abilities/ebooks.hpp"
#include "abilities/image_lookups.hpp"
#include "abilities/lookups_detect.hpp"
#include "abilities/web_search.hpp"
#include "base/log.hpp"
#include "shell/outside_services.hpp"

namespace shell {

namespace {

// The reply as the chat stores it; a failure's error text goes to the log.
chat::AbilityReply answer(abilities::LookupReply reply) {
  // The warning only goes to the log; the chat gets the reply's text and emotion.
  if (reply.warning) base::warn(*reply.warning);
  return chat::AbilityReply{std::move(reply.text), std::move(reply.emotion)};
}

using Detector = std::optional<std::string> (*)(std::string_view);
using Runner = std::function<abilities::LookupReply(const OutsideServices&, const std::string& query,
                                                    const models::AppConfig& config)>;

// A claim by the detector; the job captures copies of everything it needs.
chat::LookupAbility lookup(Detector detect, Runner run) {
  return chat::LookupAbility{[detect, run](const chat::AbilityRequest& request) -> std::optional<chat::LookupJob> {
    auto query = detect(request.message);
    if (!query) return std::nullopt;
    // outside_services() is read when the job runs, not when it is made, so a set replaced in
    // between is the one used.
    return chat::LookupJob([run, query = std::move(*query), config = request.config] {
      return answer(run(outside_services(), query, config));
    });
  }};
}

}  // namespace

void add_lookup_abilities(chat::Abilities& abilities, const AppState& state) {
  // The key and model are copied when the abilities are filled, so later changes to state do not
  // reach these runners.
  const std::optional<std::string> openai_key = state.ai.openai_api_key;
  const std::string image_model = state.ai.image_model;
  abilities.image_generation = lookup(
      abilities::detect_image_generation_prompt,
      [openai_key, image_model](const OutsideServices& outside, const std::string& prompt, const models::AppConfig& c) {
        const abilities::ImageGenerationService service{*outside.http, outside.hosts.openai, openai_key, image_model};
        return abilities::image_generation_reply(abilities::generate_image_url(service, prompt), prompt, c.language);
      });
  abilities.image_search =
      lookup(abilities::detect_live_image_search_query,
             [](const OutsideServices& outside, const std::string& query, const models::AppConfig& c) {
               const abilities::ImageSearchService service{*outside.http, outside.hosts.commons, outside.home_page};
               return abilities::image_search_reply(abilities::live_image_search(service, query), query, c.language);
             });
  abilities.web_search =
      lookup(abilities::detect_live_web_search_query,
             [](const OutsideServices& outside, const std::string& query, const models::AppConfig& c) {
               const abilities::WebSearchService service{*outside.http, outside.hosts.duckduckgo, outside.home_page};
               return abilities::web_search_reply(abilities::live_web_search(service, query), query, c.language);
             });
  abilities.ebook_references =
      lookup(abilities::detect_ebook_search_query,
             [](const OutsideServices& outside, const std::string& query, const models::AppConfig& c) {
               const abilities::EbookService service{*outside.http, outside.hosts.openlibrary, outside.hosts.archive};
               // Only the e-book reply also gets the user's name.
               return abilities::ebook_reply(abilities::ebook_lookup(service, query), query, c.language, c.user_name);
             });
}

}  // namespace shell
