import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
// @ts-expect-error: the page is typed without Node, its tests run in Node
import { readFileSync } from "node:fs";
import { restingFaceOf } from "../state/derived";
import { initialShellState, type ShellState } from "../state/shellState";
import { governedCount, governMotion, motionChanged, peakFrom, REST_AFTER_MS, REST_CLASS, restRule, RESTING_FACE_ATTR, STEP_MS } from "./motionGovernor";

// What may hold still once nobody has touched the companion for a while, and
// what must go on moving: [keyframes, on the figure's own element, the figure
// shows the face it rests with, rule].
const atRest: [string, boolean, boolean, "hold" | "move"][] = [
  // the resting motion
  ["kesto-float", false, true, "hold"],
  ["kesto-glow", true, true, "hold"],
  ["kesto-glow", true, false, "hold"],
  ["kesto-glow-b", false, false, "hold"],
  ["kesto-lamp-core-idle", false, true, "hold"],
  ["kesto-lamp-halo-party", false, false, "hold"],
  ["kesto-ear-wiggle", false, false, "hold"],
  ["kesto-tier-motion-3", false, true, "hold"],
  ["kesto-tier-crest", false, true, "hold"],
  ["kesto-evo-ring", false, true, "hold"],
  ["kesto-idle-tilt", true, true, "hold"],
  ["kesto-tier-wave", true, true, "hold"],
  // the motion a face brings
  ["kesto-dance", true, false, "move"],
  ["kesto-show", true, false, "move"],
  ["kesto-spin", true, false, "move"],
  ["kesto-sing", true, false, "move"],
  ["kesto-idle-orbit", true, false, "move"],
  ["kesto-tier-glide", true, false, "move"],
  // activities and their small parts, whatever the face
  ["kesto-feed", true, true, "move"],
  ["kesto-feed", false, true, "move"],
  ["kesto-rest", true, true, "move"],
  ["kesto-rest", false, true, "move"],
  ["kesto-mouth-chew", false, true, "move"],
  ["kesto-crumb-pop", false, true, "move"],
  ["kesto-zzz", false, true, "move"],
  ["kesto-sleep-eyes", false, true, "move"],
  // idle behaviours and shows on the character
  ["kesto-idle-zigzag", false, true, "move"],
  ["kesto-idle-diagonal", false, true, "move"],
  ["kesto-show", false, true, "move"],
  ["kesto-spin", false, true, "move"],
  ["kesto-dance-lg", false, true, "move"],
  ["kesto-sing-lg", false, true, "move"],
];

describe("what holds still at rest", () => {
  it.each(atRest)("%s (figure %s, resting face %s): %s", (name, onFigure, resting, rule) => {
    expect(restRule(name, onFigure, resting)).toBe(rule);
  });
});

/** An element as the governor sees it. */
function element(classes: string[] = [], attrs: Record<string, string> = {}) {
  return {
    isConnected: true,
    classList: { contains: (c: string) => classes.includes(c) },
    getAttribute: (name: string) => attrs[name] ?? null,
    attrs,
  };
}

/**
 * What the governor did to the animations, in order: a read of an
 * animation's state brings the page's style up to date, a write dirties it.
 */
const access: Array<"read" | "write"> = [];

/** A CSS animation as the governor sees it, counting its steps. */
function animation(name: string, target = element(), iterations = Infinity, duration = 1000) {
  const a = {
    animationName: name,
    playState: "running" as AnimationPlayState,
    currentTime: 0 as number | null,
    effect: { target, getTiming: () => ({ iterations, duration }) },
    steps: 0,
    pause() {
      if (this.playState !== "idle") this.playState = "paused";
    },
    play() {
      this.playState = "running";
    },
  };
  return new Proxy(a, {
    get(t, key, receiver) {
      if (key === "currentTime" || key === "playState") access.push("read");
      return Reflect.get(t, key, receiver);
    },
    set(t, key, value) {
      if (key === "currentTime") {
        t.steps++;
        access.push("write");
      }
      return Reflect.set(t, key, value);
    },
  });
}
type Fake = ReturnType<typeof animation>;

describe("the motion governor", () => {
  let animations: Fake[];
  let classes: Set<string>;
  let scans: number;
  let started: ((e: { animationName: string }) => void) | null;
  let stop: () => void;
  const figure = element(["kesto-figure"], { [RESTING_FACE_ATTR]: "true" });

  const add = (a: Fake) => {
    animations.push(a);
    started?.({ animationName: a.animationName });
  };

  beforeEach(() => {
    vi.useFakeTimers();
    animations = [
      animation("kesto-float"),
      animation("kesto-lamp-halo-idle"),
      animation("kesto-idle-tilt", figure),
      animation("kesto-idle-zigzag"),
      animation("kesto-crumb-pop"),
    ];
    figure.attrs[RESTING_FACE_ATTR] = "true";
    classes = new Set();
    scans = 0;
    started = null;
    vi.stubGlobal("window", { addEventListener() {}, removeEventListener() {} });
    vi.stubGlobal("document", {
      visibilityState: "visible",
      documentElement: { classList: { add: (c: string) => classes.add(c), remove: (c: string) => classes.delete(c) } },
      addEventListener(type: string, fn: (e: { animationName: string }) => void) {
        if (type === "animationstart") started = fn;
      },
      removeEventListener() {},
      getAnimations: () => {
        scans++;
        return animations;
      },
    });
    stop = governMotion({ now: () => Date.now() });
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const stepsIn = (ms: number) => {
    const before = animations.map((a) => a.steps);
    vi.advanceTimersByTime(ms);
    return Object.fromEntries(animations.map((a, i) => [a.animationName, a.steps - before[i]!]));
  };

  it("steps everything at most 24 times a second while awake", () => {
    const awake = stepsIn(1000);
    for (const a of animations) {
      expect(awake[a.animationName]).toBeGreaterThanOrEqual(20);
      expect(awake[a.animationName]).toBeLessThanOrEqual(24);
    }
  });

  it("reads every animation before it moves any, so a step restyles the page once", () => {
    vi.advanceTimersByTime(500);
    for (const rest of [false, true]) {
      if (rest) vi.advanceTimersByTime(REST_AFTER_MS);
      access.length = 0;
      vi.advanceTimersByTime(STEP_MS);
      const firstWrite = access.indexOf("write");
      expect(firstWrite).toBeGreaterThan(0);
      expect(access.slice(firstWrite)).toEqual(access.slice(firstWrite).map(() => "write"));
    }
  });

  it("at rest holds only the resting motion and moves the rest as written", () => {
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(classes.has(REST_CLASS)).toBe(true);
    const rest = stepsIn(1000);
    expect(rest["kesto-float"]).toBe(0);
    expect(rest["kesto-lamp-halo-idle"]).toBe(0);
    expect(rest["kesto-idle-tilt"]).toBe(0);
    for (const name of ["kesto-idle-zigzag", "kesto-crumb-pop"]) {
      expect(rest[name]).toBeGreaterThanOrEqual(20);
      expect(rest[name]).toBeLessThanOrEqual(24);
    }
  });

  it("at rest lets the glow pulse go on to its peak, then holds it exactly there", () => {
    const glow = animation("kesto-glow", figure, Infinity, 4200);
    glow.currentTime = 9000; // 0.14 of a cycle past a peak (6300 ms)
    add(glow);
    vi.advanceTimersByTime(0);
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(classes.has(REST_CLASS)).toBe(true);
    vi.advanceTimersByTime(4200);
    expect(peakFrom(glow.currentTime!, 4200)).toBe(glow.currentTime);
    expect((glow.currentTime! / 4200) % 1).toBe(0.5);
    const held = glow.steps;
    vi.advanceTimersByTime(5000);
    expect(glow.steps).toBe(held);
  });

  it("puts a glow pulse that starts at rest at its peak in one step, with no frames on the way", () => {
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(classes.has(REST_CLASS)).toBe(true);
    // The face stopped bringing a motion: the glow is drawn again, from the start of its cycle.
    const glow = animation("kesto-glow-b", element(), Infinity, 4200);
    add(glow);
    vi.advanceTimersByTime(0);
    expect(glow.currentTime).toBe(2100);
    const steps = glow.steps;
    vi.advanceTimersByTime(5000);
    expect(glow.steps).toBe(steps);
    expect(glow.currentTime).toBe(2100);
  });

  it("takes a new face's animations in as soon as it is told, before the next frame", () => {
    vi.advanceTimersByTime(REST_AFTER_MS);
    const lamp = animation("kesto-lamp-halo-think");
    const glow = animation("kesto-glow", figure, Infinity, 4200);
    animations.push(lamp, glow);
    motionChanged();
    expect(lamp.playState).toBe("paused");
    expect(glow.playState).toBe("paused");
    expect(glow.currentTime).toBe(2100);
    expect(governedCount()).toBe(7);
  });

  it("finds the next peak of a pulse", () => {
    expect([0, 2100, 2101, 6299, 6300].map((t) => peakFrom(t, 4200))).toEqual([2100, 2100, 6300, 6300, 6300]);
  });

  it("moves the figure's own motion at rest once a face brings it", () => {
    vi.advanceTimersByTime(REST_AFTER_MS + 1000);
    figure.attrs[RESTING_FACE_ATTR] = "false";
    motionChanged();
    expect(stepsIn(1000)["kesto-idle-tilt"]).toBeGreaterThanOrEqual(20);
    figure.attrs[RESTING_FACE_ATTR] = "true";
    expect(stepsIn(1000)["kesto-idle-tilt"]).toBe(0);
  });

  it("stops ticking at rest when nothing may move, and starts again for a newcomer", () => {
    // Only the resting motion is left.
    for (const a of animations.splice(2)) a.playState = "idle";
    const other = animations.slice();
    vi.advanceTimersByTime(REST_AFTER_MS + 1000);
    expect(vi.getTimerCount()).toBe(0);
    const chew = animation("kesto-mouth-chew");
    add(chew);
    vi.advanceTimersByTime(1000);
    expect(chew.playState).toBe("paused");
    expect(chew.steps).toBeGreaterThanOrEqual(20);
    expect(other.every((a) => a.steps === 0 || a.playState === "paused")).toBe(true);
  });

  it("never touches what plays once, and never holds it at rest", () => {
    vi.advanceTimersByTime(REST_AFTER_MS + 1000);
    const enter = animation("kesto-enter", element(), 1);
    const spark = animation("tavizo-cursor-spark-pop", element(), 1);
    add(enter);
    add(spark);
    vi.advanceTimersByTime(1000);
    for (const a of [enter, spark]) {
      expect(a.playState).toBe("running");
      expect(a.steps).toBe(0);
    }
  });

  it("scans the document only when animations start, and lets go of removed ones", () => {
    const before = scans;
    vi.advanceTimersByTime(5000);
    expect(scans).toBe(before);
    expect(governedCount()).toBe(5);
    const gone = animations[4]!;
    (gone.effect.target as { isConnected: boolean }).isConnected = false;
    animations[3]!.playState = "idle";
    vi.advanceTimersByTime(100);
    expect(governedCount()).toBe(3);
    expect(scans).toBe(before);
  });

  it("lets everything run freely again when it stops", () => {
    stop();
    expect(animations.every((a) => a.playState === "running")).toBe(true);
    expect(classes.has(REST_CLASS)).toBe(false);
  });
});

describe("the stylesheet", () => {
  const css: string = readFileSync(new URL("./companion.css", import.meta.url), "utf8");

  it("pauses nothing by rule except while the page is hidden", () => {
    const paused = css.split("}").filter((rule: string) => rule.includes("animation-play-state: paused"));
    expect(paused).toHaveLength(1);
    expect(paused[0]).toContain(".tavizo-page-hidden");
  });

  it("under reduced motion keeps the crumbs and the sparks visible", () => {
    const reduced = css.slice(css.indexOf("@media (prefers-reduced-motion: reduce)"));
    expect(reduced).toMatch(/\.kesto-crumb\s*\{\s*opacity: 0\.95;/);
    expect(reduced).toMatch(/\.tavizo-cursor-spark\s*\{\s*opacity: 0\.9;/);
  });
});

describe("the face the companion rests with", () => {
  const base = { ...initialShellState(0, true), booting: false, onboarding: false };
  const cases: [string, Partial<ShellState>, boolean][] = [
    ["idle", { emotion: "idle" }, true],
    ["a blink", { emotion: "blink" }, true],
    ["a face the blink loop flashed", { emotion: "curious", flashFace: "curious" }, true],
    ["a reaction", { emotion: "happy" }, false],
    ["a reaction after a flash", { emotion: "happy", flashFace: "curious" }, false],
    ["a spoken line", { emotion: "speaking" }, false],
    ["a show", { emotion: "idle", performance: "dance" }, false],
    ["a question on its way", { emotion: "idle", chatPending: true }, false],
  ];
  it.each(cases)("%s", (_what, change, resting) => {
    expect(restingFaceOf({ ...base, ...change })).toBe(resting);
  });
});
