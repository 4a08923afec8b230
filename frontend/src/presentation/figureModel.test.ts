import { describe, expect, it } from "vitest";
import { computeEvolution } from "./evolution";
import { AVATAR_EMOTIONS } from "./faces";
import {
  bodyGeometry,
  chooseVariantIndex,
  faceParams,
  lookTarget,
  shapeAxis,
  tierMotionClass,
  variantList,
} from "./figureModel";
import { fnv1a32, seededRandom } from "./random";

describe("motion variants", () => {
  it.each([
    [0, 5],
    [1, 6],
    [3, 7],
    [5, 8],
    [8, 9],
    [12, 10],
    [40, 10],
  ])("tier %d gives %d variants for every face", (tier, count) => {
    for (const face of AVATAR_EMOTIONS) expect(variantList(face, tier)).toHaveLength(count);
  });

  it("draws a new index that differs from the current one; a single variant stays 0", () => {
    const random = seededRandom(1);
    let current = 0;
    for (let i = 0; i < 200; i++) {
      const next = chooseVariantIndex(10, current, random);
      expect(next).not.toBe(current);
      expect(next >= 0 && next < 10).toBe(true);
      current = next;
    }
    expect(chooseVariantIndex(1, 0, random)).toBe(0);
    expect(chooseVariantIndex(0, 3, random)).toBe(0);
  });

  it("applies the family's and the tier's columns", () => {
    expect(variantList("angry", 0)[0]).toMatchObject({ motion: "kesto-show", ear: "alert" });
    expect(variantList("speaking", 8)[8]).toMatchObject({ motion: "kesto-tier-prism", mouth: "open", lamp: "party" });
    expect(variantList("sad", 12)[9]).toMatchObject({ motion: "kesto-tier-chaos", lamp: "sad" });
    expect(variantList("thinking", 12)[9]).toMatchObject({ mouth: "o", lamp: "think" });
    expect(variantList("happy", 5)[7]).toMatchObject({ motion: "kesto-tier-burst", lamp: "party" });
    expect(variantList("idle", 3)[6]).toMatchObject({ motion: "kesto-tier-glide" });
    expect(variantList("idle", 3)[6]?.mouth).toBeUndefined();
  });
});

describe("face parameters", () => {
  it("draws a sleeping figure from the sleepy row but keeps the face's lamp", () => {
    const p = faceParams("excited", true, undefined, null);
    expect(p.eyeHeight).toBe(10);
    expect(p.mouth).toBe("flat");
    expect(p.lamp.mode).toBe("party");
    expect(p.lamp.core).toBe("#fff7cc");
  });

  it("winks when playful and clamps the modifiers", () => {
    const p = faceParams("playful", false, { motion: null, mods: { eyeHeightMul: 5, browAngleOffset: 40 } }, null);
    expect(p.leftEyeScale).toBe(0.2);
    expect(p.eyeHeight).toBe(34);
    expect(p.brow.left).toBe(28);
    expect(p.brow.right).toBe(-28);
  });

  it("mixes the evolution colours and scales the periods", () => {
    const look = computeEvolution({ level: 60, createdAt: "x", userName: "u", companionName: "c" }).visual;
    const p = faceParams("idle", false, { motion: null, mods: { lampSpeedMul: 1.5 } }, look);
    expect(p.glow).not.toBe("#4be5ff");
    expect(p.blushColour).toBe(look.blush);
    expect(p.brow.colour).toBe(p.glow);
    expect(p.tierIntensity).toBeCloseTo(2.08, 10);
    expect(p.lamp.period).toMatch(/^\d+(\.\d+)?s$/);
    expect(Number.parseFloat(p.lamp.period)).toBeLessThan(1.2);
    const plain = faceParams("idle", false, undefined, null);
    expect(plain.lamp.period).toBe("1.2s");
    expect(plain.ear.period).toBe("1.3s");
    expect(plain.glowStrength).toBeCloseTo(1.18, 10);
  });
});

describe("body geometry", () => {
  it("has no ring or tier motion at tier 0 and takes its shape from the base key", () => {
    const g = bodyGeometry(null, 0);
    expect(g.shapeIndex).toBe(fnv1a32("base::0") % 5);
    expect(g.ring).toBeNull();
    expect(tierMotionClass(0)).toBeNull();
    expect(g.X + g.W / 2).toBeCloseTo(130, 10);
  });

  it.each([
    [1, "kesto-tier-motion-1"],
    [3, "kesto-tier-motion-2"],
    [6, "kesto-tier-motion-3"],
    [11, "kesto-tier-motion-4"],
    [12, "kesto-tier-motion-5"],
  ])("tier %d runs %s and keeps the shell within its bounds", (tier, cls) => {
    expect(tierMotionClass(tier)).toBe(cls);
    const g = bodyGeometry(`${tier % 8}-123`, tier);
    expect(g.ring).not.toBeNull();
    expect(g.W).toBeGreaterThanOrEqual(138);
    expect(g.W).toBeLessThanOrEqual(188);
    expect(g.H).toBeGreaterThanOrEqual(150);
    expect(g.H).toBeLessThanOrEqual(198);
    expect(g.browBaseline).toBeGreaterThanOrEqual(74);
    expect(g.browBaseline).toBeLessThanOrEqual(93);
  });
});

describe("eye tracking", () => {
  it("saturates far away and is centred over the figure", () => {
    const box = { left: 0, top: 0, width: 200, height: 200 };
    expect(lookTarget(100, 104, box)).toEqual({ x: 0, y: 0 });
    expect(lookTarget(5000, 104, box).x).toBe(1);
    expect(lookTarget(-5000, -5000, box)).toEqual({ x: -1, y: -1 });
    expect(shapeAxis(0.5)).toBeCloseTo(0.5 ** 0.76 * 1.08, 10);
  });
});
