/*
 * Runs the start-up and onboarding commands. Each one takes the database lock and works inside one
 * transaction. build_bootstrap_payload reads the settings, the refreshed profile and the recent
 * messages that the page needs. complete_onboarding runs several steps in order: it stores the
 * preferences, writes them as memories, appends the intro message, then rebuilds the payload, so a
 * failure at any step leaves none of its writes.
 */
#include "shell/bootstrap.hpp"

#include <fmt/format.h>

#include "companion/refresh.hpp"
#include "db/messages.hpp"
#include "models/preferences.hpp"

namespace shell {

base::Result<models::BootstrapPayload> build_bootstrap_payload(db::Connection& conn, const models::Clock& clock) {
  models::BootstrapPayload payload;
  // TRY returns the first error at once; later parts are not loaded.
  auto row = TRY(db::load_settings_row(conn));
  payload.settings = std::move(row.settings);
  payload.config = std::move(row.config);
  payload.profile = TRY(companion::refresh_profile(conn, clock));
  payload.recent_messages = TRY(db::recent_messages(conn, kBootstrapMessages));
  // Derived from the stored flag rather than stored separately.
  payload.onboarding_needed = !payload.config.onboarding_completed;
  return payload;
}

std::string onboarding_intro_text(const models::AppConfig& config) {
  // Only exactly "en" picks English; any other language, "EN" included, gets the Indonesian text.
  const bool en = config.language == "en";
  // When no preferred name is stored, a generic word in the chosen language stands in.
  const std::string user = config.user_name ? *config.user_name : (en ? "friend" : "teman");
  // The label is looked up with "en" or "id", not with the raw language code.
  const std::string_view voice = models::voice_profile_label(en ? "en" : "id", config.voice_profile);
  const std::string base =
      en ? fmt::format(
               "Hi {}, I am {} \u2014 your living AI friend on desktop. I was born today, and I can feel, learn, and "
               "grow with you. You can ask me for work support, deep talks, ideas, notes, schedules, web browsing, and "
               "fun moments like singing or dancing. I remember your habits so our conversation feels more personal "
               "over time, and every 5 levels I evolve with new style and energy. Voice: {}. Personality: {}.",
               user, config.kesto_name, voice, config.personality_style)
         : fmt::format(
               "Halo {}, aku {} \u2014 teman AI hidupmu di desktop. Aku baru lahir hari ini, dan aku bisa merasa, "
               "belajar, lalu tumbuh bareng kamu. Kamu bisa minta aku bantu kerja, diskusi ide, bikin catatan, jadwal, "
               "browsing web, sampai hiburan seperti nyanyi atau dance. Aku bakal mengingat kebiasaanmu biar obrolan "
               "kita makin personal, dan setiap 5 level aku upgrade jadi makin keren. Suaraku: {}. Gayaku: {}.",
               user, config.kesto_name, voice, config.personality_style);
  // The context sentence appears only when a user summary is stored, and it sits before the
  // communication style.
  if (config.user_about) {
    return en ? fmt::format("{} I already know your context: {}. Communication style: {}.", base, *config.user_about,
                            config.communication_style)
              : fmt::format("{} Aku juga sudah tahu konteksmu: {}. Gaya komunikasiku: {}.", base, *config.user_about,
                            config.communication_style);
  }
  return en ? fmt::format("{} Communication style: {}.", base, config.communication_style)
            : fmt::format("{} Gaya komunikasiku: {}.", base, config.communication_style);
}

base::Result<models::BootstrapPayload> bootstrap_voxa(AppState& state) {
  // A transaction even for start-up, because refreshing the profile writes to the database.
  return with_db_transaction(state, [&](db::Connection& conn) { return build_bootstrap_payload(conn, *state.clock); });
}

base::Result<models::AppConfig> update_preferences(AppState& state, const models::AppConfig& values) {
  return with_db_transaction(state,
                             [&](db::Connection& conn) { return db::update_preferences(conn, *state.clock, values); });
}

namespace {

// One memory to write: its type, its text and an importance between 0 and 1.
struct MemoryRow {
  const char* type;
  std::string content;
  double importance;
};

base::Status write_onboarding_memories(db::Connection& conn, const models::Clock& clock,
                                       const models::AppConfig& config) {
  std::vector<MemoryRow> rows;
  // Identity facts rank above preferences: user name 0.95, user summary 0.86, companion name 0.85,
  // each preference 0.8.
  if (config.user_name) rows.push_back({"identity", fmt::format("User preferred name: {}", *config.user_name), 0.95});
  rows.push_back({"identity", fmt::format("Tavizo preferred name: {}", config.kesto_name), 0.85});
  rows.push_back({"preference", fmt::format("Language: {}", config.language), 0.8});
  rows.push_back({"preference",
                  fmt::format("Voice profile: {}", models::voice_profile_label(config.language, config.voice_profile)),
                  0.8});
  rows.push_back({"preference", fmt::format("Personality style: {}", config.personality_style), 0.8});
  rows.push_back({"preference", fmt::format("Communication style: {}", config.communication_style), 0.8});
  if (config.user_about)
    rows.push_back({"identity", fmt::format("User profile summary: {}", *config.user_about), 0.86});
  for (const auto& row : rows) {
    // The first failed insert stops the loop; inside the caller's transaction, the rows written
    // before it are rolled back too.
    if (auto done = db::insert_memory(conn, clock, row.type, row.content, row.importance); !done) return done;
  }
  return {};
}

}  // namespace

base::Result<models::BootstrapPayload> complete_onboarding(AppState& state, const models::AppConfig& values) {
  return with_db_transaction(state, [&](db::Connection& conn) -> base::Result<models::BootstrapPayload> {
    const models::Clock& clock = *state.clock;
    // Later steps use the config as stored and returned here, not the raw input values.
    auto config = TRY(db::complete_onboarding(conn, clock, values));
    TRY(write_onboarding_memories(conn, clock, config));
    TRY(db::append_message(conn, clock, "assistant", onboarding_intro_text(config), "excited"));
    // Built after the intro is appended, so the recent messages include it.
    return build_bootstrap_payload(conn, clock);
  });
}

}  // namespace shell
