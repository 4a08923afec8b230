import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { repeatLoop, startLoops, type LoopSpec } from "./loops";
import { proactiveLoop, windowSaveLoop } from "./timers";
import { initialShellState, type ShellState } from "./shellState";
import { createStore } from "./store";
import { bootstrapPayload, profile } from "../../test/shellKit";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const running = (over: Partial<ShellState> = {}) =>
  createStore<ShellState>({ ...initialShellState(0, true), booting: false, profile: profile(), settings: bootstrapPayload().settings, ...over });

describe("loop scheduler", () => {
  it.each([
    { atStart: true, runs: [0, 1000, 2000, 3000] },
    { atStart: false, runs: [1000, 2000, 3000] },
  ])("a view's refresh loop runs every period (at the start too: $atStart), unmoved by the store, and ends when stopped", ({ atStart, runs }) => {
    const store = running();
    const start = Date.now();
    const seen: number[] = [];
    const loop = repeatLoop(store, systemClock, "view", 1000, () => void seen.push(Date.now() - start), atStart);
    store.set({ profile: profile({ hunger: 3 }) });
    vi.advanceTimersByTime(3500);
    expect(seen).toEqual(runs);
    loop.stop();
    vi.advanceTimersByTime(5000);
    expect(seen).toEqual(runs);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a loop is set up afresh only when one of its scalar inputs changes", () => {
    const store = running();
    const runs: number[] = [];
    const spec: LoopSpec<ShellState> = {
      name: "t",
      inputs: (s) => [s.profile?.activity_state],
      period: () => 1000,
      run: () => void runs.push(Date.now()),
    };
    const loops = startLoops(store, systemClock, [spec]);
    for (let i = 0; i < 20; i += 1) store.set({ profile: profile({ hunger: i }) });
    expect(loops.setups("t")).toBe(1);
    vi.advanceTimersByTime(3000);
    expect(runs).toHaveLength(3);
    store.set({ profile: profile({ activity_state: "feeding" }) });
    expect(loops.setups("t")).toBe(2);
    vi.advanceTimersByTime(999);
    expect(runs).toHaveLength(3);
    loops.stop();
    vi.advanceTimersByTime(5000);
    expect(runs).toHaveLength(3);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("gates skip a tick without stopping the loop; an after-finish loop never overlaps its run", async () => {
    const store = running();
    let inFlight = 0;
    let most = 0;
    let runs = 0;
    const slow: LoopSpec<ShellState> = {
      name: "slow",
      inputs: () => [],
      period: () => 100,
      mode: "after-finish",
      skip: (s) => s.chatPending,
      run: async () => {
        runs += 1;
        inFlight += 1;
        most = Math.max(most, inFlight);
        await new Promise((r) => setTimeout(r, 250));
        inFlight -= 1;
      },
    };
    const loops = startLoops(store, systemClock, [slow]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(most).toBe(1);
    expect(runs).toBe(3); // 100 + 250, twice, and a third started at 800
    store.set({ chatPending: true });
    const before = runs;
    await vi.advanceTimersByTimeAsync(1000);
    expect(runs).toBe(before);
    loops.stop();
  });
});

describe("timer table", () => {
  it.each([
    [{}, 45_000],
    [{ profile: profile({ activity_state: "feeding" }) }, 2_200],
    [{ online: false, profile: profile({ activity_state: "resting" }) }, 2_200],
    [{ online: false }, null],
    [{ chatPending: true }, null],
    [{ miniGameOpen: true }, null],
    [{ onboarding: true }, null],
    [{ booting: true }, null],
  ])("the proactive poll with %j runs every %s ms", (over, period) => {
    const spec = proactiveLoop({ pollProactive: async () => {} });
    expect(spec.period(running(over as Partial<ShellState>).get())).toBe(period);
  });

  it("during an activity the poll also runs at once, and returns to 45 s when it ends", async () => {
    const store = running();
    let polls = 0;
    const loops = startLoops(store, systemClock, [proactiveLoop({ pollProactive: async () => void (polls += 1) })]);
    await vi.advanceTimersByTimeAsync(44_999);
    expect(polls).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(polls).toBe(1);
    store.set({ profile: profile({ activity_state: "feeding" }) });
    expect(polls).toBe(2);
    await vi.advanceTimersByTimeAsync(2_200 * 3);
    expect(polls).toBe(5);
    store.set({ profile: profile({ activity_state: "idle" }) });
    await vi.advanceTimersByTimeAsync(44_000);
    expect(polls).toBe(5);
    loops.stop();
  });

  it("the window state is saved every 8 s only while settings exist", async () => {
    const store = running({ settings: null });
    let saves = 0;
    const loops = startLoops(store, systemClock, [windowSaveLoop({ captureWindowState: async () => void (saves += 1) })]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(saves).toBe(0);
    store.set({ settings: bootstrapPayload().settings });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(saves).toBe(7);
    loops.stop();
  });
});
