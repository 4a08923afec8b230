// The companion's evolution look: every five levels a new tier, and each tier
// of each companion gets its own palette, stage name and livelier factors.
// Pure and deterministic, so nothing needs to be stored.

import { shiftHsl } from "./color";
import { fnv1a32, seededRandom } from "./random";

export interface EvolutionVisual {
  tier: number;
  variantKey: string;
  stageNameId: string;
  stageNameEn: string;
  shellStart: string;
  shellMid: string;
  shellEnd: string;
  rimStart: string;
  rimEnd: string;
  screenStart: string;
  screenMid: string;
  screenEnd: string;
  accentStart: string;
  accentMid: string;
  accentEnd: string;
  eyePrimary: string;
  eyeSecondary: string;
  blush: string;
  glow: string;
  glowSecondary: string;
  lampCore: string;
  lampMid: string;
  lampRim: string;
  lampHalo: string;
  eyeScale: number;
  motionBoost: number;
  glowBoost: number;
  auraOpacityBoost: number;
}

export interface EvolutionPerformance {
  sequenceBonus: number;
  speedMultiplier: number;
  durationMultiplier: number;
  flamboyance: number;
  activityIntensity: number;
  actionVarietyBoost: number;
  comboChanceBoost: number;
  seedBias: number;
}

export interface EvolutionVoice {
  ringMultiplier: number;
  shimmerMultiplier: number;
  modulationMultiplier: number;
  distortionBoost: number;
  presenceBoost: number;
  outputSoftness: number;
}

export interface EvolutionLook {
  level: number;
  tier: number;
  nextTierLevel: number;
  visual: EvolutionVisual;
  performance: EvolutionPerformance;
  voice: EvolutionVoice;
}

export interface EvolutionInput {
  level?: number | null;
  createdAt?: string | null;
  userName?: string | null;
  companionName?: string | null;
}

interface Palette {
  shell: [string, string, string];
  rim: [string, string];
  screen: [string, string, string];
  accent: [string, string, string];
  eye: [string, string];
  blush: string;
  lamp: [string, string, string, string];
  glow: [string, string];
}

export const PALETTES: readonly Palette[] = [
  {
    shell: ["#ffffff", "#eff6ff", "#cedfff"],
    rim: ["#8bb0e7", "#2f4d7a"],
    screen: ["#102a63", "#0a1f4e", "#040f2a"],
    accent: ["#22d3ee", "#38bdf8", "#a78bfa"],
    eye: ["#4bbdff", "#05112b"],
    blush: "#ffbddb",
    lamp: ["#fff7cc", "#fcd34d", "#f59e0b", "#fbbf24"],
    glow: ["#51eaff", "#60a5fa"],
  },
  {
    shell: ["#f8fbff", "#e7f4ff", "#b9d7ff"],
    rim: ["#7ea8f3", "#24427f"],
    screen: ["#071b4a", "#08153f", "#050d28"],
    accent: ["#67e8f9", "#22d3ee", "#818cf8"],
    eye: ["#5ad7ff", "#04102a"],
    blush: "#fecdd3",
    lamp: ["#ecfeff", "#7dd3fc", "#3b82f6", "#93c5fd"],
    glow: ["#7ce8ff", "#818cf8"],
  },
  {
    shell: ["#fffaf7", "#ffe9d6", "#ffc9a9"],
    rim: ["#f6a882", "#8a4a37"],
    screen: ["#3f1f1a", "#2f1718", "#190c14"],
    accent: ["#fda4af", "#fb7185", "#f97316"],
    eye: ["#ffb4c1", "#240913"],
    blush: "#fecdd3",
    lamp: ["#fff1d6", "#fbbf24", "#fb7185", "#fdba74"],
    glow: ["#fb7185", "#f97316"],
  },
  {
    shell: ["#f6fffc", "#ddfff3", "#9bf6d2"],
    rim: ["#59d8b1", "#136f63"],
    screen: ["#003f3a", "#022c2d", "#001b21"],
    accent: ["#5eead4", "#2dd4bf", "#34d399"],
    eye: ["#8ffaf0", "#00242a"],
    blush: "#bbf7d0",
    lamp: ["#ecfeff", "#6ee7b7", "#10b981", "#5eead4"],
    glow: ["#2dd4bf", "#34d399"],
  },
  {
    shell: ["#fbf8ff", "#ede9fe", "#c4b5fd"],
    rim: ["#a78bfa", "#4c1d95"],
    screen: ["#1b0f44", "#120931", "#09041e"],
    accent: ["#c084fc", "#a78bfa", "#818cf8"],
    eye: ["#c4b5fd", "#09021d"],
    blush: "#e9d5ff",
    lamp: ["#f3e8ff", "#c084fc", "#9333ea", "#d8b4fe"],
    glow: ["#a78bfa", "#c084fc"],
  },
  {
    shell: ["#f7fffd", "#dcfce7", "#bbf7d0"],
    rim: ["#4ade80", "#166534"],
    screen: ["#103b1b", "#0a2d1d", "#04180f"],
    accent: ["#4ade80", "#22c55e", "#16a34a"],
    eye: ["#86efac", "#042213"],
    blush: "#bbf7d0",
    lamp: ["#f0fdf4", "#86efac", "#22c55e", "#4ade80"],
    glow: ["#4ade80", "#22c55e"],
  },
  {
    shell: ["#fffef5", "#fef9c3", "#fde68a"],
    rim: ["#facc15", "#b45309"],
    screen: ["#3f2a0b", "#2a1b09", "#160d06"],
    accent: ["#facc15", "#f59e0b", "#f97316"],
    eye: ["#fde047", "#1e1306"],
    blush: "#fdba74",
    lamp: ["#fffbeb", "#fde047", "#f59e0b", "#facc15"],
    glow: ["#fde047", "#f59e0b"],
  },
  {
    shell: ["#f8faff", "#e0ecff", "#b1cfff"],
    rim: ["#93c5fd", "#1e3a8a"],
    screen: ["#101d52", "#08153b", "#040a22"],
    accent: ["#93c5fd", "#60a5fa", "#3b82f6"],
    eye: ["#bfdbfe", "#030c24"],
    blush: "#dbeafe",
    lamp: ["#eff6ff", "#93c5fd", "#3b82f6", "#60a5fa"],
    glow: ["#60a5fa", "#3b82f6"],
  },
];

export const STAGE_NAMES: readonly string[] = [
  "Neon Seed",
  "Glow Rookie",
  "Pulse Buddy",
  "Aurora Buddy",
  "Nova Buddy",
  "Quantum Buddy",
  "Prism Buddy",
  "Celestial Buddy",
];

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The text every draw of a companion's look is seeded from. */
export function evolutionSeedKey(input: EvolutionInput): string {
  const created = (input.createdAt ?? "").trim() || "unknown-created";
  const user = (input.userName ?? "").trim().toLowerCase() || "anon";
  const companion = (input.companionName ?? "").trim().toLowerCase() || "tavizo";
  return `${created}::${user}::${companion}`;
}

/** Level to tier: levels below 1 or not numbers count as 1. */
export function tierForLevel(level: unknown): number {
  const n = typeof level === "number" && Number.isFinite(level) ? Math.floor(level) : 1;
  return Math.floor(Math.max(1, n) / 5);
}

export function computeEvolution(input: EvolutionInput): EvolutionLook {
  const raw = input.level;
  const L = Math.max(1, typeof raw === "number" && Number.isFinite(raw) ? Math.floor(raw) : 1);
  const tier = Math.floor(L / 5);
  const i = Math.min(tier, 200);
  const key = evolutionSeedKey(input);
  const next = seededRandom(fnv1a32(`${key}::tier::${tier}`));

  const palette = PALETTES[Math.floor(next() * 8)] as Palette;
  const H = (next() - 0.5) * 24 + ((tier % 9) - 4) * 1.4;
  const S = 1 + Math.min(0.35, i * 0.003 + next() * 0.08);
  const V = Math.min(0.12, i * 0.0009) - 0.03 + next() * 0.04;
  const variantKey = `${tier % 8}-${Math.floor(next() * 1000)}`;
  const eyeScale = 1 + Math.min(0.32, i * 0.0035 + next() * 0.04);
  const motionBoost = 1 + Math.min(0.58, i * 0.0032 + next() * 0.05);
  const glowBoost = 1 + Math.min(0.95, i * 0.0046 + next() * 0.06);
  const auraOpacityBoost = 1 + Math.min(0.95, i * 0.0042 + next() * 0.08);
  const sequenceBonus = Math.min(20, Math.floor(i * 0.35) + Math.floor(next() * 3));
  const speedMultiplier = 1 + Math.min(0.45, i * 0.0028 + next() * 0.06);
  const durationMultiplier = 1 + Math.min(1.65, i * 0.008 + next() * 0.2);
  const flamboyance = clamp(0.24 + i * 0.005 + next() * 0.16, 0, 1);
  const activityIntensity = clamp(1 + i * 0.01 + next() * 0.1, 1, 3.6);
  const actionVarietyBoost = clamp(0.12 + i * 0.012 + next() * 0.15, 0.12, 3.8);
  const comboChanceBoost = clamp(0.06 + i * 0.01 + next() * 0.12, 0.06, 2.9);
  const ringMultiplier = 1 + Math.min(0.55, i * 0.0027 + next() * 0.08);
  const shimmerMultiplier = 1 + Math.min(0.65, i * 0.0032 + next() * 0.08);
  const modulationMultiplier = 1 + Math.min(0.52, i * 0.0028 + next() * 0.07);
  const distortionBoost = 1 + Math.min(0.34, i * 0.0018 + next() * 0.06);
  const presenceBoost = Math.min(2.8, i * 0.012 + next() * 0.5);
  const outputSoftness = clamp(1 - Math.min(0.18, i * 0.0007) + next() * 0.03, 0.72, 1.08);
  const seedBias = fnv1a32(`${key}::perf::${tier}`);

  const stage = `${STAGE_NAMES[tier % 8]} ${Math.floor(tier / 8) + 1}`;
  const sh = (c: string, s: number, v: number) => shiftHsl(c, H, s, v);

  return {
    level: L,
    tier,
    nextTierLevel: (tier + 1) * 5,
    visual: {
      tier,
      variantKey,
      stageNameId: stage,
      stageNameEn: stage,
      shellStart: sh(palette.shell[0], S, V),
      shellMid: sh(palette.shell[1], S, V),
      shellEnd: sh(palette.shell[2], S, V),
      rimStart: sh(palette.rim[0], S, V * 0.6),
      rimEnd: sh(palette.rim[1], S, V * 0.2),
      screenStart: sh(palette.screen[0], S * 1.04, 0),
      screenMid: sh(palette.screen[1], S * 1.06, 0),
      screenEnd: sh(palette.screen[2], S * 1.08, 0),
      accentStart: sh(palette.accent[0], S * 1.08, V),
      accentMid: sh(palette.accent[1], S * 1.1, V),
      accentEnd: sh(palette.accent[2], S * 1.12, V),
      eyePrimary: sh(palette.eye[0], S * 1.08, V),
      eyeSecondary: sh(palette.eye[1], S, 0),
      blush: sh(palette.blush, S * 1.02, V),
      glow: sh(palette.glow[0], S * 1.12, V),
      glowSecondary: sh(palette.glow[1], S * 1.14, V),
      lampCore: sh(palette.lamp[0], S * 1.06, V),
      lampMid: sh(palette.lamp[1], S * 1.1, V),
      lampRim: sh(palette.lamp[2], S * 1.14, V),
      lampHalo: sh(palette.lamp[3], S * 1.15, V),
      eyeScale,
      motionBoost,
      glowBoost,
      auraOpacityBoost,
    },
    performance: {
      sequenceBonus,
      speedMultiplier,
      durationMultiplier,
      flamboyance,
      activityIntensity,
      actionVarietyBoost,
      comboChanceBoost,
      seedBias,
    },
    voice: {
      ringMultiplier,
      shimmerMultiplier,
      modulationMultiplier,
      distortionBoost,
      presenceBoost,
      outputSoftness,
    },
  };
}

/**
 * Remembers the last tier and says when a rise should be announced: never for
 * the first tier seen, nor while booting or onboarding; a drop is only noted.
 */
export function createTierWatch(): (tier: number, quiet: boolean) => boolean {
  let last: number | null = null;
  return (tier, quiet) => {
    const rose = last !== null && tier > last;
    last = tier;
    return rose && !quiet;
  };
}
