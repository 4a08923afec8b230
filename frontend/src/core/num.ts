// Small numeric helpers shared by the rules.
import { VOLUME_RANGE } from "./backendValues";

/** The integer nearest to x, an exact half going up (toward +infinity). */
export function nearest(x: number): number {
  return Math.floor(x + 0.5);
}

export function clamp(x: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, x));
}

export function isFiniteNumber(x: unknown): x is number {
  return typeof x === "number" && Number.isFinite(x);
}

/** A finite number clamped into lo..hi; anything else becomes the fallback. */
export function clampOr(x: unknown, lo: number, hi: number, fallback: number): number {
  return isFiniteNumber(x) ? clamp(x, lo, hi) : fallback;
}

/** A volume or volume factor: 0..1, full when unset or unreadable. */
export function clampVolume(x: unknown): number {
  return clampOr(x, VOLUME_RANGE.low, VOLUME_RANGE.high, 1);
}
