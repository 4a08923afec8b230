import type { AvatarEmotion } from "./faces";

export const PERFORMANCE_KINDS = ["dance", "sing", "sing_dance", "spin", "trick_show"] as const;
export type PerformanceKind = (typeof PERFORMANCE_KINDS)[number];

export function isPerformanceKind(value: unknown): value is PerformanceKind {
  return typeof value === "string" && (PERFORMANCE_KINDS as readonly string[]).includes(value);
}

export const NOMINAL_LENGTH_MS: Record<PerformanceKind, number> = {
  dance: 14000,
  sing: 15000,
  sing_dance: 18500,
  spin: 17000,
  trick_show: 20500,
};

/** The status chip value a running kind shows. */
export const PERFORMANCE_STATUS: Record<PerformanceKind, string> = {
  dance: "dancing",
  sing: "singing",
  spin: "spinning",
  trick_show: "showtime",
  sing_dance: "performing",
};

export const FACE_POOLS: Record<PerformanceKind, readonly AvatarEmotion[]> = {
  dance: ["playful", "excited", "happy", "curious", "proud", "surprised"],
  sing: ["speaking", "happy", "excited", "playful", "curious", "proud"],
  sing_dance: ["speaking", "playful", "excited", "happy", "curious", "proud", "surprised"],
  spin: ["excited", "surprised", "playful", "happy", "curious", "proud"],
  trick_show: ["speaking", "excited", "surprised", "playful", "happy", "proud", "curious"],
};

interface StepRow {
  minStepMs: number;
  maxStepMs: number;
  minLength: number;
  maxLength: number;
  speakingChance: number;
}

export const STEP_TABLE: Record<PerformanceKind, StepRow> = {
  dance: { minStepMs: 300, maxStepMs: 430, minLength: 8, maxLength: 14, speakingChance: 0 },
  sing: { minStepMs: 250, maxStepMs: 360, minLength: 10, maxLength: 16, speakingChance: 0.3 },
  sing_dance: { minStepMs: 240, maxStepMs: 340, minLength: 12, maxLength: 18, speakingChance: 0.24 },
  spin: { minStepMs: 180, maxStepMs: 280, minLength: 12, maxLength: 18, speakingChance: 0 },
  trick_show: { minStepMs: 190, maxStepMs: 300, minLength: 14, maxLength: 22, speakingChance: 0.18 },
};
