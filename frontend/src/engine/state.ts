// The browser-mode engine's one state record, its defaults, its value rules
// and the time rules of its profile tick.
import { isoAt, parseInstant } from "../core/clock";
import { clampVolume } from "../core/num";
import { DEFAULT_CONFIG, type AppConfig, type ChatMessage, type VoxaProfile, type WindowSettings } from "../records";
import {
  ABOUT_CHARS,
  COMMUNICATION_STYLES,
  DEVICE_ID_CHARS,
  type GROWTH_STAGES,
  NAME_CHARS,
  PERSONALITY_STYLES,
  SPEECH_RATE_RANGE,
  VOICE_PROFILES,
  VOLUME_RANGE,
} from "../core/backendValues";

export interface FallbackState {
  settings: WindowSettings;
  config: AppConfig;
  profile: VoxaProfile;
  recent_messages: ChatMessage[];
  habit_scores: Record<string, number>;
  onboarding_needed: boolean;
  play_window_started_at: string;
  play_window_count: number;
}

export const STATE_KEY = "tavizo-fallback-state";
export const LEGACY_KEYS = ["kesto-fallback-state", "voxa-fallback-state"] as const;
export const UNREADABLE_PREFIX = "tavizo-fallback-state-unreadable-";
export const MESSAGE_KEEP = 24;
export const IMPORT_KEEP = 500;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function defaultFallbackState(now: number): FallbackState {
  const iso = isoAt(now);
  return {
    settings: {
      position_x: 80,
      position_y: 80,
      width: 620,
      height: 760,
      always_on_top: true,
      scale: 1,
      opacity: 1,
      updated_at: iso,
    },
    config: { ...DEFAULT_CONFIG },
    profile: {
      created_at: iso,
      days_alive: 1,
      bond_level: 0,
      level: 1,
      level_xp: 0,
      level_xp_required: 120,
      conversation_count: 0,
      active_days: 1,
      last_seen_at: iso,
      last_hunger_at: iso,
      last_energy_at: iso,
      milestone_data: ["alive_1d"],
      mood: "idle",
      hunger: 85,
      energy: 90,
      growth_stage: "newborn",
      last_nudge_at: iso,
      active_session_started_at: iso,
      last_level_decay_at: iso,
      last_wellness_nudge_at: "",
    },
    recent_messages: [],
    habit_scores: {},
    onboarding_needed: true,
    play_window_started_at: iso,
    play_window_count: 0,
  };
}

// ---------------------------------------------------------------- value rules

export function normalizeBond(v: unknown): number {
  return finite(v) ? clamp(Math.round(v), 0, 100) : 0;
}

export function addBond(profile: VoxaProfile, delta: number): void {
  profile.bond_level = clamp(normalizeBond(profile.bond_level) + delta, 0, 100);
}

function xpRequired(level: number): number {
  return 120 + 28 * (Math.max(1, level) - 1);
}

const rollUp = (p: VoxaProfile) => {
  while (p.level_xp >= xpRequired(p.level)) {
    p.level_xp -= xpRequired(p.level);
    p.level += 1;
  }
  p.level_xp_required = xpRequired(p.level);
};

export function normalizeLevel(p: VoxaProfile): void {
  p.level = Math.max(1, finite(p.level) ? Math.round(p.level) : 1);
  p.level_xp = Math.max(0, finite(p.level_xp) ? Math.round(p.level_xp) : 0);
  rollUp(p);
}

export function addXp(p: VoxaProfile, delta: number): void {
  normalizeLevel(p);
  const d = finite(delta) ? Math.round(delta) : 0;
  p.level_xp += d;
  while (p.level_xp < 0 && p.level > 1) {
    p.level -= 1;
    p.level_xp += xpRequired(p.level);
  }
  p.level_xp = Math.max(0, p.level_xp);
  rollUp(p);
}

export function derivedMood(p: Pick<VoxaProfile, "hunger" | "energy" | "bond_level">): string {
  const h = p.hunger;
  const e = p.energy;
  const b = normalizeBond(p.bond_level);
  if (h <= 2 || (h <= 5 && e <= 14)) return "angry";
  if (h <= 5) return "worried";
  if (h <= 14) return "sad";
  if (e <= 12) return "sleepy";
  if (e <= 28) return "calm";
  if (b >= 85) return "playful";
  if (b >= 70) return "happy";
  if (b >= 45) return "curious";
  return "idle";
}

function growthStage(days: number): (typeof GROWTH_STAGES)[number] {
  if (days <= 1) return "newborn";
  if (days <= 7) return "infant";
  if (days <= 30) return "growing";
  if (days <= 100) return "companion";
  return "legend";
}

export const normLanguage = (v: unknown): string => (v === "en" ? "en" : "id");

export function normVoice(v: unknown): string {
  if (isOneOf(VOICE_PROFILES, v)) return v;
  return v === "calm" ? "robot_f2" : "robot_f1";
}

export function normPersonality(v: unknown): string {
  if (isOneOf(PERSONALITY_STYLES, v)) return v;
  if (v === "focused") return "work";
  if (v === "playful" || v === "supportive") return "heart";
  return "balance";
}

export const normCommunication = (v: unknown): string => (isOneOf(COMMUNICATION_STYLES, v) ? v : "casual");

const isOneOf = (set: readonly string[], v: unknown): v is string => typeof v === "string" && set.includes(v);

const firstChars = (s: string, n: number) => Array.from(s).slice(0, n).join("");

export function normAbout(v: unknown): string | null {
  if (typeof v !== "string") return null;
  const t = v.trim();
  return t === "" ? null : firstChars(t, ABOUT_CHARS);
}

export function normDevice(v: unknown): string | null {
  if (typeof v !== "string") return null;
  const t = v.trim();
  return t === "" ? null : firstChars(t, DEVICE_ID_CHARS);
}

export const normRate = (v: unknown): number => (finite(v) ? clamp(v, SPEECH_RATE_RANGE.low, SPEECH_RATE_RANGE.high) : 1);

export function normCompanionName(v: unknown): string {
  const t = typeof v === "string" ? v.trim() : "";
  if (t === "" || t.toLowerCase() === "kesto") return "Tavizo";
  return firstChars(t, NAME_CHARS);
}

/** The config fields that always pass through the normalisers. */
export function normalizeConfig(c: AppConfig): AppConfig {
  return {
    ...c,
    language: normLanguage(c.language),
    user_about: normAbout(c.user_about),
    kesto_name: normCompanionName(c.kesto_name),
    voice_profile: normVoice(c.voice_profile),
    personality_style: normPersonality(c.personality_style),
    communication_style: normCommunication(c.communication_style),
    mic_input_device_id: normDevice(c.mic_input_device_id),
    speaker_output_device_id: normDevice(c.speaker_output_device_id),
    output_volume: clampVolume(c.output_volume),
    speech_rate: normRate(c.speech_rate),
  };
}

export function normalizeHabits(v: unknown): Record<string, number> {
  if (!v || typeof v !== "object" || Array.isArray(v)) return {};
  const out: Record<string, number> = {};
  for (const [k, n] of Object.entries(v as Record<string, unknown>)) {
    if (finite(n)) out[k] = clamp(Math.round(n), 0, 9999);
  }
  return out;
}

/** A new companion's bond stays 0 until it has lived a little. */
export function applyEarlyBond(p: VoxaProfile): void {
  const count = finite(p.conversation_count) ? p.conversation_count : 0;
  const days = finite(p.days_alive) ? p.days_alive : 1;
  if (count <= 0 && days <= 1 && normalizeBond(p.bond_level) <= 20) p.bond_level = 0;
}

/** The stored profile over the default, with the load-time value rules. */
export function mergeProfile(base: VoxaProfile, stored: unknown): VoxaProfile {
  const s = stored && typeof stored === "object" ? (stored as Partial<VoxaProfile>) : {};
  const p = { ...base, ...s } as VoxaProfile;
  // The engine has no activities; a stored one would freeze the page's view.
  delete p.activity_state;
  delete p.activity_until;
  delete p.feed_cooldown_until;
  delete p.rest_cooldown_until;
  delete p.wake_pending;
  p.bond_level = normalizeBond(p.bond_level);
  p.hunger = finite(s.hunger) ? clamp(s.hunger, 0, 100) : base.hunger;
  p.energy = finite(s.energy) ? clamp(s.energy, 0, 100) : base.energy;
  const decay = typeof s.last_level_decay_at === "string" ? s.last_level_decay_at.trim() : "";
  p.last_level_decay_at = decay !== "" ? decay : typeof p.last_seen_at === "string" && p.last_seen_at !== "" ? p.last_seen_at : base.last_level_decay_at;
  if (!Array.isArray(p.milestone_data)) p.milestone_data = [...base.milestone_data];
  return p;
}

// ---------------------------------------------------------------- tick

const SEC = 1000;

export function tickProfile(profile: VoxaProfile, now: number): void {
  const p = profile;
  p.bond_level = normalizeBond(p.bond_level);
  applyEarlyBond(p);
  const lastSeen = parseInstant(p.last_seen_at) ?? now;
  const away = Math.max(0, Math.floor((now - lastSeen) / SEC));

  const sessionStart = parseInstant(p.active_session_started_at) ?? lastSeen;
  if (away >= 1200 || sessionStart > now) p.active_session_started_at = isoAt(now);

  const hungerAt = parseInstant(p.last_hunger_at) ?? lastSeen;
  const hungerSteps = Math.max(0, Math.floor((now - hungerAt) / (1800 * SEC)));
  p.hunger = Math.max(0, p.hunger - hungerSteps);
  p.last_hunger_at = isoAt(hungerAt + hungerSteps * 1800 * SEC);

  const energyAt = parseInstant(p.last_energy_at) ?? lastSeen;
  const energySteps = Math.max(0, Math.floor((now - energyAt) / (2400 * SEC)));
  p.energy = Math.max(0, p.energy - energySteps);
  p.last_energy_at = isoAt(energyAt + energySteps * 2400 * SEC);

  if (away >= 7200) {
    const penalty = Math.min(20, Math.floor(away / 7200));
    p.hunger = Math.max(0, p.hunger - penalty);
    p.energy = Math.max(0, p.energy - penalty);
  }

  const decayAt = parseInstant(p.last_level_decay_at) ?? lastSeen;
  const since = Math.max(0, now - decayAt);
  const xpSteps = Math.floor(since / (7200 * SEC));
  const bondSteps = Math.floor(since / (10800 * SEC));
  const h = p.hunger;
  const e = p.energy;
  if (xpSteps > 0) {
    const per = 1 + +(away >= 21600) + +(away >= 86400) + +(h <= 12) + +(e <= 10) + +(h <= 6 && e <= 6);
    addXp(p, -xpSteps * per);
  }
  if (bondSteps > 0) {
    const per = 1 + +(away >= 43200) + +(away >= 172800) + +(h <= 10 || e <= 10) + +(h <= 6 && e <= 6);
    addBond(p, -bondSteps * per);
  }
  p.last_level_decay_at = isoAt(decayAt + Math.max(xpSteps * 7200, bondSteps * 10800) * SEC);

  const created = parseInstant(p.created_at) ?? now;
  p.days_alive = Math.max(1, Math.floor((now - created) / 86_400_000) + 1);
  p.last_seen_at = isoAt(now);
  const flags = Array.isArray(p.milestone_data) ? p.milestone_data : (p.milestone_data = []);
  for (const n of [1, 7, 30, 100, 365]) {
    if (p.days_alive >= n && !flags.includes(`alive_${n}d`)) flags.push(`alive_${n}d`);
  }
  normalizeLevel(p);
  p.mood = derivedMood(p);
  p.growth_stage = growthStage(p.days_alive);
}
