// The back end's value sets, limits and configuration record, for the page,
// the browser-mode engine and the forms. Written by
// tests/models/page_values_test.cpp from the back end's constants and field
// lists (TAVIZO_UPDATE_GOLDENS=1 rewrites it); not edited by hand.

export const LANGUAGES = ["id", "en"] as const;
export const VOICE_PROFILES = ["robot_f1", "robot_f2", "robot_m1", "robot_m2", "robot_x1"] as const;
export const PERSONALITY_STYLES = ["balance", "work", "heart"] as const;
export const COMMUNICATION_STYLES = ["casual", "formal", "slang"] as const;
export const ACTIVITY_STATES = ["idle", "feeding", "resting", "forced_sleep"] as const;
export const GROWTH_STAGES = ["newborn", "infant", "growing", "companion", "legend"] as const;

/** Characters kept of a trimmed name (the user's and the companion's). */
export const NAME_CHARS = 36;
export const ABOUT_CHARS = 280;
export const DEVICE_ID_CHARS = 240;
export const VOLUME_RANGE = { low: 0, high: 1 } as const;
export const SPEECH_RATE_RANGE = { low: 0.75, high: 2.4 } as const;

/** The user's preferences, as the commands return them. */
export interface AppConfig {
  language: string;
  muted: boolean;
  sound_effects_enabled: boolean;
  user_name: string | null;
  user_about: string | null;
  kesto_name: string;
  voice_profile: string;
  personality_style: string;
  communication_style: string;
  mic_input_device_id: string | null;
  speaker_output_device_id: string | null;
  output_volume: number;
  speech_rate: number;
  auto_start: boolean;
  onboarding_completed: boolean;
}

/** Each field of the configuration with its kind of value, in the back end's order. */
export const CONFIG_FIELDS = [
  ["language", "text"],
  ["muted", "flag"],
  ["sound_effects_enabled", "flag"],
  ["user_name", "optional_text"],
  ["user_about", "optional_text"],
  ["kesto_name", "text"],
  ["voice_profile", "text"],
  ["personality_style", "text"],
  ["communication_style", "text"],
  ["mic_input_device_id", "optional_text"],
  ["speaker_output_device_id", "optional_text"],
  ["output_volume", "number"],
  ["speech_rate", "number"],
  ["auto_start", "flag"],
  ["onboarding_completed", "flag"],
] as const;

/** A new store's configuration. */
export const CONFIG_DEFAULTS: Readonly<AppConfig> = {
  language: "id",
  muted: false,
  sound_effects_enabled: true,
  user_name: null,
  user_about: null,
  kesto_name: "Tavizo",
  voice_profile: "robot_f1",
  personality_style: "balance",
  communication_style: "casual",
  mic_input_device_id: null,
  speaker_output_device_id: null,
  output_volume: 1,
  speech_rate: 1,
  auto_start: false,
  onboarding_completed: false,
};
