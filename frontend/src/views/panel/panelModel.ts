// What the panel's header and status row show, computed from the profile:
// the tiles, the XP box, the needs display with its projection during an
// activity. Pure functions, tested beside.
import { parseInstant } from "../../core/clock";
import type { VoxaProfile } from "../../records";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

interface Tiles {
  days: number;
  bond: number;
  level: number;
  tier: number;
  xp: number;
  need: number;
  /** Width of the XP bar in percent. */
  xpPercent: number;
  nextLevel: number;
}

export function panelTiles(profile: Partial<VoxaProfile> | null, evolutionTier: unknown, nextEvolutionLevel: unknown): Tiles {
  const p = profile ?? {};
  const days = finite(p.days_alive) ? p.days_alive : 1;
  const bond = finite(p.bond_level) ? clamp(Math.round(p.bond_level), 0, 100) : 0;
  const level = Math.max(1, finite(p.level) ? Math.round(p.level) : 1);
  const tier = Math.max(0, finite(evolutionTier) ? Math.round(evolutionTier) : 0);
  const xp = Math.max(0, finite(p.level_xp) ? Math.round(p.level_xp) : 0);
  const need = Math.max(1, finite(p.level_xp_required) ? Math.round(p.level_xp_required) : 100);
  const xpPercent = clamp(Math.round((xp / need) * 100), 0, 100);
  const nextLevel = Math.max(level + 1, finite(nextEvolutionLevel) ? Math.round(nextEvolutionLevel) : level + 1);
  return { days, bond, level, tier, xp, need, xpPercent, nextLevel };
}

/** Length and gains of each activity, as the back end applies them at its end. */
function activityGains(activity: string, energy: number): { ms: number; dh: number; de: number } | null {
  if (activity === "feeding") return { ms: 60_000, dh: 42, de: 20 };
  if (activity === "resting") return { ms: 140_000, dh: -6, de: 52 };
  if (activity === "forced_sleep") return { ms: 200_000, dh: -8, de: Math.max(0, 55 - energy) };
  return null;
}

/** Hunger and energy as the panel shows them: projected forward during an activity. */
export function displayedNeeds(profile: Partial<VoxaProfile> | null, now: number): { hunger: number; energy: number } {
  const hunger = finite(profile?.hunger) ? profile.hunger : 0;
  const energy = finite(profile?.energy) ? profile.energy : 0;
  const raw = { hunger: clamp(hunger, 0, 100), energy: clamp(energy, 0, 100) };
  const gains = activityGains(String(profile?.activity_state ?? "idle"), energy);
  const until = parseInstant(profile?.activity_until);
  if (!gains || until === null) return raw;
  const u = clamp((now - (until - gains.ms)) / gains.ms, 0, 1);
  return {
    hunger: clamp(Math.round(hunger + gains.dh * u), 0, 100),
    energy: clamp(Math.round(energy + gains.de * u), 0, 100),
  };
}

/**
 * What only the character group draws: its face, motion, bubble, sparks and
 * chip. A change of these alone (a blink, a face flash, a bubble) leaves the
 * panel as it is, so the panel is not even diffed for it.
 */
const FIGURE_ONLY: ReadonlySet<string> = new Set([
  "emotion",
  "idleMotion",
  "performance",
  "bubbleText",
  "bubblePlacement",
  "bubblePosition",
  "bubbleSqueezed",
  "sparks",
  "statusChip",
  "feedingBadgeStep",
  "notice",
  "pointerPressed",
]);

/**
 * A selector for the panel: the new state, or the one the panel last drew
 * when nothing but the character group's fields differ.
 */
export function panelStateSelector<S extends object>(): (state: S) => S {
  let last: S | null = null;
  return (state) => {
    if (last !== null && last !== state && sameOutsideFigure(last, state)) return last;
    last = state;
    return state;
  };
}

function sameOutsideFigure(a: object, b: object): boolean {
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  const keys = Object.keys(rb);
  if (Object.keys(ra).length !== keys.length) return false;
  return keys.every((key) => FIGURE_ONLY.has(key) || Object.is(ra[key], rb[key]));
}
