import { describe, expect, it } from "vitest";
import { mixHex, shiftHsl } from "./color";
import { computeEvolution, createTierWatch, evolutionSeedKey, STAGE_NAMES } from "./evolution";
import { fnv1a32, seededRandom } from "./random";
import { scaleDuration } from "./timing";

// Independent reference implementations with BigInt arithmetic.
function refFnv(units: number[]): number {
  let h = 2166136261n;
  for (const u of units) h = ((h ^ BigInt(u)) * 16777619n) % 4294967296n;
  return Number(h);
}
function refLcg(seed: number, count: number): number[] {
  let s = (BigInt(seed) ^ 2738958700n) % 4294967296n;
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    s = (1664525n * s + 1013904223n) % 4294967296n;
    out.push(Number(s) / 4294967296);
  }
  return out;
}

describe("fnv1a32", () => {
  it.each([
    ["", 0x811c9dc5],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
  ])("matches the FNV-1a vector for %j", (text, expected) => {
    expect(fnv1a32(text)).toBe(expected);
  });

  it("mixes code units above 255 whole, not byte by byte", () => {
    for (const text of ["Ā", "€uro", "Ωmega", "😀"]) {
      const units = [...Array(text.length).keys()].map((i) => text.charCodeAt(i));
      expect(fnv1a32(text)).toBe(refFnv(units));
      const utf8 = [...new TextEncoder().encode(text)];
      expect(fnv1a32(text)).not.toBe(refFnv(utf8));
    }
  });
});

describe("seededRandom", () => {
  it.each([0, 1, 2738958700, 4294967295, 123456789])("follows the generator for seed %d", (seed) => {
    const next = seededRandom(seed);
    const got = Array.from({ length: 6 }, () => next());
    expect(got).toEqual(refLcg(seed, 6));
    for (const v of got) expect(v >= 0 && v < 1).toBe(true);
  });
});

const HEX = /^#[0-9a-f]{6}$/;
const base = { createdAt: "2026-03-01T10:00:00Z", userName: "Rina", companionName: "Tavizo" };

describe("computeEvolution", () => {
  it.each([
    [1, 0, 5, "Neon Seed 1"],
    [4, 0, 5, "Neon Seed 1"],
    [5, 1, 10, "Glow Rookie 1"],
    [40, 8, 45, "Neon Seed 2"],
    [45, 9, 50, "Glow Rookie 2"],
    [0, 0, 5, "Neon Seed 1"],
    [Number.NaN, 0, 5, "Neon Seed 1"],
    [7.9, 1, 10, "Glow Rookie 1"],
  ])("level %d gives tier %d, next tier at %d, stage %s", (level, tier, next, stage) => {
    const look = computeEvolution({ ...base, level });
    expect(look.tier).toBe(tier);
    expect(look.visual.tier).toBe(tier);
    expect(look.nextTierLevel).toBe(next);
    expect(look.visual.stageNameEn).toBe(stage);
    expect(look.visual.stageNameId).toBe(stage);
  });

  it("is deterministic and writes every colour as lower-case hex", () => {
    for (const level of [1, 5, 17, 60, 300]) {
      const a = computeEvolution({ ...base, level });
      expect(computeEvolution({ ...base, level })).toEqual(a);
      for (const [key, value] of Object.entries(a.visual)) {
        if (typeof value === "string" && value.startsWith("#")) expect(value, key).toMatch(HEX);
      }
      expect(a.visual.variantKey).toMatch(new RegExp(`^${a.tier % 8}-\\d{1,3}$`));
      expect(Number.isInteger(a.performance.seedBias) && a.performance.seedBias >= 0).toBe(true);
      expect(a.performance.seedBias).toBe(fnv1a32(`${evolutionSeedKey(base)}::perf::${a.tier}`));
    }
  });

  it("ignores the case and surrounding blanks of both names, and an empty companion name is tavizo", () => {
    const a = computeEvolution({ ...base, level: 12 });
    expect(computeEvolution({ ...base, level: 12, userName: "  RINA ", companionName: " taVIZO" })).toEqual(a);
    expect(computeEvolution({ ...base, level: 12, companionName: "   " })).toEqual(a);
    expect(computeEvolution({ ...base, level: 12, userName: "Ωmega" })).toEqual(
      computeEvolution({ ...base, level: 12, userName: "ωMEGA" }),
    );
    expect(computeEvolution({ ...base, level: 12, userName: "Dina" })).not.toEqual(a);
    expect(computeEvolution({ ...base, level: 12, createdAt: "2026-03-02T10:00:00Z" })).not.toEqual(a);
  });

  it("fills blank inputs with their defaults", () => {
    expect(evolutionSeedKey({})).toBe("unknown-created::anon::tavizo");
    expect(evolutionSeedKey({ createdAt: " x ", userName: " A ", companionName: "B" })).toBe("x::a::b");
  });

  it("reseeds everything when only the tier changes", () => {
    const a = computeEvolution({ ...base, level: 10 });
    const b = computeEvolution({ ...base, level: 15 });
    expect(b.visual.variantKey).not.toBe(a.visual.variantKey);
    expect(b.performance.seedBias).not.toBe(a.performance.seedBias);
    // Levels inside one tier share the look.
    expect(computeEvolution({ ...base, level: 14 }).visual).toEqual(a.visual);
  });

  it("keeps tier-0 factors at their floors and caps every factor at tier 200", () => {
    const low = computeEvolution({ ...base, level: 1 });
    expect(low.visual.eyeScale).toBeGreaterThanOrEqual(1);
    expect(low.visual.eyeScale).toBeLessThan(1.04);
    expect(low.performance.sequenceBonus).toBeLessThanOrEqual(2);
    expect(low.performance.flamboyance).toBeGreaterThanOrEqual(0.24);
    expect(low.performance.activityIntensity).toBeGreaterThanOrEqual(1);
    expect(low.voice.presenceBoost).toBeLessThan(0.5);

    const high = computeEvolution({ ...base, level: 1500 });
    expect(high.tier).toBe(300);
    expect(high.visual.eyeScale).toBeCloseTo(1.32, 10);
    expect(high.visual.motionBoost).toBeCloseTo(1.58, 10);
    expect(high.visual.glowBoost).toBeGreaterThanOrEqual(1.92);
    expect(high.visual.glowBoost).toBeLessThanOrEqual(1.95);
    expect(high.performance.sequenceBonus).toBe(20);
    expect(high.performance.durationMultiplier).toBeGreaterThanOrEqual(2.6);
    expect(high.performance.durationMultiplier).toBeLessThanOrEqual(2.65);
    expect(high.performance.flamboyance).toBe(1);
    expect(high.voice.outputSoftness).toBeGreaterThanOrEqual(0.82);
    // Capped factors are the same for every tier beyond 200, but the look is not.
    const higher = computeEvolution({ ...base, level: 1505 });
    expect(higher.visual.eyeScale).toBe(high.visual.eyeScale);
    expect(higher.visual.variantKey).not.toBe(high.visual.variantKey);
    expect(STAGE_NAMES).toHaveLength(8);
  });
});

describe("tier announcements", () => {
  it("stays quiet for the first tier and while quiet, ignores drops, announces a rise again", () => {
    const watch = createTierWatch();
    expect(watch(3, true)).toBe(false); // start-up installs the tier
    expect(watch(2, false)).toBe(false); // a level lost
    expect(watch(3, false)).toBe(true); // climbing back announces again
    expect(watch(3, false)).toBe(false);
    expect(watch(4, true)).toBe(false); // onboarding: only remembered
    expect(watch(5, false)).toBe(true);
  });
});

describe("colours", () => {
  it.each([
    ["#000000", "#ffffff", 0.5, "#808080"],
    ["#000000", "#ffffff", 2, "#ffffff"],
    ["#102030", "#ffffff", -1, "#102030"],
    [" #FF0000 ", "#0000ff", 0.25, "#bf0040"],
    ["#abc", "#ffffff", 0.5, "#abc"],
    ["#000000", "blue", 0.5, "#000000"],
  ])("mixHex(%j, %j, %d) = %j", (a, b, t, expected) => {
    expect(mixHex(a, b, t)).toBe(expected);
  });

  it.each([
    ["#22d3ee", 0, 1, 0, "#22d3ee"],
    ["#ff0000", 120, 1, 0, "#00ff00"],
    ["#ff0000", -120, 1, 0, "#0000ff"],
    ["#808080", 90, 2, 0, "#808080"],
    ["#ff0000", 0, 1, 0.5, "#ffffff"],
    ["#ff0000", 0, 0, 0, "#808080"],
    ["nonsense", 40, 1, -0.5, "#808080"],
  ])("shiftHsl(%j, %d, %d, %d) = %j", (colour, h, s, v, expected) => {
    expect(shiftHsl(colour, h, s, v)).toBe(expected);
  });
});

describe("scaleDuration", () => {
  it.each([
    ["1.2s", 1.5, "0.8s"],
    ["1.2s", 0.5, "1.67s"],
    ["650ms", 2, "325ms"],
    ["1.2s", 5, "0.5s"],
    [" 1.2s ", 1, "1.2s"],
    ["0.55s", 1.1, "0.5s"],
    ["fast", 2, "fast"],
    ["0s", 2, "0s"],
    ["-1s", 2, "-1s"],
    ["1.2 s", 2, "1.2 s"],
    ["1.2s", Number.NaN, "1.2s"],
  ])("scaleDuration(%j, %d) = %j", (text, factor, expected) => {
    expect(scaleDuration(text, factor)).toBe(expected);
  });
});
