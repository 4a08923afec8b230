import { describe, expect, test } from "vitest";
import { displayedNeeds, panelStateSelector, panelTiles } from "./panelModel";

describe("needs display", () => {
  const until = (ms: number) => new Date(ms).toISOString();
  const t0 = Date.parse("2026-01-01T10:00:00Z");
  test.each([
    ["30 s into a 60 s feeding", { activity_state: "feeding", hunger: 40, energy: 50, activity_until: until(t0 + 30_000) }, { hunger: 61, energy: 60 }],
    ["after the feeding's end", { activity_state: "feeding", hunger: 40, energy: 50, activity_until: until(t0 - 5_000) }, { hunger: 82, energy: 70 }],
    ["forced sleep from energy 70 adds none", { activity_state: "forced_sleep", hunger: 50, energy: 70, activity_until: until(t0) }, { hunger: 42, energy: 70 }],
    ["resting halfway", { activity_state: "resting", hunger: 50, energy: 10, activity_until: until(t0 + 70_000) }, { hunger: 47, energy: 36 }],
    ["an unreadable end shows the raw values", { activity_state: "feeding", hunger: 40, energy: 50, activity_until: "soon" }, { hunger: 40, energy: 50 }],
    ["idle clamps", { activity_state: "idle", hunger: 140, energy: -3, activity_until: "" }, { hunger: 100, energy: 0 }],
  ])("%s", (_name, profile, shown) => expect(displayedNeeds(profile, t0)).toEqual(shown));

  test("no profile shows zeros", () => expect(displayedNeeds(null, t0)).toEqual({ hunger: 0, energy: 0 }));
});

describe("tiles", () => {
  test("a profile without an XP need shows /100; XP above the need fills the bar", () => {
    const tiles = panelTiles({ level_xp: 150, level: 2.4, bond_level: 130.6, days_alive: 3 }, 0.4, 1);
    expect(tiles).toEqual({ days: 3, bond: 100, level: 2, tier: 0, xp: 150, need: 100, xpPercent: 100, nextLevel: 3 });
  });
  test("defaults for a missing profile", () => {
    expect(panelTiles(null, undefined, undefined)).toEqual({ days: 1, bond: 0, level: 1, tier: 0, xp: 0, need: 100, xpPercent: 0, nextLevel: 2 });
  });
  test("the next tier level is used when above the level", () => {
    expect(panelTiles({ level: 7, level_xp: 30, level_xp_required: 288 }, 1, 10)).toMatchObject({ nextLevel: 10, xpPercent: 10 });
  });
});

describe("panel state selector", () => {
  const base = { emotion: "happy", bubbleText: null, sparks: [], messages: [], online: true, panelSize: { width: 380, height: 520 } };
  test.each([
    ["a face flash", { emotion: "surprised" }, false],
    ["a bubble and sparks", { bubbleText: "Hi", sparks: [{ id: 1 }] }, false],
    ["a new message", { messages: [{ id: 1 }] }, true],
    ["going offline", { online: false }, true],
    ["a face with a resize", { emotion: "sad", panelSize: { width: 400, height: 520 } }, true],
  ])("%s redraws the panel: %s", (_name, change, redraws) => {
    const select = panelStateSelector<Record<string, unknown>>();
    const first = select(base);
    const next = { ...base, ...change };
    expect(select(next) === next).toBe(redraws);
    expect(select(next) === first).toBe(!redraws);
  });

  test("after a skipped face change the next real change is seen", () => {
    const select = panelStateSelector<Record<string, unknown>>();
    select(base);
    select({ ...base, emotion: "sad" });
    const later = { ...base, emotion: "sad", online: false };
    expect(select(later)).toBe(later);
  });
});
