// The companion's robot voice: ring modulation, band-limited distortion, a
// short metallic echo, a wobble of colour and level and a compressor, laid
// over the dry line. The parameters are plain data (tested as a table); the
// graph is built on any context with the Web Audio node factories.
import { clampSpeechRate } from "../host/bridge";
import type { EvolutionVoice } from "../presentation/evolution";
import type { AudioContextLike, AudioElementLike, AudioNodeLike } from "./platform";
import { SPEECH_RATE_RANGE } from "../core/backendValues";


const RATE_OFFSET: Record<string, number> = { robot_f1: 0.035, robot_f2: 0.03, robot_m1: 0.02, robot_m2: 0.024 };

/** The element's playback rate for a robot voice: a small lift per voice, softened above 1.6. */
export function robotPlaybackRate(rate: unknown, profile: string): number {
  let value = clampSpeechRate(rate) + (RATE_OFFSET[profile] ?? 0.03);
  if (value > 1.6) value = 1.6 + (value - 1.6) * 0.88;
  return Math.min(SPEECH_RATE_RANGE.high, Math.max(SPEECH_RATE_RANGE.low, value));
}

/** Playback above this rate uses the lighter "fast" values of the chain. */
export const FAST_RATE = 1.04;
/** From this rate on the chain is skipped and the line plays plainly. */
export const PLAIN_RATE = 1.7;

export const NEUTRAL_VOICE: EvolutionVoice = {
  ringMultiplier: 1,
  shimmerMultiplier: 1,
  modulationMultiplier: 1,
  distortionBoost: 1,
  presenceBoost: 0,
  outputSoftness: 1,
};

interface RobotChainParams {
  dry: number;
  ringBase: number;
  ringFrequency: number;
  ringDepth: number;
  ringOffset: number;
  highpassFrequency: number;
  bandpassFrequency: number;
  bandpassQ: number;
  shaperAmount: number;
  lowpassFrequency: number;
  lowpassQ: number;
  presenceFrequency: number;
  presenceQ: number;
  presenceGain: number;
  wet: number;
  echoTime: number;
  echoFeedback: number;
  shimmer: number;
  wobbleFrequency: number;
  wobbleToWet: number;
  wobbleToBandpass: number;
  output: number;
}

type Pair = readonly [fast: number, slow: number];
interface VoiceColumn {
  ring: number;
  highpass: number;
  bandpass: readonly [en: number, id: number];
  q: number;
  wet: Pair;
  shimmer: Pair;
  wobble: number;
  wobbleWet: Pair;
  wobbleBand: Pair;
  output: number;
}

const DEFAULT_COLUMN: VoiceColumn = {
  ring: 78,
  highpass: 96,
  bandpass: [1980, 1750],
  q: 2.7,
  wet: [0.2, 0.29],
  shimmer: [0.043, 0.056],
  wobble: 35,
  wobbleWet: [0.028, 0.054],
  wobbleBand: [23, 35],
  output: 0.94,
};

const COLUMNS: Record<string, VoiceColumn> = {
  robot_f1: { ring: 92, highpass: 178, bandpass: [2740, 2460], q: 3.2, wet: [0.22, 0.32], shimmer: [0.045, 0.06], wobble: 43, wobbleWet: [0.03, 0.06], wobbleBand: [26, 40], output: 0.92 },
  robot_f2: { ring: 86, highpass: 165, bandpass: [2520, 2290], q: 3.0, wet: [0.2, 0.3], shimmer: [0.043, 0.056], wobble: 40, wobbleWet: [0.028, 0.055], wobbleBand: [24, 37], output: 0.93 },
  robot_m1: { ring: 62, highpass: 118, bandpass: [1880, 1660], q: 2.6, wet: [0.19, 0.28], shimmer: [0.042, 0.055], wobble: 34, wobbleWet: [0.027, 0.053], wobbleBand: [22, 34], output: 0.95 },
  robot_m2: { ring: 70, highpass: 122, bandpass: [2030, 1790], q: 2.7, wet: [0.2, 0.29], shimmer: [0.043, 0.057], wobble: 36, wobbleWet: [0.028, 0.056], wobbleBand: [23, 35], output: 0.94 },
};

export function robotChainParams(
  profile: string,
  language: string,
  fast: boolean,
  volume: number,
  voice: EvolutionVoice = NEUTRAL_VOICE,
): RobotChainParams {
  const col = COLUMNS[profile] ?? DEFAULT_COLUMN;
  const en = language === "en";
  const pick = (pair: Pair) => (fast ? pair[0] : pair[1]);
  return {
    dry: fast ? 0.5 : 0.58,
    ringBase: Math.min(0.64, 0.24 * voice.ringMultiplier),
    ringFrequency: col.ring,
    ringDepth: Math.min(0.52, (fast ? 0.22 : 0.3) * voice.ringMultiplier),
    ringOffset: fast ? 0.16 : 0.12,
    highpassFrequency: col.highpass,
    bandpassFrequency: en ? col.bandpass[0] : col.bandpass[1],
    bandpassQ: col.q,
    shaperAmount: Math.round((fast ? 76 : 98) * voice.distortionBoost),
    lowpassFrequency: en ? 3600 : 3400,
    lowpassQ: 0.8,
    presenceFrequency: en ? 2500 : 2200,
    presenceQ: 1.1,
    presenceGain: Math.min(4.8, 1.8 + voice.presenceBoost),
    wet: Math.min(0.54, pick(col.wet) * voice.modulationMultiplier),
    echoTime: 0.016,
    echoFeedback: 0.09,
    shimmer: Math.min(0.16, pick(col.shimmer) * voice.shimmerMultiplier),
    wobbleFrequency: col.wobble,
    wobbleToWet: Math.min(0.11, pick(col.wobbleWet) * voice.modulationMultiplier),
    wobbleToBandpass: Math.min(58, pick(col.wobbleBand) * voice.modulationMultiplier),
    output: Math.min(1.2, col.output * volume * voice.outputSoftness),
  };
}

/** The shaper's curve: 44,100 points of a soft clip of strength k. */
export function distortionCurve(k = 110): Float32Array {
  const n = 44_100;
  const curve = new Float32Array(n);
  const deg = Math.PI / 180;
  for (let i = 0; i < n; i += 1) {
    const x = (i * 2) / n - 1;
    curve[i] = ((3 + k) * x * 20 * deg) / (Math.PI + k * Math.abs(x));
  }
  return curve;
}

interface RobotChain {
  /** Starts the three sources. */
  start(): void;
  /** Stops the sources, disconnects every node and closes the context; runs once. */
  stop(): void;
}

/** Builds and wires the chain for one line; nothing is shared between lines. */
export function buildRobotChain(ctx: AudioContextLike, element: AudioElementLike, p: RobotChainParams): RobotChain {
  const gain = (value: number) => {
    const node = ctx.createGain();
    node.gain.value = value;
    return node;
  };
  const oscillator = (type: string, frequency: number) => {
    const node = ctx.createOscillator();
    node.type = type;
    node.frequency.value = frequency;
    return node;
  };
  const filter = (type: string, frequency: number, q?: number, level?: number) => {
    const node = ctx.createBiquadFilter();
    node.type = type;
    node.frequency.value = frequency;
    if (q !== undefined) node.Q.value = q;
    if (level !== undefined) node.gain.value = level;
    return node;
  };

  const source = ctx.createMediaElementSource(element);
  const dry = gain(p.dry);
  const ringStage = gain(p.ringBase);
  const ringOsc = oscillator("triangle", p.ringFrequency);
  const ringDepth = gain(p.ringDepth);
  const ringOffset = ctx.createConstantSource();
  ringOffset.offset.value = p.ringOffset;
  const highpass = filter("highpass", p.highpassFrequency);
  const bandpass = filter("bandpass", p.bandpassFrequency, p.bandpassQ);
  const shaper = ctx.createWaveShaper();
  shaper.curve = distortionCurve(p.shaperAmount);
  shaper.oversample = "4x";
  const lowpass = filter("lowpass", p.lowpassFrequency, p.lowpassQ);
  const presence = filter("peaking", p.presenceFrequency, p.presenceQ, p.presenceGain);
  const wet = gain(p.wet);
  const echo = ctx.createDelay(0.05);
  echo.delayTime.value = p.echoTime;
  const echoFeedback = gain(p.echoFeedback);
  const shimmer = gain(p.shimmer);
  const wobble = oscillator("sine", p.wobbleFrequency);
  const wobbleWet = gain(p.wobbleToWet);
  const wobbleBand = gain(p.wobbleToBandpass);
  const compressor = ctx.createDynamicsCompressor();
  compressor.threshold.value = -20;
  compressor.knee.value = 22;
  compressor.ratio.value = 3.2;
  compressor.attack.value = 0.003;
  compressor.release.value = 0.17;
  const output = gain(p.output);

  source.connect(dry);
  dry.connect(compressor);
  source.connect(ringStage);
  ringStage.connect(highpass);
  highpass.connect(bandpass);
  bandpass.connect(shaper);
  shaper.connect(lowpass);
  lowpass.connect(presence);
  presence.connect(wet);
  wet.connect(compressor);
  ringOsc.connect(ringDepth);
  ringDepth.connect(ringStage.gain);
  ringOffset.connect(ringStage.gain);
  presence.connect(echo);
  echo.connect(echoFeedback);
  echoFeedback.connect(echo);
  echo.connect(shimmer);
  shimmer.connect(compressor);
  wobble.connect(wobbleWet);
  wobbleWet.connect(wet.gain);
  wobble.connect(wobbleBand);
  wobbleBand.connect(bandpass.detune);
  compressor.connect(output);
  output.connect(ctx.destination);

  const nodes: AudioNodeLike[] = [
    source, dry, ringStage, ringOsc, ringDepth, ringOffset, highpass, bandpass, shaper, lowpass, presence,
    wet, echo, echoFeedback, shimmer, wobble, wobbleWet, wobbleBand, compressor, output,
  ];
  let stopped = false;
  return {
    start() {
      ringOffset.start();
      ringOsc.start();
      wobble.start();
    },
    stop() {
      if (stopped) return;
      stopped = true;
      for (const s of [ringOsc, ringOffset, wobble]) {
        try {
          s.stop();
        } catch {
          // never started or already stopped
        }
      }
      for (const node of nodes) {
        try {
          node.disconnect();
        } catch {
          // already disconnected
        }
      }
      void ctx.close().catch(() => undefined);
    },
  };
}
