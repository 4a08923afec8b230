import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { bubbleDuration, correctBubble, createBubble, normalizeBubbleText, placeBubble } from "./bubble";
import { initialShellState } from "./shellState";
import { createStore } from "./store";
import { boxOf } from "./windowDom";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const chars = (n: number) => "x".repeat(n);

describe("bubble text and timing", () => {
  it.each([
    ["a\r\nb", "a\nb"],
    ["a  \t\nb", "a\nb"],
    ["a\n\n\n\nb", "a\n\nb"],
    ["a  \t b", "a b"],
    ["  hi  ", "hi"],
  ])("normalises %j to %j", (raw, shown) => {
    expect(normalizeBubbleText(raw)).toBe(shown);
  });

  it.each([
    [50, false, 4200],
    [100, false, 5600],
    [130, false, 7280],
    [130, true, 4940],
    [2000, false, 30000],
  ])("%i characters (panel open %s) ask for %i ms", (n, panel, ms) => {
    expect(bubbleDuration(chars(n), 4200, panel)).toBe(ms);
  });

  const hiddenAfter = async (setup: (b: ReturnType<typeof createBubble>, store: ReturnType<typeof createStore<ReturnType<typeof initialShellState>>>) => void) => {
    const store = createStore(initialShellState(Date.now(), true));
    const bubble = createBubble(store, systemClock);
    setup(bubble, store);
    let t = 0;
    while (store.get().bubbleText !== null && t < 40_000) {
      await vi.advanceTimersByTimeAsync(100);
      t += 100;
    }
    bubble.stop();
    return t;
  };

  it.each([
    ["50 characters, compact", 50, false, 4200],
    ["100 characters, compact", 100, false, 5600],
    ["130 characters, compact: its maximum life", 130, false, 6800],
    ["130 characters, panel open", 130, true, 5000],
  ])("%s hides after about %i ms", async (_, n, panel, ms) => {
    const t = await hiddenAfter((b, store) => {
      store.set({ panelOpen: panel });
      b.show(chars(n));
    });
    expect(t).toBe(Math.ceil(ms / 100) * 100);
  });

  it("a direct write while listening disappears after 8,600 even though listening continues", async () => {
    const t = await hiddenAfter((b, store) => {
      store.set({ listening: true });
      b.write("I am listening to you...");
    });
    expect(t).toBe(8600);
  });

  it("a late timer never hides a newer text; an empty text hides at once", async () => {
    const store = createStore(initialShellState(Date.now(), true));
    const bubble = createBubble(store, systemClock);
    bubble.show("first", 1000);
    await vi.advanceTimersByTimeAsync(900);
    bubble.show("second", 4200);
    await vi.advanceTimersByTimeAsync(200);
    expect(store.get().bubbleText).toBe("second");
    bubble.show("   ");
    expect(store.get().bubbleText).toBeNull();
    bubble.stop();
  });

  it("pops at most once per 1,200 ms, never while the panel is open", async () => {
    const store = createStore(initialShellState(Date.now(), true));
    const played: string[] = [];
    const bubble = createBubble(store, systemClock, { play: (n) => void played.push(n), playEmotion: () => {} });
    bubble.show("one");
    bubble.show("two");
    await vi.advanceTimersByTimeAsync(1300);
    bubble.show("three");
    store.set({ panelOpen: true });
    await vi.advanceTimersByTimeAsync(1300);
    bubble.show("four");
    expect(played).toEqual(["bubble_pop", "bubble_pop"]);
    bubble.stop();
  });
});

describe("bubble placement", () => {
  const viewport = { width: 212, height: 360 };
  const bubble = { width: 180, height: 60, offsetWidth: 180, offsetHeight: 60 };
  it.each([
    ["room above", 200, null, "above", false, 200 - 82 - 14],
    ["near the top: below", 20, null, "below", false, 20 + 188 + 14],
    ["no room either side, more below: squeezed below", 40, 300, "below", true, 292 - 82],
    ["no room either side, more above: squeezed above", 140, null, "above", true, 50],
  ] as const)("%s", (_, top, quickChatTop, placement, squeezed, at) => {
    const r = boxOf({ left: 12, top, width: 188, height: 188 });
    const got = placeBubble({ character: r, bubble, viewport: { width: 212, height: top === 140 ? 420 : 560 }, panelOpen: false, panel: null, quickChatTop });
    expect([got.placement, got.squeezed, got.position.top]).toEqual([placement, squeezed, at]);
  });

  it("stays between the side margins and clear of the panel", () => {
    const r = boxOf({ left: 2, top: 300, width: 188, height: 188 });
    const panel = boxOf({ left: 198, top: 20, width: 460, height: 520 });
    const got = placeBubble({ character: r, bubble: { ...bubble, width: 400 }, viewport: { width: 694, height: 560 }, panelOpen: true, panel, quickChatTop: null });
    // c = 22, l = 188: the bubble fits in 166 px centred at 105.
    expect(got.position).toEqual({ left: 105, top: 300 - 96 - 8, width: 166, maxWidth: 166 });
  });

  it("the correction pass moves a bubble that came out above the top margin below the character", () => {
    const r = boxOf({ left: 12, top: 60, width: 188, height: 188 });
    const input = { character: r, viewport, panelOpen: false, panel: null, quickChatTop: null };
    const fixed = correctBubble({ placement: "above", position: { left: 106, top: 0, width: 180, maxWidth: 180 } }, boxOf({ left: 16, top: 0, width: 180, height: 60 }), { ...input, viewport: { width: 212, height: 560 } });
    expect(fixed).toEqual({ placement: "below", position: { left: 106, top: 262, width: 180, maxWidth: 180 } });
    expect(correctBubble({ placement: "above", position: { left: 106, top: 100, width: 180, maxWidth: 180 } }, boxOf({ left: 16, top: 100, width: 180, height: 60 }), input)).toBeNull();
  });
});
