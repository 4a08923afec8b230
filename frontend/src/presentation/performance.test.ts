import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AvatarEmotion } from "./faces";
import {
  buildPlayLine,
  createPerformanceController,
  createPlayChooser,
  performanceLengthMs,
  performanceLine,
  planPerformance,
  type PerformanceContext,
} from "./performance";
import { FACE_POOLS, PERFORMANCE_KINDS, STEP_TABLE, type PerformanceKind } from "./performanceKinds";
import { seededRandom } from "./random";

const fixed = (v: number) => () => v;
// Zero for the first draw (the step), then a seeded sequence.
const zeroThen = (seed: number) => {
  const next = seededRandom(seed);
  let first = true;
  return () => (first ? ((first = false), 0) : next());
};

describe("planPerformance", () => {
  it.each(PERFORMANCE_KINDS)("keeps its invariants for %s", (kind) => {
    const random = seededRandom(42);
    const row = STEP_TABLE[kind];
    for (let i = 0; i < 60; i++) {
      const plan = planPerformance(kind, [], { sequenceBonus: 3, actionVarietyBoost: 2 }, random);
      const seq = plan.sequence;
      for (let j = 1; j < seq.length; j++) expect(seq[j]).not.toBe(seq[j - 1]);
      for (const face of seq) expect(FACE_POOLS[kind]).toContain(face);
      if (kind === "sing" || kind === "sing_dance") {
        expect(seq[0]).toBe("speaking");
        expect(seq[seq.length - 1]).toBe("speaking");
      }
      if (kind === "trick_show") expect(seq[0]).toBe("speaking");
      if (kind === "dance" || kind === "spin") expect(seq).not.toContain("speaking");
      const n = Number(plan.fingerprint.split("|")[2]);
      expect(n).toBeGreaterThanOrEqual(row.minLength);
      expect(n).toBeLessThanOrEqual(row.maxLength + 3 + 1);
      expect(seq.length === n || seq.length === n + 1).toBe(true);
      expect(plan.stepMs).toBeGreaterThanOrEqual(120);
      expect(plan.stepMs).toBeLessThanOrEqual(row.maxStepMs);
      expect(plan.fingerprint).toBe(`${kind}|${plan.stepMs}|${n}|${seq.join("-")}`);
    }
  });

  it("uses the fastest step of 120 ms for a quick, intense spin", () => {
    const plan = planPerformance("spin", [], { speedMultiplier: 1.8, activityIntensity: 3.6 }, zeroThen(1));
    expect(plan.stepMs).toBe(120);
  });

  it("never repeats one of the last 18 fingerprints", () => {
    const random = seededRandom(7);
    const memory: string[] = [];
    for (let i = 0; i < 19; i++) {
      const plan = planPerformance("dance", memory, null, random);
      expect(memory).not.toContain(plan.fingerprint);
      memory.push(plan.fingerprint);
      if (memory.length > 18) memory.shift();
    }
  });

  it("falls back to the fixed plan after 42 repeated fingerprints", () => {
    // A source that always draws 0 repeats one face, so no attempt completes.
    const plan = planPerformance("sing", [], { seedBias: 5 }, fixed(0));
    expect(plan.sequence).toEqual(["speaking", "happy", "excited", "playful", "speaking"]);
    expect(plan.stepMs).toBe(250 + 55);
    expect(plan.fingerprint).toBe("sing|305|speaking-happy-excited-playful-speaking");
  });

  it("seeds the audio from the fingerprint and the bias", () => {
    const a = planPerformance("dance", [], { seedBias: 1 }, seededRandom(3));
    const b = planPerformance("dance", [], { seedBias: 2 }, seededRandom(3));
    expect(a.fingerprint).toBe(b.fingerprint);
    expect(a.audioSeed).not.toBe(b.audioSeed);
  });
});

describe("performance length", () => {
  it.each([
    ["dance", 1, 0, 14000],
    ["dance", 1, 15100, 15100],
    ["trick_show", 2.65, 20500, 54325],
    ["sing_dance", 4, 18200, 58000],
    ["sing_dance", 4, 61000, 61000],
  ] as const)("%s x%d with a tune of %d ms lasts %d ms", (kind, mult, music, expected) => {
    expect(performanceLengthMs(kind, mult, music)).toBe(expected);
  });
});

describe("choosing a kind after a play", () => {
  it("never picks the last kind twice in a row at tier 0", () => {
    const chooser = createPlayChooser(seededRandom(11));
    let last: PerformanceKind | null = null;
    const seen = new Set<PerformanceKind>();
    for (let i = 0; i < 200; i++) {
      const kind = chooser.choose({ tier: 0 }, null);
      expect(kind).not.toBe(last);
      seen.add(kind);
      last = kind;
    }
    expect(seen.size).toBe(5);
  });

  it("skips the recent history and the running kind while anything else is left", () => {
    for (let seed = 1; seed < 30; seed++) {
      const chooser = createPlayChooser(seededRandom(seed));
      const picks = [0, 1, 2, 3].map(() => chooser.choose({ tier: 0 }, "sing"));
      expect(new Set(picks).size).toBe(4);
      expect(picks).not.toContain("sing");
      // Everything is excluded now: only the last kind is left out.
      expect(chooser.choose({ tier: 0 }, "sing")).not.toBe(picks[3]);
    }
  });
});

describe("lines", () => {
  it("fills the name, defaulting to Tavizo", () => {
    const line = performanceLine("en", "finish", "spin", "  ", 3, fixed(0));
    expect(line).toBe("Tavizo spin show ended. Want a wilder version?");
    expect(performanceLine("id", "start", "dance", " Bo ", 0, fixed(0))).toBe("Bo mulai dance mode. Beat lucu aktif.");
  });

  it("builds the play line with a clamped bond and the default user", () => {
    const { line, emotion } = buildPlayLine({ language: "en", kind: "dance", companionName: "Zed", userName: "", bondLevel: 150, seed: 0 });
    expect(line).toBe(
      "Zed is in full dance flow now. I added quick left-right snap moves for extra hype. Bond 100/100 with you, friend. I still have more styles I have not shown yet.",
    );
    expect(emotion).toBe("happy");
    const id = buildPlayLine({ language: "id", kind: "sing", userName: "Rina", bondLevel: 41.6, seed: 2 });
    expect(id.line).toContain("Ikatan kita 42/100, Rina.");
  });

  it("avoids recent pieces while any other piece is left", () => {
    const first = buildPlayLine({ language: "en", kind: "spin", seed: 0 });
    const recent = first.line.split(". ").map((p) => p.trim());
    const again = buildPlayLine({ language: "en", kind: "spin", seed: 0, recentLines: [first.line, ...recent.map((p) => (p.endsWith(".") || p.endsWith("?") ? p : `${p}.`))] });
    expect(again.line).not.toBe(first.line);
  });
});

describe("running a performance", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(context: Partial<PerformanceContext> = {}) {
    const faces: AvatarEmotion[] = [];
    const events: string[] = [];
    const music: unknown[] = [];
    const ctl = createPerformanceController({
      timers: { setTimeout, clearTimeout, setInterval, clearInterval } as never,
      now: () => 1000,
      random: seededRandom(9),
      context: () => ({
        language: "en",
        companionName: "Tavizo",
        muted: false,
        voiceProfile: "robot_f1",
        outputVolume: 1.7,
        performance: { durationMultiplier: 1, seedBias: 4 },
        ...context,
      }),
      setEmotion: (f) => faces.push(f),
      setStatus: (s) => events.push(`status:${s}`),
      clearStatus: () => events.push("clear"),
      showBubble: (text, ms) => events.push(`bubble:${ms}:${text}`),
      startMusic: (req) => {
        music.push(req);
        return { started: !req.enabled ? false : true, durationMs: 14200 };
      },
      stopMusic: () => events.push("stop-music"),
    });
    return { ctl, faces, events, music };
  }

  it("steps through its faces, then ends happy with a finish line", () => {
    const { ctl, faces, events, music } = setup();
    const plan = ctl.start("dance");
    expect(ctl.running()).toBe("dance");
    expect(events).toContain("status:dancing");
    expect(faces).toEqual([plan.sequence[0]]);
    expect(music).toEqual([
      { kind: "dance", enabled: true, voiceProfile: "robot_f1", volumeMultiplier: 1, variationIndex: plan.audioSeed + 4 },
    ]);
    vi.advanceTimersByTime(plan.stepMs * 3);
    expect(faces).toEqual(plan.sequence.slice(0, 4));
    vi.advanceTimersByTime(14200 - plan.stepMs * 3);
    expect(faces[faces.length - 1]).toBe("happy");
    expect(ctl.running()).toBeNull();
    const bubble = events.find((e) => e.startsWith("bubble:"));
    expect(bubble).toMatch(/^bubble:5200:Tavizo /);
    const count = faces.length;
    vi.advanceTimersByTime(5000);
    expect(faces.length).toBe(count);
  });

  it("shows no finish line when cut short, and a new start replaces the old one", () => {
    const { ctl, faces, events } = setup({ muted: true });
    ctl.start("spin");
    ctl.start("sing");
    expect(ctl.running()).toBe("sing");
    ctl.stop();
    const after = faces.length;
    vi.advanceTimersByTime(60000);
    expect(faces.length).toBe(after);
    expect(events.some((e) => e.startsWith("bubble:"))).toBe(false);
    expect(ctl.isRunning()).toBe(false);
  });
});
