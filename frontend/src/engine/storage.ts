// Reading and writing the engine's state in Web Storage. A stored text that
// cannot be read is copied aside before anything replaces it, so a bad write
// or a broken browser profile never silently loses a companion.
import {
  applyEarlyBond,
  defaultFallbackState,
  LEGACY_KEYS,
  mergeProfile,
  normalizeConfig,
  normalizeHabits,
  normalizeLevel,
  STATE_KEY,
  UNREADABLE_PREFIX,
  type FallbackState,
} from "./state";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

/** Parses a stored text; null when it is not a usable state. */
function parseStoredState(text: string, now: number): FallbackState | null {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(raw) || !isObject(raw.settings) || !isObject(raw.profile) || !isObject(raw.config)) return null;
  if (!Array.isArray(raw.recent_messages)) return null;
  const base = defaultFallbackState(now);
  const storedConfig = raw.config as Record<string, unknown>;
  const config = normalizeConfig({ ...base.config, ...(storedConfig as object) } as FallbackState["config"]);
  config.sound_effects_enabled =
    typeof storedConfig.sound_effects_enabled === "boolean" ? storedConfig.sound_effects_enabled : base.config.sound_effects_enabled;
  config.auto_start = typeof storedConfig.auto_start === "boolean" ? storedConfig.auto_start : base.config.auto_start;
  const state: FallbackState = {
    ...base,
    ...(raw as Partial<FallbackState>),
    settings: raw.settings as unknown as FallbackState["settings"],
    config,
    profile: mergeProfile(base.profile, raw.profile),
    recent_messages: raw.recent_messages as FallbackState["recent_messages"],
    habit_scores: normalizeHabits(raw.habit_scores),
    onboarding_needed: "onboarding_needed" in raw ? Boolean(raw.onboarding_needed) : base.onboarding_needed,
    play_window_started_at:
      typeof raw.play_window_started_at === "string" && raw.play_window_started_at.trim() !== ""
        ? raw.play_window_started_at
        : base.play_window_started_at,
    play_window_count:
      typeof raw.play_window_count === "number" && Number.isFinite(raw.play_window_count)
        ? Math.max(0, Math.round(raw.play_window_count))
        : 0,
  };
  applyEarlyBond(state.profile);
  normalizeLevel(state.profile);
  return state;
}

const copiedAside = new WeakMap<KeyValueStorage, string>();

export function loadFallbackState(storage: KeyValueStorage, now: number): FallbackState {
  let text: string | null = storage.getItem(STATE_KEY);
  for (const legacy of LEGACY_KEYS) {
    if (text !== null) break;
    text = storage.getItem(legacy);
  }
  if (text === null) return defaultFallbackState(now);
  const state = parseStoredState(text, now);
  if (state) return state;
  // Keep the unreadable text under its own key before a new companion
  // replaces it (once per text); a failure to do so fails the operation
  // instead of losing it.
  if (copiedAside.get(storage) !== text) {
    let copyKey = `${UNREADABLE_PREFIX}${now}`;
    for (let n = 1; storage.getItem(copyKey) !== null; n += 1) copyKey = `${UNREADABLE_PREFIX}${now}-${n}`;
    storage.setItem(copyKey, text);
    copiedAside.set(storage, text);
  }
  return defaultFallbackState(now);
}

export function saveFallbackState(storage: KeyValueStorage, state: FallbackState): void {
  storage.setItem(STATE_KEY, JSON.stringify(state));
  for (const legacy of LEGACY_KEYS) storage.removeItem(legacy);
}
