import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { governMotion, REST_AFTER_MS, REST_CLASS, setIdleMotion, setMotionLively } from "./motionGovernor";

/** A paused CSS animation as the governor sees it, counting its steps. */
function animation(name: string) {
  return {
    animationName: name,
    playState: "paused" as AnimationPlayState,
    currentTime: 0 as number | null,
    steps: 0,
    pause() {
      this.playState = "paused";
    },
    play() {
      this.playState = "running";
    },
  };
}

describe("the motion governor", () => {
  let animations: ReturnType<typeof animation>[];
  let classes: Set<string>;
  let stop: () => void;

  beforeEach(() => {
    vi.useFakeTimers();
    animations = [animation("kesto-float"), animation("kesto-lamp-halo-idle"), animation("kesto-idle-zigzag")];
    classes = new Set();
    const counted = animations.map((a) =>
      new Proxy(a, {
        set(target, key, value) {
          if (key === "currentTime") target.steps++;
          return Reflect.set(target, key, value);
        },
      }),
    );
    vi.stubGlobal("window", { addEventListener() {}, removeEventListener() {} });
    vi.stubGlobal("document", {
      visibilityState: "visible",
      documentElement: { classList: { add: (c: string) => classes.add(c), remove: (c: string) => classes.delete(c) } },
      addEventListener() {},
      removeEventListener() {},
      getAnimations: () => counted,
    });
    stop = governMotion({ now: () => Date.now() });
  });

  afterEach(() => {
    setIdleMotion(null);
    setMotionLively(false);
    stop();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const stepsIn = (ms: number) => {
    const before = animations.map((a) => a.steps);
    vi.advanceTimersByTime(ms);
    return Object.fromEntries(animations.map((a, i) => [a.animationName, a.steps - before[i]!]));
  };

  it("steps everything at most 24 times a second while awake, and holds it all still at rest", () => {
    const awake = stepsIn(1000);
    expect(awake["kesto-float"]).toBeGreaterThanOrEqual(20);
    expect(awake["kesto-float"]).toBeLessThanOrEqual(24);
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(classes.has(REST_CLASS)).toBe(true);
    expect(stepsIn(5000)).toEqual({ "kesto-float": 0, "kesto-lamp-halo-idle": 0, "kesto-idle-zigzag": 0 });
  });

  it("moves only an idle motion's own animation at rest, and stops when it ends", () => {
    vi.advanceTimersByTime(REST_AFTER_MS + 1000);
    setIdleMotion("kesto-idle-zigzag");
    const during = stepsIn(1000);
    expect(classes.has(REST_CLASS)).toBe(true);
    expect(during["kesto-float"]).toBe(0);
    expect(during["kesto-lamp-halo-idle"]).toBe(0);
    expect(during["kesto-idle-zigzag"]).toBeGreaterThanOrEqual(20);
    expect(during["kesto-idle-zigzag"]).toBeLessThanOrEqual(24);
    setIdleMotion(null);
    expect(stepsIn(2000)["kesto-idle-zigzag"]).toBe(0);
  });

  it("lets a show wake everything, and never lets an idle motion hold off rest", () => {
    setIdleMotion("kesto-idle-zigzag");
    vi.advanceTimersByTime(REST_AFTER_MS + 100);
    expect(classes.has(REST_CLASS)).toBe(true);
    setMotionLively(true);
    expect(classes.has(REST_CLASS)).toBe(false);
    expect(stepsIn(1000)["kesto-float"]).toBeGreaterThanOrEqual(20);
  });
});
