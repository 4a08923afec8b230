import { describe, expect, it } from "vitest";
import { bytesToBase64 } from "./base64";
import { fakeVoicePlatform } from "../../test/fakeVoicePlatform";
import { clampVolume } from "../core/num";
import { clampSpeechRate } from "../host/bridge";
import { NEUTRAL_VOICE, buildRobotChain, distortionCurve, robotChainParams, robotPlaybackRate } from "./robotChain";

describe("clamps", () => {
  it.each([
    [0.5, 0.5],
    [-1, 0],
    [3, 1],
    [Number.NaN, 1],
    [Infinity, 1],
    ["0.4", 1],
    [null, 1],
  ])("clampVolume(%s) = %s", (input, out) => expect(clampVolume(input)).toBe(out));

  it.each([
    [1.3, 1.3],
    [0.2, 0.75],
    [9, 2.4],
    [Number.NaN, 1],
    [undefined, 1],
    ["2", 1],
  ])("clampSpeechRate(%s) = %s", (input, out) => expect(clampSpeechRate(input)).toBe(out));
});

describe("robotPlaybackRate", () => {
  it.each([
    [1, "robot_f1", 1.035],
    [1, "robot_f2", 1.03],
    [1, "robot_m1", 1.02],
    [1, "robot_m2", 1.024],
    [1, "robot_x1", 1.03],
    [1, "plain", 1.03],
    [1.7, "robot_f1", 1.7188],
    [2.4, "robot_m1", 1.6 + (2.42 - 1.6) * 0.88],
    [0.1, "robot_f1", 0.785],
    [Number.NaN, "robot_m2", 1.024],
  ])("rate %s with %s gives %s", (rate, profile, out) => expect(robotPlaybackRate(rate, profile)).toBeCloseTo(out, 10));
});

describe("robot chain parameters", () => {
  // profile, language, fast: ring Hz, high-pass, band-pass Hz, Q, wet, shimmer, wobble Hz, wobble→wet, wobble→band, output at volume 1
  it.each([
    ["robot_f1", "en", false, 92, 178, 2740, 3.2, 0.32, 0.06, 43, 0.06, 40, 0.92],
    ["robot_f1", "id", true, 92, 178, 2460, 3.2, 0.22, 0.045, 43, 0.03, 26, 0.92],
    ["robot_f2", "id", false, 86, 165, 2290, 3.0, 0.3, 0.056, 40, 0.055, 37, 0.93],
    ["robot_m1", "en", false, 62, 118, 1880, 2.6, 0.28, 0.055, 34, 0.053, 34, 0.95],
    ["robot_m1", "id", true, 62, 118, 1660, 2.6, 0.19, 0.042, 34, 0.027, 22, 0.95],
    ["robot_m2", "en", true, 70, 122, 2030, 2.7, 0.2, 0.043, 36, 0.028, 23, 0.94],
    ["robot_x1", "en", false, 78, 96, 1980, 2.7, 0.29, 0.056, 35, 0.054, 35, 0.94],
    ["robot_zz", "id", true, 78, 96, 1750, 2.7, 0.2, 0.043, 35, 0.028, 23, 0.94],
  ] as const)("%s %s fast=%s", (profile, lang, fast, ring, hp, bp, q, wet, shimmer, wobble, wWet, wBand, out) => {
    const p = robotChainParams(profile, lang, fast, 1);
    expect(p).toMatchObject({
      ringFrequency: ring,
      highpassFrequency: hp,
      bandpassFrequency: bp,
      bandpassQ: q,
      wet,
      shimmer,
      wobbleFrequency: wobble,
      wobbleToWet: wWet,
      wobbleToBandpass: wBand,
      output: out,
      dry: fast ? 0.5 : 0.58,
      ringBase: 0.24,
      ringDepth: fast ? 0.22 : 0.3,
      ringOffset: fast ? 0.16 : 0.12,
      shaperAmount: fast ? 76 : 98,
      lowpassFrequency: lang === "en" ? 3600 : 3400,
      lowpassQ: 0.8,
      presenceFrequency: lang === "en" ? 2500 : 2200,
      presenceQ: 1.1,
      presenceGain: 1.8,
      echoTime: 0.016,
      echoFeedback: 0.09,
    });
  });

  it("volume 0.5 with robot_m2 gives an output gain of 0.47", () => {
    expect(robotChainParams("robot_m2", "id", false, 0.5).output).toBeCloseTo(0.47, 10);
  });

  it("evolution scaling multiplies and caps", () => {
    const strong = { ringMultiplier: 3, shimmerMultiplier: 4, modulationMultiplier: 2, distortionBoost: 1.3, presenceBoost: 4, outputSoftness: 2 };
    const p = robotChainParams("robot_f1", "en", false, 1, strong);
    expect(p.ringBase).toBe(0.64);
    expect(p.ringDepth).toBe(0.52);
    expect(p.wet).toBe(0.54);
    expect(p.shimmer).toBe(0.16);
    expect(p.wobbleToWet).toBe(0.11);
    expect(p.wobbleToBandpass).toBe(58);
    expect(p.presenceGain).toBe(4.8);
    expect(p.output).toBe(1.2);
    expect(p.shaperAmount).toBe(Math.round(98 * 1.3));
    const mild = robotChainParams("robot_m1", "id", true, 1, { ...NEUTRAL_VOICE, modulationMultiplier: 1.1, presenceBoost: 0.5 });
    expect(mild.wet).toBeCloseTo(0.19 * 1.1, 10);
    expect(mild.presenceGain).toBeCloseTo(2.3, 10);
  });
});

describe("the chain's graph", () => {
  it("robot_f1 in English: every node in order, its values and where it leads", () => {
    const fake = fakeVoicePlatform();
    const p = robotChainParams("robot_f1", "en", false, 1);
    buildRobotChain(fake.platform.createAudioContext!()!, fake.platform.createAudio()!, p);
    const nodes = fake.contexts[0]!.nodes;
    const graph = nodes.map((n) => [n.kind, n.values, n.targets.map((t) => (t.param ? `${nodes.indexOf(t.node)}.${t.param}` : nodes.indexOf(t.node)))]);
    const biquad = (type: string, frequency: number, Q: number, gain = 0) => ({ frequency, Q, gain, detune: 0, type });
    expect(graph).toEqual([
      ["destination", {}, []],
      ["source", {}, [2, 3]],
      ["gain", { gain: 0.58 }, [19]],
      ["gain", { gain: 0.24 }, [7]],
      ["oscillator", { frequency: 92, type: "triangle" }, [5]],
      ["gain", { gain: 0.3 }, ["3.gain"]],
      ["constant", { offset: 0.12 }, ["3.gain"]],
      ["biquad", biquad("highpass", 178, 1), [8]],
      ["biquad", biquad("bandpass", 2740, 3.2), [9]],
      ["shaper", {}, [10]],
      ["biquad", biquad("lowpass", 3600, 0.8), [11]],
      ["biquad", biquad("peaking", 2500, 1.1, 1.8), [12, 13]],
      ["gain", { gain: 0.32 }, [19]],
      ["delay", { max: 0.05, delayTime: 0.016 }, [14, 15]],
      ["gain", { gain: 0.09 }, [13]],
      ["gain", { gain: 0.06 }, [19]],
      ["oscillator", { frequency: 43, type: "sine" }, [17, 18]],
      ["gain", { gain: 0.06 }, ["12.gain"]],
      ["gain", { gain: 40 }, ["8.detune"]],
      ["compressor", { threshold: -20, knee: 22, ratio: 3.2, attack: 0.003, release: 0.17 }, [20]],
      ["gain", { gain: 0.92 }, [0]],
    ]);
    const shaper = nodes[9] as unknown as { curve: Float32Array; oversample: string };
    expect(shaper.oversample).toBe("4x");
    expect(shaper.curve).toEqual(distortionCurve(p.shaperAmount));
  });
});

describe("distortionCurve", () => {
  it.each([
    [110, 0, -1],
    [110, 22_050, 0],
    [0, 0, -1],
    [98, 33_075, 0.5],
  ])("k=%s point %s sits at x=%s", (k, i, x) => {
    const curve = distortionCurve(k);
    expect(curve.length).toBe(44_100);
    const expected = ((3 + k) * x * 20 * (Math.PI / 180)) / (Math.PI + k * Math.abs(x));
    expect(curve[i]).toBeCloseTo(expected, 5);
  });

  it("defaults to 110", () => expect(distortionCurve()[100]).toBe(distortionCurve(110)[100]));
});

describe("clip Base64", () => {
  it("a 100 kB clip round-trips, with padding only at the end", () => {
    const bytes = new Uint8Array(100_001);
    let x = 12345;
    for (let i = 0; i < bytes.length; i += 1) {
      x = (x * 1103515245 + 12345) >>> 0;
      bytes[i] = x >>> 24;
    }
    const b64 = bytesToBase64(bytes);
    expect(b64).toMatch(/^[A-Za-z0-9+/]+={0,2}$/);
    expect(b64.length).toBe(Math.ceil(bytes.length / 3) * 4);
    const back = atob(b64);
    expect(back.length).toBe(bytes.length);
    let mismatches = 0;
    for (let i = 0; i < bytes.length; i += 1) if (back.charCodeAt(i) !== bytes[i]) mismatches += 1;
    expect(mismatches).toBe(0);
  });

  it.each([
    [[], ""],
    [[0xff], "/w=="],
    [[1, 2, 3], "AQID"],
  ])("%j -> %s", (input, out) => expect(bytesToBase64(new Uint8Array(input))).toBe(out));
});
