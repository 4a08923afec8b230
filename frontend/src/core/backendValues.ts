// The back end's value sets and limits, for the page, the browser-mode engine
// and the forms. Written by tests/models/page_values_test.cpp from the back
// end's constants (TAVIZO_UPDATE_GOLDENS=1 rewrites it); not edited by hand.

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
