// The companion's sounds: short interface beeps, a chirp per face, and a
// seeded tune for performances. The tune and, outside the desktop shell, the
// effects are synthesised with Web Audio when they play, in a context created
// at the first request (and again after a tune, see below); inside the shell
// the effects go to its sound server as tones. The factory is injectable so
// tests can record what gets scheduled.

import { clampVolume } from "../core/num";
import type { AvatarEmotion } from "./faces";
import type { PerformanceKind } from "./performanceKinds";
import { seededRandom } from "./random";

interface Tone {
  freq: number;
  ms: number;
  pauseMs: number;
  gain: number;
}

const t = (freq: number, ms: number, pauseMs: number, gain: number): Tone => ({ freq, ms, pauseMs, gain });

export const SOUND_TABLE = {
  tap: [t(740, 50, 0, 0.045), t(980, 50, 20, 0.038)],
  send: [t(620, 45, 0, 0.05), t(860, 60, 18, 0.04)],
  receive: [t(560, 50, 0, 0.04), t(760, 60, 20, 0.04), t(980, 70, 20, 0.035)],
  listen_start: [t(520, 60, 0, 0.045), t(700, 70, 18, 0.04)],
  listen_end: [t(760, 50, 0, 0.04), t(620, 55, 20, 0.035)],
  error: [t(320, 80, 0, 0.04), t(260, 90, 20, 0.035)],
  toggle_on: [t(860, 60, 0, 0.045)],
  toggle_off: [t(420, 60, 0, 0.035)],
  mood_shift: [t(500, 40, 0, 0.03), t(660, 50, 14, 0.028)],
  bubble_pop: [t(860, 30, 0, 0.028), t(1040, 30, 12, 0.022)],
  emotion_angry: [t(340, 80, 0, 0.042), t(300, 70, 16, 0.04), t(250, 90, 18, 0.038)],
  emotion_happy: [t(620, 45, 0, 0.038), t(780, 45, 14, 0.036), t(980, 60, 16, 0.034)],
  emotion_confused: [t(560, 40, 0, 0.034), t(470, 50, 14, 0.033), t(610, 55, 16, 0.032)],
  emotion_sleepy: [t(320, 100, 0, 0.03), t(270, 120, 24, 0.028)],
  emotion_excited: [t(760, 38, 0, 0.038), t(920, 40, 10, 0.036), t(1120, 42, 10, 0.032), t(1360, 35, 12, 0.028)],
  emotion_sad: [t(520, 65, 0, 0.032), t(430, 72, 16, 0.03), t(350, 84, 18, 0.028)],
  emotion_calm: [t(460, 60, 0, 0.03), t(540, 70, 16, 0.026)],
  emotion_curious: [t(640, 40, 0, 0.033), t(760, 42, 12, 0.032), t(700, 38, 14, 0.03)],
  emotion_playful: [t(680, 35, 0, 0.035), t(860, 38, 10, 0.033), t(740, 36, 12, 0.031), t(960, 40, 12, 0.029)],
  emotion_focused: [t(700, 30, 0, 0.03), t(700, 30, 22, 0.028)],
  emotion_surprised: [t(780, 34, 0, 0.035), t(1260, 50, 12, 0.033)],
  emotion_worried: [t(520, 42, 0, 0.032), t(470, 42, 10, 0.031), t(530, 46, 12, 0.03), t(450, 50, 14, 0.029)],
  emotion_proud: [t(560, 50, 0, 0.034), t(700, 52, 12, 0.033), t(900, 70, 16, 0.031)],
  emotion_bored: [t(440, 60, 0, 0.028), t(390, 70, 16, 0.026)],
} satisfies Record<string, Tone[]>;

export type SoundName = keyof typeof SOUND_TABLE;
export const SOUND_NAMES = Object.keys(SOUND_TABLE) as SoundName[];

const CHIRP_FACES = new Set<string>([
  "angry",
  "happy",
  "confused",
  "sleepy",
  "excited",
  "sad",
  "calm",
  "curious",
  "playful",
  "focused",
  "surprised",
  "worried",
  "proud",
  "bored",
]);

/** The chirp of a face, or null for faces that make no sound. */
export function emotionSoundName(face: AvatarEmotion | "bored"): SoundName | null {
  return CHIRP_FACES.has(face) ? (`emotion_${face}` as SoundName) : null;
}

/** Total length of a sound: every tone's length plus the pauses between them. */
export function soundLengthMs(name: SoundName): number {
  const tones = SOUND_TABLE[name];
  return tones.reduce((sum, tone, i) => sum + tone.ms + (i < tones.length - 1 ? tone.pauseMs : 0), 0);
}

// ---- the performance tune, as a plain list of tones ----

type MusicShape = "sine" | "square" | "triangle" | "sawtooth";

interface MusicTone {
  kind: "held" | "falling";
  part: "bass" | "melody" | "sparkle" | "vocal" | "harmony";
  /** Seconds after the tune's start. */
  at: number;
  freq: number;
  length: number;
  peak: number;
  shape: MusicShape;
  vibrato: number;
}

interface MusicRequest {
  kind: PerformanceKind | string;
  enabled: boolean;
  voiceProfile: string;
  volumeMultiplier?: number;
  variationIndex?: number;
}

const SCALES = [
  [523.25, 587.33, 659.25, 698.46, 783.99, 880, 987.77],
  [493.88, 554.37, 659.25, 739.99, 830.61, 987.77, 1108.73],
  [587.33, 659.25, 739.99, 783.99, 880, 987.77, 1174.66],
];
const VOCAL_SCALES = [
  [523.25, 587.33, 659.25, 698.46, 783.99, 880],
  [493.88, 523.25, 587.33, 659.25, 739.99, 830.61],
  [587.33, 659.25, 739.99, 783.99, 880, 987.77],
];
const BASS_SPIN = [92, 98, 110, 116, 123];
const BASS = [87, 92, 98, 104, 110, 116, 123];
const KIND_CODE: Record<string, number> = { dance: 103, sing: 307, sing_dance: 509, spin: 701, trick_show: 907 };
const VOICE_CODE: Record<string, number> = { robot_f1: 131, robot_f2: 173, robot_m1: 197, robot_m2: 223 };
const BASE_LENGTH: Record<string, number> = { dance: 14200, sing: 15400, spin: 17000, trick_show: 20500, sing_dance: 18200 };

interface VoiceStyle {
  shape: MusicShape;
  pitch: number;
  gain: number;
  vibrato: number;
}

function voiceStyle(profile: string): VoiceStyle {
  const shape: MusicShape =
    profile === "robot_m1" ? "square" : profile === "robot_f1" || profile === "robot_m2" ? "triangle" : "sine";
  const pitch = { robot_f1: 1.07, robot_f2: 1.03, robot_x1: 1.01, robot_m1: 0.94 }[profile] ?? 0.97;
  const gain = { robot_f1: 0.041, robot_f2: 0.037, robot_m1: 0.032, robot_m2: 0.036 }[profile] ?? 0.034;
  const vibrato = profile === "robot_f2" ? 0.012 : profile === "robot_f1" || profile === "robot_m2" ? 0.01 : 0.006;
  return { shape, pitch, gain, vibrato };
}

export function musicBaseLength(kind: string): number {
  return BASE_LENGTH[kind] ?? 18200;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/**
 * The tune of one performance: deterministic in the kind, the voice profile
 * and the variation index. `o` is the clamped volume multiplier.
 */
export function composeMusic(
  kind: string,
  voiceProfile: string,
  variationIndex: number,
  o: number,
): { tones: MusicTone[]; durationMs: number } {
  const vi = Number.isFinite(variationIndex) ? Math.max(0, Math.floor(variationIndex)) : 0;
  const seed = (vi + (KIND_CODE[kind] ?? 907) * 1009 + (VOICE_CODE[voiceProfile] ?? 257) * 1193) % 4294967296;
  const draw = seededRandom(seed);
  const pick = (n: number) => (n <= 1 ? 0 : Math.floor(draw() * n));
  const range = (a: number, b: number) => (b > a ? a + draw() * (b - a) : a);
  const tones: MusicTone[] = [];
  let duration = musicBaseLength(kind);
  const spinLike = kind === "spin" || kind === "trick_show";

  if (kind === "dance" || kind === "sing_dance" || kind === "spin" || kind === "trick_show") {
    const scale = SCALES[pick(3)] as number[];
    const factor = kind === "spin" ? 1.22 : kind === "trick_show" ? 1.12 : 1;
    const count = (kind === "spin" ? 20 : kind === "trick_show" ? 22 : 16) + pick(5);
    let degree = pick(7);
    const melody: number[] = [];
    for (let k = 0; k < count; k++) {
      let step = pick(5) - 2;
      if (draw() < 0.12) step += draw() < 0.5 ? -2 : 2;
      degree = clamp(degree + step, 0, 6);
      melody.push((scale[degree] as number) * factor * (0.96 + draw() * 0.11));
    }
    const bassNotes = kind === "spin" ? BASS_SPIN : BASS;
    const bass: number[] = [];
    for (let k = 0; k < count; k++) {
      if (k % 2 === 1 && draw() > 0.28) bass.push(0);
      else bass.push(bassNotes[pick(bassNotes.length)] as number);
    }
    const baseStep = kind === "spin" ? 0.24 : kind === "trick_show" ? 0.27 : 0.31;
    const step = range(baseStep, baseStep + 0.09);
    const loops = spinLike ? 3 + pick(2) : 2 + pick(2);
    const loopLength = count * step + 0.2;
    for (let j = 0; j < loops; j++) {
      for (let k = 0; k < count; k++) {
        const at = j * loopLength + k * step;
        const b = bass[k] as number;
        if (b !== 0) {
          const peak = (kind === "trick_show" ? 0.078 : 0.07) * (0.94 + draw() * 0.16) * o;
          const freq = b * (0.95 + draw() * 0.11);
          const length = range(0.11, 0.16);
          tones.push({ kind: "falling", part: "bass", at, freq, length, peak, shape: "sawtooth", vibrato: 0 });
        }
        const note = melody[k] as number;
        const length = range(0.18, 0.26);
        const peak = 0.03 * (0.9 + draw() * 0.24) * o;
        const shape: MusicShape = draw() < 0.58 ? "triangle" : "square";
        const vibrato = range(0.001, 0.004);
        tones.push({ kind: "held", part: "melody", at, freq: note, length, peak, shape, vibrato });
        if (spinLike && k % 2 === 1) {
          const delay = range(0.03, 0.06);
          const freq = note * range(1.18, 1.34);
          const len = range(0.09, 0.14);
          const pk = 0.017 * (0.9 + draw() * 0.22) * o;
          tones.push({ kind: "held", part: "sparkle", at: at + delay, freq, length: len, peak: pk, shape: "square", vibrato: 0 });
        }
      }
    }
    duration = Math.max(duration, Math.round((loops * loopLength + 0.32) * 1000));
  }

  if (kind === "sing" || kind === "sing_dance" || kind === "trick_show") {
    const voice = voiceStyle(voiceProfile);
    const scale = VOCAL_SCALES[pick(3)] as number[];
    const count = (kind === "trick_show" ? 20 : kind === "sing_dance" ? 18 : 16) + pick(6);
    let degree = pick(6);
    const line: number[] = [];
    for (let k = 0; k < count; k++) {
      let jump = 0;
      if (draw() < 0.18) jump = draw() < 0.5 ? -2 : 2;
      degree = clamp(degree + pick(3) - 1 + jump, 0, 5);
      let note = (scale[degree] as number) * voice.pitch;
      if (draw() < 0.14) note *= 1.122;
      note *= 0.97 + draw() * 0.08;
      line.push(note);
    }
    const step = range(0.24, 0.34);
    const noteLength = range(0.18, 0.25);
    const start = kind === "sing_dance" || kind === "trick_show" ? 0.24 : 0;
    const loops = kind === "trick_show" ? 3 + pick(2) : 2 + pick(2);
    const loopLength = count * step + 0.18;
    for (let j = 0; j < loops; j++) {
      for (let k = 0; k < count; k++) {
        const at = start + j * loopLength + k * step;
        const note = line[k] as number;
        const gain = voice.gain * (0.9 + draw() * 0.22);
        const vibrato = voice.vibrato * (0.85 + draw() * 0.4);
        const length = noteLength * (0.92 + draw() * 0.14);
        tones.push({ kind: "held", part: "vocal", at, freq: note, length, peak: gain * o, shape: voice.shape, vibrato });
        if (k % 4 === 0) {
          const freq = note * (0.48 + draw() * 0.08);
          const peak = voice.gain * (0.46 + draw() * 0.12) * o;
          tones.push({ kind: "held", part: "harmony", at, freq, length: noteLength * 0.95, peak, shape: "sine", vibrato: 0 });
        }
      }
    }
    const tail = kind === "sing_dance" || kind === "trick_show" ? 0.8 : 0.38;
    duration = Math.max(duration, Math.round((loops * loopLength + tail) * 1000));
  }

  return { tones, durationMs: duration };
}

// ---- the audio engine ----

/** What the engine needs of an audio context; real and offline contexts fit. */
export type SoundContext = Pick<
  BaseAudioContext,
  "currentTime" | "destination" | "createOscillator" | "createGain" | "state"
> & { resume?: () => Promise<void>; suspend?: (...when: never[]) => Promise<void>; close?: () => Promise<void> };

type AudioContextFactory = () => SoundContext | null;

/** Timers of the engine, injected so tests run on a fake clock. */
export interface SoundTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
}

/**
 * Plays an effect outside the page's audio context: the desktop shell renders
 * the tones and plays them through the sound server. A rejection means it
 * cannot, and the engine plays that sound and every later one itself; only
 * the shell's "too many sounds" refusal drops the one sound (the sound server
 * is there, with enough playing already).
 */
export const EFFECTS_BUSY = "too many sounds are playing at once";

export interface EffectsOutput {
  play(name: SoundName, tones: readonly Tone[], volume: number): Promise<void>;
}

interface SoundEngineOptions {
  timers?: SoundTimers;
  /** Where the effects play; without one they play in the page's context. */
  effects?: EffectsOutput;
  /** How long the context stays running after its last tone ends, in ms. */
  quietSuspendMs?: number;
}

/**
 * A running context pulls silence through the audio device all the time; past
 * this it is suspended. Kept short: the companion chirps on its own every few
 * seconds at rest, and each second the context runs idle costs more than the
 * chirp itself (a resume costs little, and a tone scheduled meanwhile waits
 * for it rather than being cut).
 */
export const QUIET_SUSPEND_MS = 250;

function browserAudioContextFactory(): SoundContext | null {
  if (typeof window === "undefined") return null;
  const w = window as unknown as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Ctor = w.AudioContext ?? w.webkitAudioContext;
  if (!Ctor) return null;
  try {
    return new Ctor();
  } catch {
    return null;
  }
}

/** Schedules one effect tone: a sine with a quick exponential swell and fade. */
function scheduleEffectTone(ctx: SoundContext, at: number, freq: number, lengthS: number, peak: number): void {
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = "sine";
  osc.frequency.setValueAtTime(freq, at);
  gain.gain.setValueAtTime(0.0001, at);
  gain.gain.exponentialRampToValueAtTime(Math.max(0.0001, peak), at + 0.01);
  gain.gain.exponentialRampToValueAtTime(0.0001, at + lengthS);
  osc.connect(gain);
  gain.connect(ctx.destination);
  releaseWhenEnded(osc, [osc, gain]);
  osc.start(at);
  osc.stop(at + lengthS + 0.02);
}

/**
 * Disconnects a tone's nodes once its oscillator has ended: a node left
 * connected to the destination is kept by the context for as long as the
 * context lives, and the effects' context lives as long as the page (WebKit
 * keeps even disconnected nodes, which is why a tune's context is closed).
 */
function releaseWhenEnded(osc: OscillatorNode, nodes: readonly AudioNode[]): void {
  if (typeof osc.addEventListener !== "function") return;
  osc.addEventListener(
    "ended",
    () => {
      for (const node of nodes) {
        try {
          node.disconnect();
        } catch {
          // never connected, or already let go
        }
      }
    },
    { once: true },
  );
}

/** Schedules every tone of a sound from `start`; returns the end time. */
export function scheduleSound(ctx: SoundContext, name: SoundName, start: number, volume: number): number {
  let at = start;
  for (const tone of SOUND_TABLE[name]) {
    scheduleEffectTone(ctx, at, tone.freq, tone.ms / 1000, tone.gain * volume);
    at += (tone.ms + tone.pauseMs) / 1000;
  }
  return at;
}

/** Schedules one music tone; returns a function that silences it. */
export function scheduleMusicTone(ctx: SoundContext, t0: number, tone: MusicTone): () => void {
  const at = t0 + tone.at;
  const d = tone.length;
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = tone.shape;
  const stops: OscillatorNode[] = [osc];
  const released: AudioNode[] = [osc, gain];
  if (tone.kind === "falling") {
    osc.frequency.setValueAtTime(tone.freq, at);
    osc.frequency.exponentialRampToValueAtTime(Math.max(36, tone.freq * 0.45), at + d);
    gain.gain.setValueAtTime(0.0001, at);
    gain.gain.exponentialRampToValueAtTime(Math.max(0.0001, tone.peak), at + 0.006);
    gain.gain.exponentialRampToValueAtTime(0.0001, at + d);
    osc.start(at);
    osc.stop(at + d + 0.02);
  } else {
    osc.frequency.setValueAtTime(tone.freq, at);
    if (tone.vibrato > 0) {
      const lfo = ctx.createOscillator();
      const depth = ctx.createGain();
      lfo.type = "sine";
      lfo.frequency.setValueAtTime(5.5, at);
      depth.gain.setValueAtTime(Math.max(1.5, tone.freq * tone.vibrato), at);
      lfo.connect(depth);
      depth.connect(osc.frequency);
      lfo.start(at);
      lfo.stop(at + d + 0.04);
      stops.push(lfo);
      released.push(lfo, depth);
    }
    const peak = Math.max(0.0001, tone.peak);
    gain.gain.setValueAtTime(0.0001, at);
    gain.gain.exponentialRampToValueAtTime(peak, at + 0.02);
    gain.gain.exponentialRampToValueAtTime(Math.max(0.0002, peak * 0.72), at + 0.65 * d);
    gain.gain.exponentialRampToValueAtTime(0.0001, at + d);
    osc.start(at);
    osc.stop(at + d + 0.03);
  }
  osc.connect(gain);
  gain.connect(ctx.destination);
  releaseWhenEnded(osc, released);
  return () => {
    for (const node of stops) {
      try {
        node.stop();
      } catch {
        // already stopped
      }
    }
  };
}

interface SoundEngine {
  playSound(name: SoundName, enabled: boolean, volume?: number): void;
  playEmotionSound(face: AvatarEmotion | "bored", enabled: boolean, volume?: number): void;
  startPerformanceMusic(req: MusicRequest): { started: boolean; durationMs: number };
  stopPerformanceMusic(): void;
  /** Resumes the context on the first pointer or key press; returns a detach function. */
  resumeOnFirstGesture(target?: Pick<EventTarget, "addEventListener" | "removeEventListener">): () => void;
}

export function createSoundEngine(factory: AudioContextFactory = browserAudioContextFactory, options: SoundEngineOptions = {}): SoundEngine {
  const timers: SoundTimers = options.timers ?? {
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof globalThis.setTimeout>),
  };
  const quietMs = options.quietSuspendMs ?? QUIET_SUSPEND_MS;
  let effects = options.effects ?? null;
  let ctx: SoundContext | null | undefined;
  let stopList: Array<() => void> = [];
  // Context time at which the last scheduled tone has ended.
  let busyUntil = 0;
  let quietTimer: unknown = null;
  // Whether the context has played a tune since it was made.
  let tuned = false;
  const context = (): SoundContext | null => {
    if (ctx === undefined) ctx = factory();
    return ctx;
  };
  // A suspend on its way leaves the state "running" until it lands; a sound
  // that comes meanwhile must still resume the context, or it stays silent
  // until the next sound (the context runs its control calls in order).
  let suspending = false;
  const resume = (c: SoundContext) => {
    if ((c.state === "suspended" || suspending) && c.resume) c.resume().catch(() => undefined);
  };
  // Between sounds the context is suspended, so an idle companion does not
  // keep the audio device's stream (and its threads) busy with silence. After
  // a tune it is closed instead and the next sound makes a new one: WebKit
  // keeps every node a context ever played, ended and disconnected or not,
  // until the context is closed, and a tune of a few hundred tones left about
  // 3 MiB in the web process each time, a show or two every few minutes all day.
  const suspendWhenQuiet = (c: SoundContext) => {
    if (!c.suspend) return;
    if (quietTimer !== null) timers.clearTimeout(quietTimer);
    const wait = Math.max(0, (busyUntil - c.currentTime) * 1000) + quietMs;
    quietTimer = timers.setTimeout(() => {
      quietTimer = null;
      if (c.currentTime < busyUntil) {
        suspendWhenQuiet(c);
        return;
      }
      if (tuned && c.close && ctx === c) {
        // The next context keeps time from its own start.
        ctx = undefined;
        tuned = false;
        suspending = false;
        busyUntil = 0;
        c.close().catch(() => undefined);
        return;
      }
      if (c.state !== "running" || !c.suspend) return;
      suspending = true;
      const landed = () => {
        suspending = false;
      };
      c.suspend().then(landed, landed);
    }, wait);
  };
  const busy = (c: SoundContext, end: number) => {
    busyUntil = Math.max(busyUntil, end);
    resume(c);
    suspendWhenQuiet(c);
  };

  const playHere = (name: SoundName, v: number) => {
    const c = context();
    if (c) busy(c, scheduleSound(c, name, c.currentTime + 0.005, v));
  };

  const engine: SoundEngine = {
    playSound(name, enabled, volume = 1) {
      if (!enabled) return;
      const tones = SOUND_TABLE[name];
      if (!tones) return;
      const v = clampVolume(volume);
      if (v === 0) return;
      // A chirp through the page's context wakes the web engine's whole audio
      // stream; the shell's sound server plays a kept sample for a message.
      const out = effects;
      if (!out) return playHere(name, v);
      out.play(name, tones, v).catch((error: unknown) => {
        if (error instanceof Error && error.message === EFFECTS_BUSY) return;
        if (effects === out) effects = null;
        playHere(name, v);
      });
    },
    playEmotionSound(face, enabled, volume = 1) {
      const name = emotionSoundName(face);
      if (name) engine.playSound(name, enabled, volume);
    },
    startPerformanceMusic(req) {
      const base = musicBaseLength(req.kind);
      if (!req.enabled) return { started: false, durationMs: base };
      const c = context();
      if (!c) return { started: false, durationMs: base };
      resume(c);
      engine.stopPerformanceMusic();
      const o = clampVolume(req.volumeMultiplier ?? 1);
      if (o === 0) return { started: false, durationMs: base };
      const t0 = c.currentTime + 0.03;
      const music = composeMusic(req.kind, req.voiceProfile, req.variationIndex ?? 0, o);
      stopList = music.tones.map((tone) => scheduleMusicTone(c, t0, tone));
      tuned = true;
      busy(c, t0 + music.durationMs / 1000);
      return { started: true, durationMs: music.durationMs };
    },
    stopPerformanceMusic() {
      const list = stopList;
      stopList = [];
      for (const stop of list) stop();
      // The silenced tune no longer keeps the context awake.
      if (list.length > 0 && ctx) {
        busyUntil = ctx.currentTime;
        suspendWhenQuiet(ctx);
      }
    },
    resumeOnFirstGesture(target = typeof window !== "undefined" ? window : undefined as never) {
      if (!target) return () => {};
      const events = ["pointerdown", "keydown"] as const;
      let done = false;
      const onGesture = () => {
        if (done) return;
        done = true;
        detach();
        const c = context();
        if (c) {
          resume(c);
          suspendWhenQuiet(c);
        }
      };
      const detach = () => {
        for (const e of events) target.removeEventListener(e, onGesture, true);
      };
      for (const e of events) target.addEventListener(e, onGesture, true);
      return detach;
    },
  };
  return engine;
}
