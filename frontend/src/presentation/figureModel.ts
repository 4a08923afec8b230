// Everything the companion figure draws, computed without a framework: face
// parameters, motion variants, body geometry and the classes and variables
// the stylesheet animates. The view only turns this into markup.

import { mixHex } from "./color";
import type { EvolutionVisual } from "./evolution";
import type { AvatarEmotion } from "./faces";
import { fnv1a32, type RandomSource } from "./random";
import { scaleDuration } from "./timing";

export type Mouth = "open" | "flat" | "sad" | "o" | "grin" | "beam" | "smile" | "tiny";
export type LampMode = "alert" | "sad" | "sleepy" | "party" | "talk" | "think" | "idle";
export type EarMode = "wiggle" | "alert" | "think" | "droop" | "perk" | "idle";

interface FaceRow {
  eyeHeight: number;
  eyeWidth: number;
  eyeYOffset: number;
  leftEyeScale: number;
  rightEyeScale: number;
  eyeShiftX: number;
  mouth: Mouth;
  glow: string;
  blush: number;
  iris: string;
}

const row = (
  eyeHeight: number,
  eyeWidth: number,
  eyeYOffset: number,
  leftEyeScale: number,
  rightEyeScale: number,
  eyeShiftX: number,
  mouth: Mouth,
  glow: string,
  blush: number,
  iris: string,
): FaceRow => ({ eyeHeight, eyeWidth, eyeYOffset, leftEyeScale, rightEyeScale, eyeShiftX, mouth, glow, blush, iris });

export const FACE_TABLE: Record<AvatarEmotion, FaceRow> = {
  idle: row(24, 24, 0, 1, 1, 0, "tiny", "#4be5ff", 0.24, "#4bbdff"),
  blink: row(6, 25, 2, 1, 1, 0, "smile", "#77dfff", 0.3, "#72b7ff"),
  listening: row(25, 24, -1, 1, 1, 1, "tiny", "#53e8ff", 0.32, "#4ec8ff"),
  thinking: row(18, 23, 1, 0.85, 1.05, -2, "flat", "#8ecfff", 0.14, "#74b8ff"),
  speaking: row(23, 24, 0, 1, 1, 0, "open", "#53edff", 0.38, "#53ccff"),
  angry: row(19, 24, 2, 1, 1, 0, "flat", "#ff8ea0", 0.06, "#7aa7ff"),
  happy: row(22, 25, 0, 1, 1, 0, "beam", "#62f0ff", 0.62, "#5ad7ff"),
  confused: row(19, 23, 2, 0.86, 1.08, -2, "tiny", "#a7c8ff", 0.2, "#7fb6ff"),
  sleepy: row(10, 25, 4, 1, 1, 0, "flat", "#97b3da", 0.12, "#7ea5d0"),
  excited: row(29, 26, -2, 1, 1, 0, "grin", "#5ef6ff", 0.7, "#5ce5ff"),
  sad: row(15, 22, 3, 1, 1, 0, "sad", "#92b3d3", 0.1, "#7da8cc"),
  calm: row(18, 23, 2, 1, 1, 0, "smile", "#87e8ff", 0.2, "#69ceff"),
  curious: row(24, 24, 0, 0.88, 1.08, 1, "o", "#69d4ff", 0.24, "#67beff"),
  playful: row(24, 24, -1, 0.2, 1, 1, "grin", "#6be9ff", 0.68, "#5dd7ff"),
  focused: row(14, 26, 1, 1, 1, 0, "flat", "#4ec5ff", 0.08, "#4ea9ee"),
  surprised: row(30, 24, -1, 1, 1, 0, "o", "#95ecff", 0.3, "#70d5ff"),
  worried: row(16, 22, 3, 1, 1, -1, "sad", "#a4b9ce", 0.1, "#7fa3c2"),
  proud: row(24, 25, -1, 1, 1, 0, "smile", "#56e7ff", 0.55, "#58d4ff"),
};

interface LampRow {
  core: string;
  mid: string;
  rim: string;
  halo: string;
  period: string;
  aura: number;
  mode: LampMode;
}

function lampRow(face: AvatarEmotion): LampRow {
  switch (face) {
    case "angry":
      return { core: "#ffe8f0", mid: "#fb7185", rim: "#e11d48", halo: "#fb7185", period: "0.65s", aura: 0.42, mode: "alert" };
    case "sad":
      return { core: "#ecfeff", mid: "#7dd3fc", rim: "#3b82f6", halo: "#93c5fd", period: "2.2s", aura: 0.18, mode: "sad" };
    case "sleepy":
      return { core: "#ecfeff", mid: "#67e8f9", rim: "#0891b2", halo: "#22d3ee", period: "2.9s", aura: 0.16, mode: "sleepy" };
    case "excited":
    case "playful":
      return { core: "#fff7cc", mid: "#facc15", rim: "#fb7185", halo: "#f59e0b", period: "0.48s", aura: 0.5, mode: "party" };
    case "speaking":
    case "listening":
      return { core: "#f0f9ff", mid: "#38bdf8", rim: "#0ea5e9", halo: "#22d3ee", period: "0.84s", aura: 0.38, mode: "talk" };
    case "thinking":
    case "focused":
      return { core: "#f0f9ff", mid: "#a78bfa", rim: "#6366f1", halo: "#818cf8", period: "1.6s", aura: 0.3, mode: "think" };
    default:
      return { core: "#fffde8", mid: "#fde047", rim: "#f59e0b", halo: "#fbbf24", period: "1.2s", aura: 0.34, mode: "idle" };
  }
}

interface BrowRow {
  y: number;
  length: number;
  thickness: number;
  left: number;
  right: number;
  opacity: number;
  colour: string | null; // null: the face's glow colour
}

function browRow(face: AvatarEmotion): BrowRow {
  switch (face) {
    case "angry":
      return { y: 80, length: 34, thickness: 4.8, left: 18, right: -18, opacity: 0.95, colour: "#ff9cad" };
    case "worried":
      return { y: 79, length: 31, thickness: 4, left: -14, right: 14, opacity: 0.84, colour: "#b8c7da" };
    case "sad":
    case "sleepy":
      return { y: 81, length: 30, thickness: 3.8, left: -9, right: 9, opacity: 0.76, colour: "#b8c2d8" };
    case "happy":
    case "playful":
    case "excited":
      return { y: 78, length: 28, thickness: 3.6, left: 8, right: -8, opacity: 0.82, colour: "#d5eeff" };
    case "focused":
      return { y: 79, length: 32, thickness: 4.2, left: 6, right: -6, opacity: 0.9, colour: "#cde6ff" };
    case "blink":
      return { y: 80, length: 30, thickness: 3.4, left: 0, right: 0, opacity: 0.54, colour: "#d8e9ff" };
    default:
      return { y: 79, length: 29, thickness: 3.7, left: 3, right: -3, opacity: 0.78, colour: null };
  }
}

interface EarRow {
  mode: EarMode;
  left: number;
  right: number;
  period: string;
  inner: number;
}

function earRow(face: AvatarEmotion): EarRow {
  switch (face) {
    case "excited":
    case "playful":
    case "happy":
      return { mode: "wiggle", left: -6, right: 6, period: "0.62s", inner: 1 };
    case "angry":
      return { mode: "alert", left: -10, right: 10, period: "0.55s", inner: 0.86 };
    case "thinking":
    case "focused":
    case "curious":
    case "confused":
      return { mode: "think", left: -4, right: 4, period: "1.24s", inner: 0.9 };
    case "sleepy":
    case "sad":
      return { mode: "droop", left: 4, right: -4, period: "1.9s", inner: 0.72 };
    case "speaking":
    case "listening":
      return { mode: "perk", left: -2, right: 2, period: "0.82s", inner: 0.94 };
    default:
      return { mode: "idle", left: 0, right: 0, period: "1.3s", inner: 0.88 };
  }
}

function glowBase(face: AvatarEmotion): number {
  switch (face) {
    case "angry":
      return 1.28;
    case "excited":
    case "playful":
      return 1.42;
    case "sleepy":
    case "sad":
      return 1.05;
    case "speaking":
      return 1.32;
    default:
      return 1.18;
  }
}

export type Family = "idle" | "happy" | "speaking" | "thinking" | "soft" | "alert" | "surprised";

export function familyOf(face: AvatarEmotion): Family {
  switch (face) {
    case "happy":
    case "playful":
    case "excited":
    case "proud":
      return "happy";
    case "speaking":
    case "listening":
      return "speaking";
    case "thinking":
    case "focused":
    case "curious":
    case "confused":
    case "calm":
      return "thinking";
    case "sad":
    case "sleepy":
    case "worried":
      return "soft";
    case "angry":
      return "alert";
    case "surprised":
      return "surprised";
    default:
      return "idle";
  }
}

export interface Modifiers {
  eyeYOffsetShift?: number;
  eyeHeightMul?: number;
  eyeWidthMul?: number;
  eyeShiftXAdd?: number;
  lampSpeedMul?: number;
  earSpeedMul?: number;
  earAngleOffset?: number;
  browAngleOffset?: number;
  blushMul?: number;
  glowBoost?: number;
}

export interface MotionVariant {
  motion: string | null;
  mouth?: Mouth;
  lamp?: LampMode;
  ear?: EarMode;
  mods: Modifiers;
}

const v = (motion: string | null, mouth: Mouth | undefined, lamp: LampMode | undefined, mods: Modifiers = {}, ear?: EarMode): MotionVariant => {
  const out: MotionVariant = { motion, mods };
  if (mouth) out.mouth = mouth;
  if (lamp) out.lamp = lamp;
  if (ear) out.ear = ear;
  return out;
};

const FAMILY_VARIANTS: Record<Family, MotionVariant[]> = {
  idle: [
    v(null, undefined, undefined),
    v("kesto-idle-tilt", undefined, undefined, { eyeYOffsetShift: -1, lampSpeedMul: 1.08, browAngleOffset: 2 }),
    v("kesto-idle-bounce", undefined, undefined, { eyeHeightMul: 1.04, lampSpeedMul: 0.92, earSpeedMul: 0.9, blushMul: 1.08 }),
    v("kesto-idle-zigzag", undefined, undefined, { eyeShiftXAdd: 1, lampSpeedMul: 0.88, earAngleOffset: 2, browAngleOffset: 3 }),
    v("kesto-idle-diagonal", undefined, undefined, { eyeShiftXAdd: -1, lampSpeedMul: 1.16, earAngleOffset: -2, browAngleOffset: -2 }),
  ],
  happy: [
    v("kesto-dance", "beam", "party", { lampSpeedMul: 0.86, earSpeedMul: 0.82, earAngleOffset: 3, glowBoost: 1.08 }),
    v("kesto-show", "grin", "party", { lampSpeedMul: 0.74, earSpeedMul: 0.72, earAngleOffset: 5, browAngleOffset: 3, glowBoost: 1.14 }),
    v("kesto-idle-bounce", "smile", "party", { eyeHeightMul: 1.08, lampSpeedMul: 0.78, earSpeedMul: 0.8, blushMul: 1.16 }),
    v("kesto-idle-orbit", "grin", "party", { eyeShiftXAdd: 1, lampSpeedMul: 0.68, browAngleOffset: 5, glowBoost: 1.12 }),
    v("kesto-spin", "beam", "party", { lampSpeedMul: 0.58, earSpeedMul: 0.66, glowBoost: 1.2 }),
  ],
  speaking: [
    v("kesto-sing", "open", "talk"),
    v("kesto-sing-lg", "open", "talk", { eyeHeightMul: 1.04, lampSpeedMul: 0.86, earSpeedMul: 0.9 }),
    v("kesto-show", "grin", "talk", { lampSpeedMul: 0.9, earAngleOffset: 2, browAngleOffset: 2 }),
    v("kesto-idle-bounce", "o", "talk", { lampSpeedMul: 1.1, earSpeedMul: 1.06 }),
    v("kesto-idle-tilt", "smile", "talk", { lampSpeedMul: 0.94, browAngleOffset: 2, glowBoost: 1.04 }),
  ],
  thinking: [
    v("kesto-idle-tilt", "flat", "think", { browAngleOffset: 1 }),
    v("kesto-idle-diagonal", "tiny", "think", { eyeShiftXAdd: -1, lampSpeedMul: 0.9, browAngleOffset: 2 }),
    v("kesto-idle-orbit", "o", "think", { eyeShiftXAdd: 2, earSpeedMul: 1.06, glowBoost: 1.04 }),
    v("kesto-idle-zigzag", "flat", "think", { eyeHeightMul: 0.96, earAngleOffset: 2, browAngleOffset: -1 }),
    v(null, "smile", "think", { lampSpeedMul: 1.22, browAngleOffset: -2, eyeYOffsetShift: 1 }),
  ],
  soft: [
    v("kesto-idle-tilt", "sad", "sad", { lampSpeedMul: 1.2, earSpeedMul: 1.2, earAngleOffset: 2 }),
    v("kesto-idle-diagonal", "flat", "sleepy", { lampSpeedMul: 1.35, eyeHeightMul: 0.9, eyeYOffsetShift: 2 }, "droop"),
    v(null, "sad", "sad", { lampSpeedMul: 1.16, eyeHeightMul: 0.92, browAngleOffset: -2 }),
    v("kesto-idle-orbit", "tiny", "sleepy", { lampSpeedMul: 1.44, earSpeedMul: 1.3, browAngleOffset: -1 }),
    v("kesto-idle-bounce", "flat", "sad", { lampSpeedMul: 1.28, eyeWidthMul: 0.96, blushMul: 0.78 }),
  ],
  alert: [
    v("kesto-show", "flat", "alert", { lampSpeedMul: 0.8, earAngleOffset: 3, browAngleOffset: 4 }, "alert"),
    v("kesto-idle-zigzag", "flat", "alert", { lampSpeedMul: 0.72, browAngleOffset: 6 }, "alert"),
    v("kesto-idle-bounce", "open", "alert", { lampSpeedMul: 0.66, earAngleOffset: 5, glowBoost: 1.1 }, "alert"),
    v("kesto-spin", "o", "alert", { lampSpeedMul: 0.62, browAngleOffset: 7, glowBoost: 1.16 }, "alert"),
    v("kesto-idle-tilt", "flat", "alert", { lampSpeedMul: 0.9, browAngleOffset: 5 }, "alert"),
  ],
  surprised: [
    v("kesto-show", "o", "alert", { lampSpeedMul: 0.72, earAngleOffset: 3, glowBoost: 1.08 }, "perk"),
    v("kesto-idle-bounce", "o", "talk", { lampSpeedMul: 0.84, eyeHeightMul: 1.1, browAngleOffset: 2 }),
    v("kesto-spin", "open", "party", { lampSpeedMul: 0.68, earAngleOffset: 4, glowBoost: 1.14 }, "alert"),
    v("kesto-idle-orbit", "grin", "talk", { lampSpeedMul: 0.9, eyeShiftXAdd: 1, blushMul: 1.18 }),
    v("kesto-idle-tilt", "smile", "think", { lampSpeedMul: 1.06, browAngleOffset: -2 }),
  ],
};

// Tier rows, per family column.
const SOFT_1 = v("kesto-tier-wave", "sad", undefined, { lampSpeedMul: 1.12, earSpeedMul: 1.12, glowBoost: 1.04 });
const ALERT_1 = v("kesto-tier-wave", undefined, undefined, { lampSpeedMul: 0.94, earSpeedMul: 0.92, glowBoost: 1.06 });
const SOFT_3 = v("kesto-tier-glide", undefined, undefined, { lampSpeedMul: 0.88, glowBoost: 1.1, eyeShiftXAdd: 1 });
const LOUD_3 = v("kesto-tier-glide", "grin", "party", { lampSpeedMul: 0.8, glowBoost: 1.12, earAngleOffset: 3 });
const SOFT_5 = v("kesto-tier-burst", undefined, undefined, { lampSpeedMul: 0.72, glowBoost: 1.14, blushMul: 1.1 });
const ALERT_5 = v("kesto-tier-burst", "flat", "alert", { lampSpeedMul: 0.66, browAngleOffset: 7, glowBoost: 1.16 });
const HAPPY_5 = v("kesto-tier-burst", undefined, "party", { lampSpeedMul: 0.72, glowBoost: 1.14, blushMul: 1.1 });
const SOFT_8 = v("kesto-tier-prism", "tiny", "sleepy", { lampSpeedMul: 1.2, glowBoost: 1.08, eyeHeightMul: 0.92 });
const ALERT_8 = v("kesto-tier-prism", undefined, "party", { lampSpeedMul: 0.6, glowBoost: 1.18, earAngleOffset: 4 });
const SPEAK_8 = v("kesto-tier-prism", "open", "party", { lampSpeedMul: 0.6, glowBoost: 1.18, earAngleOffset: 4 });
const SOFT_12 = v("kesto-tier-chaos", undefined, "sad", { lampSpeedMul: 0.56, glowBoost: 1.22, earAngleOffset: 5 });
const ALERT_12 = v("kesto-tier-chaos", undefined, "party", { lampSpeedMul: 0.56, glowBoost: 1.22, earAngleOffset: 5 });
const THINK_12 = v("kesto-tier-chaos", "o", "think", {
  lampSpeedMul: 0.68,
  eyeShiftXAdd: 2,
  glowBoost: 1.2,
  browAngleOffset: 3,
});

function tierRows(family: Family, tier: number): MotionVariant[] {
  const out: MotionVariant[] = [];
  if (tier >= 1) out.push(family === "soft" ? SOFT_1 : ALERT_1);
  if (tier >= 3) out.push(family === "speaking" || family === "happy" ? LOUD_3 : SOFT_3);
  if (tier >= 5) out.push(family === "alert" ? ALERT_5 : family === "happy" ? HAPPY_5 : SOFT_5);
  if (tier >= 8) out.push(family === "soft" ? SOFT_8 : family === "speaking" ? SPEAK_8 : ALERT_8);
  if (tier >= 12) out.push(family === "soft" ? SOFT_12 : family === "thinking" ? THINK_12 : ALERT_12);
  return out;
}

/** The family's five variants followed by the tier rows that apply. */
export function variantList(face: AvatarEmotion, tier: number): MotionVariant[] {
  const family = familyOf(face);
  return [...FAMILY_VARIANTS[family], ...tierRows(family, tier)];
}

/** A new variant index that always differs from the current one when n > 1. */
export function chooseVariantIndex(n: number, current: number, random: RandomSource): number {
  if (n <= 1) return 0;
  const r = Math.floor(random() * n);
  if (r !== current) return r;
  return (r + 1 + Math.floor(random() * (n - 1))) % n;
}

const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));

export interface BodyGeometry {
  shapeIndex: number;
  X: number;
  Y: number;
  W: number;
  H: number;
  R: number;
  rim: { x: number; y: number; w: number; h: number; r: number };
  screen: { x: number; y: number; w: number; h: number; r: number };
  earY: number;
  earLeftX: number;
  earRightX: number;
  eyeHalf: number;
  cheekOffset: number;
  cheekY: number;
  browBaseline: number;
  ring: { x: number; y: number; w: number; h: number; r: number } | null;
}

const SHAPES = [
  { w: 1, h: 1, r: 1, dy: 0 },
  { w: 1.06, h: 0.97, r: 1.06, dy: 0.6 },
  { w: 0.96, h: 1.05, r: 0.94, dy: -0.5 },
  { w: 1.03, h: 1.01, r: 1.13, dy: 0.2 },
  { w: 0.94, h: 0.95, r: 1.02, dy: 0.9 },
] as const;

export function bodyGeometry(variantKey: string | null, tier: number): BodyGeometry {
  const shapeIndex = fnv1a32(`${variantKey ?? "base"}::${tier}`) % 5;
  const shape = SHAPES[shapeIndex] as (typeof SHAPES)[number];
  const g = Math.min(1.2, tier * 0.08);
  const W = clamp(152 * (shape.w + g * 0.032), 138, 188);
  const H = clamp(168 * (shape.h + g * 0.028), 150, 198);
  const R = clamp(52 * (shape.r + g * 0.055), 42, 74);
  const X = 130 - W / 2;
  const Y = 28 + shape.dy - g * 0.8;
  const ix = clamp(W * 0.078, 9, 16);
  const iy = clamp(H * 0.083, 10, 18);
  const rim = { x: X + ix, y: Y + iy, w: W - 2 * ix, h: H - 2 * iy, r: clamp(R - 12, 30, 64) };
  const sx = clamp(rim.w * 0.06, 6, 10);
  const sy = clamp(rim.h * 0.058, 6, 10);
  const screen = { x: rim.x + sx, y: rim.y + sy, w: rim.w - 2 * sx, h: rim.h - 2 * sy, r: clamp(rim.r - 8, 24, 54) };
  return {
    shapeIndex,
    X,
    Y,
    W,
    H,
    R,
    rim,
    screen,
    earY: Y + H * 0.44,
    earLeftX: X - 4.2,
    earRightX: X + W + 4.2,
    eyeHalf: clamp(screen.w * 0.196, 19, 29),
    cheekOffset: clamp(screen.w * 0.27, 26, 34),
    cheekY: screen.y + screen.h * 0.72,
    browBaseline: clamp(screen.y + screen.h * 0.24, 74, 93),
    ring:
      tier > 0
        ? { x: X + 6, y: Y + 6, w: Math.max(96, W - 12), h: Math.max(112, H - 12), r: clamp(R - 6, 36, 68) }
        : null,
  };
}

export interface FaceParams {
  eyeHeight: number;
  eyeWidth: number;
  eyeYOffset: number;
  leftEyeScale: number;
  rightEyeScale: number;
  eyeShiftX: number;
  blushOpacity: number;
  mouth: Mouth;
  glow: string;
  iris: string;
  blushColour: string;
  brow: { y: number; length: number; thickness: number; left: number; right: number; opacity: number; colour: string };
  lamp: { mode: LampMode; core: string; mid: string; rim: string; halo: string; aura: number; period: string };
  ear: { mode: EarMode; left: number; right: number; period: string; inner: number };
  glowStrength: number;
  tierIntensity: number;
}

export function faceParams(
  face: AvatarEmotion,
  sleeping: boolean,
  variant: MotionVariant | undefined,
  evolution: EvolutionVisual | null,
): FaceParams {
  const base = FACE_TABLE[sleeping ? "sleepy" : face];
  const m = variant?.mods ?? {};
  const mul = (x: number | undefined) => x ?? 1;
  const add = (x: number | undefined) => x ?? 0;
  const glow = evolution ? mixHex(base.glow, evolution.glow, 0.48) : base.glow;
  const iris = evolution ? mixHex(base.iris, evolution.eyePrimary, 0.52) : base.iris;
  const browR = browRow(sleeping ? "sleepy" : face);
  const lampR = lampRow(face);
  const earR = earRow(sleeping ? "sleepy" : face);
  const motionBoost = evolution?.motionBoost ?? 1;
  const tier = evolution?.tier ?? 0;
  return {
    eyeHeight: clamp(Math.round(base.eyeHeight * mul(m.eyeHeightMul)), 6, 34),
    eyeWidth: clamp(Math.round(base.eyeWidth * mul(m.eyeWidthMul)), 18, 30),
    eyeYOffset: clamp(base.eyeYOffset + add(m.eyeYOffsetShift), -4, 8),
    leftEyeScale: clamp(base.leftEyeScale, 0.2, 1.42),
    rightEyeScale: clamp(base.rightEyeScale, 0.2, 1.42),
    eyeShiftX: clamp(base.eyeShiftX + add(m.eyeShiftXAdd), -6, 6),
    blushOpacity: clamp(base.blush * mul(m.blushMul), 0.04, 0.84),
    mouth: variant?.mouth ?? base.mouth,
    glow,
    iris,
    blushColour: evolution?.blush ?? "#ffbddb",
    brow: {
      y: browR.y,
      length: browR.length,
      thickness: browR.thickness,
      left: clamp(browR.left + add(m.browAngleOffset), -28, 28),
      right: clamp(browR.right - add(m.browAngleOffset), -28, 28),
      opacity: browR.opacity,
      colour: browR.colour ?? glow,
    },
    lamp: {
      mode: variant?.lamp ?? lampR.mode,
      core: evolution ? mixHex(lampR.core, evolution.lampCore, 0.6) : lampR.core,
      mid: evolution ? mixHex(lampR.mid, evolution.lampMid, 0.62) : lampR.mid,
      rim: evolution ? mixHex(lampR.rim, evolution.lampRim, 0.62) : lampR.rim,
      halo: evolution ? mixHex(lampR.halo, evolution.lampHalo, 0.66) : lampR.halo,
      aura: clamp(lampR.aura * (evolution?.auraOpacityBoost ?? 1), 0.12, 0.84),
      period: scaleDuration(lampR.period, motionBoost * mul(m.lampSpeedMul)),
    },
    ear: {
      mode: variant?.ear ?? earR.mode,
      left: clamp(earR.left - add(m.earAngleOffset), -16, 16),
      right: clamp(earR.right + add(m.earAngleOffset), -16, 16),
      period: scaleDuration(scaleDuration(earR.period, mul(m.earSpeedMul)), motionBoost),
      inner: earR.inner,
    },
    glowStrength: glowBase(sleeping ? "sleepy" : face) * (evolution?.glowBoost ?? 1) * mul(m.glowBoost),
    tierIntensity: clamp(1 + tier * 0.09, 1, 2.4),
  };
}

export function tierMotionClass(tier: number): string | null {
  if (tier >= 12) return "kesto-tier-motion-5";
  if (tier >= 8) return "kesto-tier-motion-4";
  if (tier >= 5) return "kesto-tier-motion-3";
  if (tier >= 3) return "kesto-tier-motion-2";
  if (tier >= 1) return "kesto-tier-motion-1";
  return null;
}

/** Shapes one pointer axis into -1..1 with a soft curve. */
export function shapeAxis(u: number): number {
  const c = clamp(u, -1, 1);
  return clamp(Math.sign(c) * Math.abs(c) ** 0.76 * 1.08, -1, 1);
}

export function lookTarget(
  px: number,
  py: number,
  box: { left: number; top: number; width: number; height: number },
): { x: number; y: number } {
  const cx = box.left + box.width / 2;
  const cy = box.top + box.height * 0.52;
  const rx = Math.max(16, box.width * 0.44);
  const ry = Math.max(16, box.height * 0.46);
  return { x: shapeAxis((px - cx) / rx), y: shapeAxis((py - cy) / ry) };
}

export interface EyeShape {
  a: number;
  b: number;
  px: number;
  py: number;
}

export function eyeShape(w: number, h: number, s: number, lx: number, ly: number): EyeShape {
  const vsize = Math.max(5, h * s * 1.52);
  const usize = Math.max(7, w * 1.45);
  const a = Math.max(4, usize * 0.47);
  const b = Math.max(3, vsize * 0.51);
  return { a, b, px: lx * Math.max(1.8, a * 0.24), py: ly * Math.max(1.4, b * 0.21) };
}
