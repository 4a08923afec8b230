import { describe, expect, it } from "vitest";
import { busyClickLines, clickLineParts } from "./clickLines";
import { chatterLines, chatterParts } from "./chatterLines";
import { activityEndLines, idleMotionLines, idleMotionPool, idleMotionTimings, longOnlineLines, movedLineParts } from "./companionLines";
import { clickOpener, longOnlineLine } from "./fill";
import { drawFresh, joinParts, lineKey, LineMemory } from "./memory";
import { DEFAULT_CONFIG } from "../records";

const sizes = (o: Record<string, readonly unknown[]>) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, v.length]));
const distinct = (list: readonly string[]) => new Set(list).size === list.length;

describe("table sizes", () => {
  it.each(["en", "id"] as const)("clickLineParts %s", (lang) => {
    const t = clickLineParts[lang];
    expect(t.openers).toHaveLength(15);
    expect(sizes(t.styleActions)).toEqual({ work: 10, heart: 10, balance: 12 });
    expect(sizes(t.communicationPrefixes)).toEqual({ formal: 4, casual: 4, slang: 4 });
    expect(Object.keys(t.moodHints)).toEqual(["worried", "sad", "sleepy"]);
    for (const list of Object.values(t.styleActions)) expect(distinct(list)).toBe(true);
  });

  it("busyClickLines", () => {
    const count = (lang: "en" | "id") =>
      Object.fromEntries(Object.entries(busyClickLines[lang]).map(([a, v]) => [a, [v.calm.length, v.angry.length]]));
    expect(count("en")).toEqual({ feeding: [6, 5], resting: [5, 5], forced_sleep: [4, 4] });
    expect(count("id")).toEqual({ feeding: [10, 7], resting: [10, 7], forced_sleep: [7, 6] });
  });

  it.each(["en", "id"] as const)("chatter, long-online, moved %s", (lang) => {
    expect(chatterLines[lang]).toHaveLength(18);
    expect(sizes(chatterParts[lang] as never)).toEqual({ openers: 20, vibes: 20, closers: 16, sparkles: 12 });
    expect(longOnlineLines[lang]).toHaveLength(6);
    const moved = movedLineParts[lang];
    expect([moved.openers.length, moved.motions.length, moved.closers.length, Object.keys(moved.activeHints).length]).toEqual([8, 8, 8, 3]);
    expect(sizes(activityEndLines[lang])).toEqual({ feeding: 6, resting: 6 });
    for (const part of Object.values(chatterParts[lang])) expect(distinct(part)).toBe(true);
  });

  it.each(["en", "id"] as const)("idle motions %s: 9 lines per motion, 8 per performance, each starting with {name}", (lang) => {
    expect(sizes(idleMotionLines[lang])).toEqual({
      zigzag: 9,
      diagonal: 9,
      bounce: 9,
      tilt: 9,
      orbit: 9,
      spin: 8,
      dance: 8,
      sing: 8,
      sing_dance: 8,
      trick_show: 8,
    });
    for (const rows of Object.values(idleMotionLines[lang])) for (const row of rows) expect(row.startsWith("{name} ")).toBe(true);
  });

  it("the idle motion pool and timings", () => {
    expect(idleMotionPool).toHaveLength(13);
    expect(Object.keys(idleMotionTimings)).toEqual(["zigzag", "diagonal", "bounce", "tilt", "orbit"]);
  });

  it("the Indonesian style actions continue a sentence with a lower-case aku", () => {
    for (const list of Object.values(clickLineParts.id.styleActions)) for (const row of list) expect(row.startsWith("aku ")).toBe(true);
  });

  it("chatter sparkles carry no final punctuation; openers and closers end a sentence", () => {
    for (const lang of ["en", "id"] as const) {
      for (const s of chatterParts[lang].sparkles) expect(s).toMatch(/[^.!?]$/);
      for (const s of [...chatterParts[lang].openers, ...chatterParts[lang].closers]) expect(s).toMatch(/[.!?:]$/);
    }
  });
});

describe("placeholders", () => {
  it("a long-online line is filled at every placeholder; an empty Indonesian name becomes teman", () => {
    const line = longOnlineLine({ ...DEFAULT_CONFIG, language: "id", user_name: "  " }, 0, 2.7);
    expect(line).toBe("Hei teman, kamu sudah online sekitar 2 jam. Yuk micro-break 2 menit: minum air, gerak bahu, lalu lanjut bareng aku.");
    const last = longOnlineLine({ ...DEFAULT_CONFIG, language: "en", user_name: "Rani", kesto_name: " Pixel " }, 5, 3);
    expect(last).toBe("Tiny ping from Pixel: 3 hour(s) online. Break first, then back to flow.");
    for (let i = 0; i < 6; i += 1) expect(longOnlineLine({ ...DEFAULT_CONFIG, language: "en" }, i, 2)).not.toMatch(/[{}]/);
  });

  it.each([
    ["en", "Pixel", "Pixel is in cute mode"],
    ["en", "", "Tavizo is in cute mode"],
    ["id", "Mochi", "Mochi lagi mode gemas"],
  ])("the second click opener in %s with the name %j", (language, kesto_name, expected) => {
    expect(clickOpener({ ...DEFAULT_CONFIG, language, kesto_name }, 1)).toBe(expected);
  });
});

describe("line memory", () => {
  it("a memory with cap 320 forgets its first key at the 321st", () => {
    const memory = new LineMemory(320);
    for (let i = 0; i < 320; i += 1) memory.add(`k${i}`);
    expect(memory.has("k0")).toBe(true);
    memory.add("k320");
    expect(memory.has("k0")).toBe(false);
    expect(memory.has("k1")).toBe(true);
    expect(memory.size).toBe(320);
  });

  it("the same text in two languages gives two keys", () => {
    expect(lineKey(["long-online", "en"], "Hello")).not.toBe(lineKey(["long-online", "id"], "Hello"));
    expect(lineKey(["busy", "en", "feeding"], "Hi There")).toBe("busy:en:feeding:hi there");
  });

  it("a draw skips remembered and too-long lines and falls back when all attempts fail", () => {
    const memory = new LineMemory(10);
    const rows = ["a long line that will not fit", "short", "short"];
    let i = 0;
    const draw = () => drawFresh(() => rows[i++ % rows.length]!, { attempts: 3, maxLength: 10, memory, keyParts: ["t"], fallback: "fallback" });
    expect(draw()).toBe("short");
    expect(draw()).toBe("fallback");
  });

  it("joined parts collapse white space", () => {
    expect(joinParts(["Okay,", " I am  here ", "", null, "for you."])).toBe("Okay, I am here for you.");
  });
});
