// Performances: the plan of faces and timing, the choice of kind after a play,
// the start, finish and play lines, and one controller that runs a
// performance on injected timers so a late tick never touches a newer show.

import type { EvolutionPerformance } from "./evolution";
import type { AvatarEmotion } from "./faces";
import { BOND_SENTENCE, FRIEND_NAME, PLAY_CLOSERS, PLAY_MIDDLE_PIECES, START_LINES, FINISH_LINES, type LinePair } from "./performanceLines";
import {
  FACE_POOLS,
  NOMINAL_LENGTH_MS,
  PERFORMANCE_KINDS,
  PERFORMANCE_STATUS,
  STEP_TABLE,
  type PerformanceKind,
} from "./performanceKinds";
import { fnv1a32, type RandomSource } from "./random";
import { clampVolume } from "../core/num";

interface PerformancePlan {
  sequence: AvatarEmotion[];
  stepMs: number;
  fingerprint: string;
  audioSeed: number;
}

type PerformanceFactors = Partial<
  Pick<EvolutionPerformance, "speedMultiplier" | "activityIntensity" | "actionVarietyBoost" | "sequenceBonus" | "seedBias">
>;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const randInt = (random: RandomSource, n: number) => Math.floor(random() * n);

const FIXED_SEQUENCES: Record<PerformanceKind, AvatarEmotion[]> = {
  sing: ["speaking", "happy", "excited", "playful", "speaking"],
  dance: ["playful", "excited", "happy", "curious", "proud"],
  spin: ["excited", "surprised", "playful", "excited", "happy"],
  sing_dance: ["speaking", "excited", "playful", "happy", "speaking"],
  trick_show: ["speaking", "excited", "playful", "happy", "speaking"],
};

export function planPerformance(
  kind: PerformanceKind,
  remembered: readonly string[],
  factors: PerformanceFactors | null | undefined,
  random: RandomSource,
): PerformancePlan {
  const row = STEP_TABLE[kind];
  const pool = FACE_POOLS[kind];
  const f = factors ?? {};
  const speed = clamp(num(f.speedMultiplier, 1), 0.75, 1.8);
  const intensity = clamp(num(f.activityIntensity, 1), 1, 3.6);
  const variety = clamp(num(f.actionVarietyBoost, 0), 0, 4);
  const bonus = clamp(Math.floor(num(f.sequenceBonus, 0)), 0, 22);
  const bias = Math.floor(num(f.seedBias, 0));
  const fastest = Math.max(120, Math.round(row.minStepMs / (speed * (0.94 + intensity * 0.06))));
  const slowest = Math.max(fastest + 8, Math.round(row.maxStepMs / speed));
  const seen = new Set(remembered);
  const firstNonSpeaking = pool.find((face) => face !== "speaking") as AvatarEmotion;
  const startsSpeaking = kind === "sing" || kind === "sing_dance" || kind === "trick_show";

  for (let attempt = 0; attempt < 42; attempt++) {
    const step = fastest + randInt(random, Math.max(1, slowest - fastest + 1));
    const n =
      row.minLength +
      randInt(random, row.maxLength - row.minLength + 1) +
      (bonus > 0 ? randInt(random, bonus + 1) : 0) +
      randInt(random, Math.max(1, Math.round(variety)));
    const sequence: AvatarEmotion[] = [startsSpeaking ? "speaking" : (pool[randInt(random, pool.length)] as AvatarEmotion)];
    // A degenerate random source must not hang the page: give up on the attempt.
    for (let draws = 0; sequence.length < n && draws < 4000; draws++) {
      let face = pool[randInt(random, pool.length)] as AvatarEmotion;
      if (face === "speaking" && !(random() < row.speakingChance)) face = firstNonSpeaking;
      if (face !== sequence[sequence.length - 1]) sequence.push(face);
    }
    if (sequence.length < n) continue;
    if ((kind === "sing" || kind === "sing_dance") && sequence[sequence.length - 1] !== "speaking") sequence.push("speaking");
    const fingerprint = `${kind}|${step}|${n}|${sequence.join("-")}`;
    if (!seen.has(fingerprint)) {
      return { sequence, stepMs: step, fingerprint, audioSeed: fnv1a32(`${fingerprint}|${bias}`) };
    }
  }
  const sequence = [...FIXED_SEQUENCES[kind]];
  const stepMs = row.minStepMs + Math.round((row.maxStepMs - row.minStepMs) / 2);
  const fingerprint = `${kind}|${stepMs}|${sequence.join("-")}`;
  return { sequence, stepMs, fingerprint, audioSeed: fnv1a32(`${fingerprint}|${bias}`) };
}

/** Length of a performance: the nominal length stretched, capped, but never shorter than its tune. */
export function performanceLengthMs(kind: PerformanceKind, durationMultiplier: number | undefined, musicMs: number): number {
  const stretched = Math.round(NOMINAL_LENGTH_MS[kind] * num(durationMultiplier, 1));
  return Math.max(Math.min(58000, stretched), musicMs);
}

interface PlayChoiceFactors {
  tier?: number;
  flamboyance?: number;
  activityIntensity?: number;
  actionVarietyBoost?: number;
}

/** Remembers the play choices so a play rarely repeats a recent kind. */
export function createPlayChooser(random: RandomSource) {
  let last: PerformanceKind | null = null;
  const history: PerformanceKind[] = [];
  return {
    choose(factors: PlayChoiceFactors, running: PerformanceKind | null): PerformanceKind {
      const t = Math.max(0, Math.floor(num(factors.tier, 0)));
      const fl = num(factors.flamboyance, 0);
      const a = clamp(num(factors.activityIntensity, 1), 1, 3.6);
      const v = clamp(num(factors.actionVarietyBoost, 0), 0, 4.2);
      const weights: Record<PerformanceKind, number> = {
        dance: 6 + Math.round(v * 0.9),
        sing: 5 + Math.round(v * 0.8),
        sing_dance: 9 + Math.round(fl * 3) + Math.round(v * 1.2),
        spin: t >= 1 ? 8 + Math.round(fl * 5) + Math.round(a * 1.6) : 3,
        trick_show: t >= 1 ? 7 + Math.round(fl * 6) + Math.round(a * 1.8) : 2,
      };
      const recentCount = Math.min(8, 4 + Math.floor(t / 3) + Math.round(v * 0.35));
      const excluded = new Set<PerformanceKind>(history.slice(-recentCount));
      if (last) excluded.add(last);
      if (running) excluded.add(running);
      const all: PerformanceKind[] = [];
      for (const kind of PERFORMANCE_KINDS) for (let i = 0; i < Math.max(1, weights[kind]); i++) all.push(kind);
      let list = all.filter((kind) => !excluded.has(kind));
      if (list.length === 0) list = all.filter((kind) => kind !== last);
      if (list.length === 0) list = all;
      const pick = list[randInt(random, list.length)] as PerformanceKind;
      last = pick;
      history.push(pick);
      if (history.length > 12) history.splice(0, history.length - 12);
      return pick;
    },
  };
}

const pickLanguage = (pair: LinePair, language: string) => (language === "en" ? pair.en : pair.id);
const nameOr = (name: string | null | undefined, fallback: string) => (name ?? "").trim() || fallback;

export function performanceLine(
  language: string,
  phase: "start" | "finish",
  kind: PerformanceKind,
  companionName: string | null | undefined,
  seed: number,
  random: RandomSource,
): string {
  const lines = (phase === "start" ? START_LINES : FINISH_LINES)[kind];
  const index = Math.abs(Math.floor(num(seed, 0)) + randInt(random, 997)) % lines.length;
  return pickLanguage(lines[index] as LinePair, language).split("{name}").join(nameOr(companionName, "Tavizo"));
}

const PLAY_EMOTIONS: Record<PerformanceKind, AvatarEmotion[]> = {
  spin: ["excited", "surprised", "playful", "happy"],
  trick_show: ["excited", "proud", "playful", "surprised"],
  sing: ["happy", "playful", "speaking", "excited"],
  sing_dance: ["excited", "playful", "happy", "proud"],
  dance: ["playful", "happy", "excited", "curious"],
};

interface PlayLineRequest {
  language: string;
  kind: PerformanceKind;
  companionName?: string | null;
  userName?: string | null;
  bondLevel?: number;
  seed: number;
  recentLines?: readonly string[];
}

export function buildPlayLine(req: PlayLineRequest): { line: string; emotion: AvatarEmotion } {
  const name = nameOr(req.companionName, "Tavizo");
  const user = nameOr(req.userName, pickLanguage(FRIEND_NAME, req.language));
  const bond = clamp(Math.round(num(req.bondLevel, 0)), 0, 100);
  const seed = Math.floor(num(req.seed, 0));
  const recent = new Set((req.recentLines ?? []).map((l) => l.trim().toLowerCase()));
  const choose = (list: readonly string[], offset: number) => {
    const fresh = list.filter((entry) => !recent.has(entry.trim().toLowerCase()));
    const from = fresh.length > 0 ? fresh : list;
    return from[Math.abs(seed + offset) % from.length] as string;
  };
  const text = (pairs: readonly LinePair[]) => pairs.map((p) => pickLanguage(p, req.language));
  const start = choose(
    text(START_LINES[req.kind]).map((l) => l.split("{name}").join(name)),
    11,
  );
  const middle = choose(text(PLAY_MIDDLE_PIECES[req.kind]), 29);
  const closer = choose(text(PLAY_CLOSERS), 47);
  const bondSentence = pickLanguage(BOND_SENTENCE, req.language).split("{bond}").join(String(bond)).split("{user}").join(user);
  const line = [start, middle, bondSentence, closer].join(" ").trim();
  const emotions = PLAY_EMOTIONS[req.kind];
  return { line, emotion: emotions[Math.abs(seed + 73) % emotions.length] as AvatarEmotion };
}

// ---- running a performance ----

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface PerformanceContext {
  language: string;
  companionName: string | null;
  muted: boolean;
  voiceProfile: string;
  outputVolume: number;
  performance: Partial<EvolutionPerformance> | null;
}

interface PerformanceDeps {
  timers: Timers;
  now: () => number;
  random: RandomSource;
  context: () => PerformanceContext;
  setEmotion: (face: AvatarEmotion) => void;
  setStatus: (status: string) => void;
  clearStatus: () => void;
  showBubble: (text: string, ms: number) => void;
  startMusic: (req: {
    kind: PerformanceKind;
    enabled: boolean;
    voiceProfile: string;
    volumeMultiplier: number;
    variationIndex: number;
  }) => { started: boolean; durationMs: number };
  stopMusic: () => void;
  /** Told when the running kind changes (null when it stops). */
  onRunningChange?: (kind: PerformanceKind | null) => void;
  /** Before a start: stop an idle motion, cancel a pending speaking face. */
  beforeStart?: () => void;
  /** On every stop: cancel the play performance's combo timer. */
  onStop?: () => void;
}

export function createPerformanceController(deps: PerformanceDeps) {
  const fingerprints = new Map<PerformanceKind, string[]>();
  let running: PerformanceKind | null = null;
  let stepTimer: unknown = null;
  let endTimer: unknown = null;
  let generation = 0;

  function stop(face?: AvatarEmotion): void {
    deps.onStop?.();
    if (stepTimer !== null) deps.timers.clearInterval(stepTimer);
    if (endTimer !== null) deps.timers.clearTimeout(endTimer);
    stepTimer = null;
    endTimer = null;
    generation++;
    const was = running;
    running = null;
    deps.stopMusic();
    // Only a show's own chip goes: a stop with nothing running (every spoken
    // line stops first) must not clear a chip another flow set.
    if (was !== null) {
      deps.clearStatus();
      deps.onRunningChange?.(null);
    }
    if (face) deps.setEmotion(face);
  }

  function start(kind: PerformanceKind): PerformancePlan {
    stop();
    deps.beforeStart?.();
    const ctx = deps.context();
    running = kind;
    const mine = ++generation;
    deps.onRunningChange?.(kind);
    const memory = fingerprints.get(kind) ?? [];
    const plan = planPerformance(kind, memory, ctx.performance, deps.random);
    memory.push(plan.fingerprint);
    if (memory.length > 18) memory.splice(0, memory.length - 18);
    fingerprints.set(kind, memory);
    deps.setStatus(PERFORMANCE_STATUS[kind]);

    let index = 0;
    deps.setEmotion(plan.sequence[0] as AvatarEmotion);
    stepTimer = deps.timers.setInterval(() => {
      if (running === null || generation !== mine) return;
      index = (index + 1) % plan.sequence.length;
      deps.setEmotion(plan.sequence[index] as AvatarEmotion);
    }, plan.stepMs);

    const seedBias = num(ctx.performance?.seedBias, 0);
    const music = deps.startMusic({
      kind,
      enabled: !ctx.muted,
      voiceProfile: ctx.voiceProfile,
      volumeMultiplier: clampVolume(ctx.outputVolume),
      variationIndex: plan.audioSeed + seedBias,
    });
    const length = performanceLengthMs(kind, ctx.performance?.durationMultiplier, music.durationMs);
    endTimer = deps.timers.setTimeout(() => {
      if (generation !== mine) return;
      stop("happy");
      const now = deps.context();
      const line = performanceLine(now.language, "finish", kind, now.companionName, plan.audioSeed + deps.now(), deps.random);
      deps.showBubble(line, 5200);
    }, length);
    return plan;
  }

  return {
    start,
    stop,
    running: () => running,
    isRunning: () => running !== null,
  };
}
