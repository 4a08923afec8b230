#pragma once

// Runs one recognised desktop action and answers the companion's line with its
// emotion, or the error text the chat quotes in its failure line. Keeps no
// state; runs on a blocking thread (it starts programs and touches files).

#include <filesystem>
#include <string>
#include <string_view>

#include "abilities/desktop_action.hpp"
#include "abilities/desktop_paths.hpp"
#include "abilities/launcher.hpp"
#include "base/result.hpp"
#include "models/clock.hpp"
#include "models/records.hpp"

namespace abilities {

// Addresses the actions open (the process's service hosts in the real world).
struct DesktopSettings {
  std::string browser_home_url = "https://duckduckgo.com/";
  std::string spotify_web_base_url = "https://open.spotify.com";
  std::string maker_domain = "tavizo.app";  // in the calendar draft's UID
};

// What the executor reads of the world besides the action.
struct DesktopContext {
  const models::Clock* clock = &models::system_clock();
  SystemLauncher* launcher = nullptr;
  HomeVariables home_vars;
  std::filesystem::path working_dir;  // empty: unknown
  DesktopSettings settings;
};

// The real world: the system clock and launcher, HOME, USERPROFILE, the working
// folder and the address settings as the environment has them now.
DesktopContext system_desktop_context();

base::Result<DesktopReply> handle_computer_control_action(const ComputerControlAction& action,
                                                          const models::AppConfig& config,
                                                          const DesktopContext& context);

// The iCalendar draft of an event, CR LF line ends; `now` stamps it.
std::string calendar_draft_text(const CreateCalendarEvent& event, const models::Clock& clock, models::Instant now,
                                std::string_view maker_domain);

// Percent-encoding with the unreserved set of RFC 3986 (a blank is %20).
std::string encode_spotify_query(std::string_view query);

// The folder a new note goes to: home/Desktop, else home/Documents, else home,
// then "Tavizo Notes".
std::filesystem::path note_folder(const std::filesystem::path& home);

}  // namespace abilities
