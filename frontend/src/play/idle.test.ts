import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { busyClickLines } from "../lines/clickLines";
import { idleMotionPool } from "../lines/companionLines";
import { longOnlineLine } from "../lines/fill";
import { profile } from "../../test/shellKit";
import { distancePhrase, createIdle, idlePool, longOnlineHours } from "./idle";
import { playContext } from "../../test/playKit";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

function idleKit(over = {}) {
  const kit = playContext({}, over);
  let last = systemClock.now();
  const idle = createIdle(kit.ctx, kit.stage, { touch: (now) => void (last = now), lastInteraction: () => last });
  const interact = () => {
    last = systemClock.now();
    idle.onInteraction(last);
  };
  return { ...kit, idle, interact };
}

describe("nap", () => {
  it("never starts before 240 s of quiet, then starts and wakes with its line", async () => {
    const k = idleKit();
    k.random.fallback = 0; // every chance passes
    const loops = k.run([k.idle.loops()[0]!]);
    await vi.advanceTimersByTimeAsync(239_999);
    expect(k.idle.napping()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(k.idle.napping()).toBe(true);
    expect(k.store.get().emotion).toBe("sleepy");
    expect(k.store.get().bubbleText).toBe("Tavizo feels sleepy, taking a short nap...");
    // Length 70,000 ms with a draw of 0; the first tick after its end wakes it.
    await vi.advanceTimersByTimeAsync(69_999);
    expect(k.idle.napping()).toBe(true);
    await vi.advanceTimersByTimeAsync(6_000);
    expect(k.idle.napping()).toBe(false);
    expect(k.store.get().bubbleText).toBe("Tavizo woke up from a tiny nap. I am ready to chat again.");
    loops.stop();
  });

  it("an interaction ends a nap early with the wake line", async () => {
    const k = idleKit();
    k.random.fallback = 0;
    const loops = k.run([k.idle.loops()[0]!]);
    await vi.advanceTimersByTimeAsync(252_000);
    expect(k.idle.napping()).toBe(true);
    k.interact();
    expect(k.idle.napping()).toBe(false);
    expect(k.store.get().emotion).toBe("happy");
    expect(k.store.get().bubbleText).toBe("Tavizo is awake again. Hey, I am back.");
    loops.stop();
  });
});

describe("busy clicks", () => {
  it("the sixth click in a row on a resting companion is angry, the ones before calm", () => {
    const k = idleKit({ profile: profile({ activity_state: "resting", activity_until: "" }) });
    const angry = new Set(busyClickLines.en.resting.angry);
    for (let i = 0; i < 7; i++) {
      k.idle.clickLine();
      if (i === 5) expect(angry.has(k.store.get().bubbleText!)).toBe(true);
      vi.advanceTimersByTime(5000);
    }
    expect(k.sounds.map(([n]) => n)).toEqual(["tap", "tap", "tap", "tap", "tap", "error", "error"]);
  });

  it.each([
    ["resting", 0.45, "error"],
    ["resting", 0.47, "tap"],
    ["forced_sleep", 0.63, "error"],
    ["forced_sleep", 0.65, "tap"],
  ])("a first click on %s with a draw of %s plays %s", (activity, draw, sound) => {
    const k = idleKit({ profile: profile({ activity_state: activity }) });
    k.random.queue.push(draw);
    k.idle.clickLine();
    expect(k.sounds.at(-1)?.[0]).toBe(sound);
  });

  it("an angry mood adds the hungry hint to an idle click", () => {
    const k = idleKit({ profile: profile({ mood: "angry" }) });
    k.idle.clickLine();
    expect(k.store.get().bubbleText).toMatch(/ and yes, I am getting hungry now\.$/);
  });
});

describe("moved line", () => {
  it.each([
    [250, "Big slide detected."],
    [240, "Big slide detected."],
    [239, "Nice glide."],
    [120, "Nice glide."],
    [60, "Tiny nudge accepted."],
  ])("a drag of %s px: %s", (d, phrase) => {
    expect(distancePhrase(d, "en")).toBe(phrase);
    const k = idleKit();
    k.random.fallback = 0; // the phrase is included
    k.idle.movedLine(d);
    expect(k.store.get().bubbleText!.endsWith(phrase)).toBe(true);
  });

  it("in Indonesian a long drag is Geser jauhnya dapet.", () => {
    expect(distancePhrase(300, "id")).toBe("Geser jauhnya dapet.");
  });
});

describe("long-online reminder", () => {
  it.each([
    [5 * 3_600_000 + 10 * 60_000, 5],
    [2 * 3_600_000, 2],
    [3_600_000, 2],
  ])("after %s ms online it names %s hours", (ms, hours) => {
    expect(longOnlineHours(ms, 0)).toBe(hours);
  });

  it("the first reminder comes two hours after the first online tick; an offline tick restarts the count", async () => {
    const k = idleKit();
    const loops = k.run([k.idle.loops()[2]!]);
    await vi.advanceTimersByTimeAsync(30_000 + 7_200_000 - 1);
    expect(k.store.get().messages).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const [message] = k.store.get().messages;
    expect(message?.content).toBe(longOnlineLine(k.store.get().config, 5, 2));
    expect(k.store.get().bubbleText).toBe(message?.content);
    k.store.set({ online: false });
    await vi.advanceTimersByTimeAsync(30_000);
    k.store.set({ online: true });
    await vi.advanceTimersByTimeAsync(7_200_000);
    expect(k.store.get().messages.length).toBe(1);
    loops.stop();
  });
});

describe("idle motions", () => {
  it("a tier-0 pool without the last kind zigzag keeps 11 entries", () => {
    const pool = idlePool(0, 0, 1);
    expect(pool).toEqual([...idleMotionPool]);
    expect(pool.filter((k) => k !== "zigzag")).toHaveLength(11);
    expect(idlePool(4, 0, 1).length).toBe(22);
  });

  it("none before 85 s of quiet; a motion then sets its class, chip and face, and ends", async () => {
    const k = idleKit();
    k.random.fallback = 0; // the first kind of the pool: diagonal
    const loops = k.run([k.idle.loops()[3]!]);
    await vi.advanceTimersByTimeAsync(76_000);
    expect(k.store.get().idleMotion).toBeNull();
    await vi.advanceTimersByTimeAsync(19_000);
    expect(k.store.get().idleMotion).toBe("diagonal");
    expect(k.store.get().statusChip).toBe("performing");
    k.interact();
    expect(k.store.get().idleMotion).toBeNull();
    loops.stop();
  });
});
