import { describe, expect, it } from "vitest";
import { wantedRegion } from "../state/pointer";
import { initialShellState } from "../state/shellState";
import type { PageMeasure } from "../state/windowDom";
import { boxOf } from "../state/windowDom";
import { addReach, motionReach } from "./motionReach";

// How far a motion carries a 188 px figure past each side of its box, at least.
const reaches: [string | null, { left: number; top: number; right: number; bottom: number }][] = [
  [null, { left: 0, top: 0, right: 0, bottom: 0 }],
  ["kesto-float", { left: 0, top: 0, right: 0, bottom: 0 }],
  ["kesto-idle-diagonal", { left: 12, top: 14, right: 16, bottom: 11 }],
  ["kesto-idle-bounce", { left: 2, top: 13, right: 2, bottom: 0 }],
  ["kesto-idle-orbit", { left: 11, top: 13, right: 11, bottom: 0 }],
  ["kesto-show", { left: 8, top: 10, right: 8, bottom: 0 }],
  // a full turn: the square's corners reach out to half its diagonal
  ["kesto-spin", { left: 37, top: 37, right: 37, bottom: 37 }],
];

describe("the reach of a motion", () => {
  it.each(reaches)("%s", (motion, least) => {
    const r = motionReach(motion, 188, 188);
    expect(r.left).toBeGreaterThanOrEqual(least.left);
    expect(r.top).toBeGreaterThanOrEqual(least.top);
    expect(r.right).toBeGreaterThanOrEqual(least.right);
    expect(r.bottom).toBeGreaterThanOrEqual(least.bottom);
    // and not much more than the keyframes give (rotation and scale add a little)
    if (motion !== "kesto-spin") expect(Math.max(r.left, r.top, r.right, r.bottom)).toBeLessThan(Math.max(1, ...Object.values(least)) + 16);
  });

  it("adds the figure's motion to the character's", () => {
    const sum = addReach(motionReach("kesto-idle-zigzag", 188, 188), motionReach("kesto-dance", 188, 188));
    expect(sum.top).toBeGreaterThan(motionReach("kesto-idle-zigzag", 188, 188).top);
  });
});

describe("the input region while the figure moves", () => {
  const laid = boxOf({ left: 50, top: 40, width: 188, height: 188 });
  const measure = (drawn: ReturnType<typeof boxOf> | null): PageMeasure => ({
    character: () => laid,
    characterDrawn: () => drawn,
    bubble: () => null,
    quickChat: () => null,
    panel: () => null,
    viewport: () => ({ width: 300, height: 300 }),
  });
  const state = { ...initialShellState(0, true), booting: false, onboarding: false };

  it("covers where the figure is drawn, and only its box while it floats", () => {
    const r = motionReach("kesto-idle-diagonal", 188, 188);
    const swept = boxOf({ left: 50 - r.left, top: 40 - r.top, width: 188 + r.left + r.right, height: 188 + r.top + r.bottom });
    const moving = wantedRegion(state, measure(swept), false).region;
    const still = wantedRegion(state, measure(null), false).region;
    if (moving.whole || still.whole) throw new Error("expected rectangles");
    expect(moving.rects[0]!.x).toBeLessThanOrEqual(50 - 12 - 8);
    expect(moving.rects[0]!.x + moving.rects[0]!.width).toBeGreaterThanOrEqual(238 + 16 + 8);
    expect(still.rects[0]).toEqual({ x: 42, y: 32, width: 205, height: 205 });
  });
});
