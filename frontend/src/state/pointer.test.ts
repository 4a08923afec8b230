import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hitRegion, insideHitArea } from "./pointer";
import { bootstrapPayload, desktopShell, memoryStorage } from "../../test/shellKit";
import { boxOf, type PageMeasure } from "./windowDom";
import type { InputRegion } from "./windowHost";
import { simulatedWindow } from "../../test/windowKit";
import type { Box, Point } from "./windowGeometry";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const character = boxOf({ left: 12, top: 2, width: 188, height: 188 });

/** Whether the window's input region takes a pointer at this whole pixel. */
const takes = (region: InputRegion, p: Point) =>
  region.whole || region.rects.some((r) => p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height);

describe("hit areas", () => {
  it.each([
    ["8 px left of the character at scale 1", { x: 4, y: 50 }, 1, true],
    ["9 px left of the character at scale 1", { x: 3, y: 50 }, 1, false],
    ["on the bottom-right bound at scale 1", { x: 208, y: 198 }, 1, true],
    ["6 px out at scale 0.3 (held to 0.55: 4.4 px)", { x: 6, y: 50 }, 0.3, false],
    ["14 px out at scale 1.8", { x: -2, y: 50 }, 1.8, true],
    ["4 px around the bubble", { x: 100, y: 296 }, 1, true],
    ["5 px below the bubble", { x: 100, y: 305 }, 1, false],
    ["4 px beside the quick-chat field", { x: 31, y: 330 }, 1, true],
    ["5 px beside the quick-chat field", { x: 30, y: 330 }, 1, false],
  ])("%s", (_, p, scale, inside) => {
    const bubble = boxOf({ left: 50, top: 250, width: 100, height: 50 });
    const quickChat = { box: boxOf({ left: 35, top: 320, width: 142, height: 20 }), focused: false, hasText: false };
    expect(insideHitArea(p, { character, bubble, quickChat }, scale)).toBe(inside);
    // The window's input region says the same for the pointer on that pixel.
    expect(takes(hitRegion({ character, bubble, quickChat }, scale), p)).toBe(inside);
  });

  it("the quick-chat field counts everywhere while it has focus or holds text", () => {
    const box = boxOf({ left: 35, top: 320, width: 142, height: 20 });
    for (const field of [
      { box, focused: true, hasText: false },
      { box, focused: false, hasText: true },
    ]) {
      expect(insideHitArea({ x: 500, y: 500 }, { character, bubble: null, quickChat: field }, 1)).toBe(true);
      expect(hitRegion({ character, bubble: null, quickChat: field }, 1)).toEqual({ whole: true });
    }
  });

  it("a box between pixels takes every whole pixel its widened bounds hold, and no other", () => {
    const region = hitRegion({ character: boxOf({ left: 10.5, top: 20.25, width: 100, height: 50.5 }), bubble: null, quickChat: null }, 1);
    // [2.5, 118.5] x [12.25, 78.75]: pixels 3..118 and 13..78.
    expect(region).toEqual({ whole: false, rects: [{ x: 3, y: 13, width: 116, height: 66 }] });
  });
});

/** A page whose drawn boxes the test changes. */
function drawnPage() {
  const page: { character: Box | null; bubble: Box | null; quickChat: ReturnType<PageMeasure["quickChat"]> } = {
    character,
    bubble: null,
    quickChat: { box: boxOf({ left: 35, top: 320, width: 142, height: 20 }), focused: false, hasText: false },
  };
  const measure: PageMeasure = {
    character: () => page.character,
    bubble: () => page.bubble,
    quickChat: () => page.quickChat,
    panel: () => null,
    viewport: () => ({ width: 212, height: 360 }),
  };
  return { page, measure };
}

function pointerShell(opts: { onboarding?: boolean; random?: number[] } = {}) {
  const sim = simulatedWindow({ x: 100, y: 100, width: 212, height: 360 });
  const payload = bootstrapPayload({ onboarding_needed: opts.onboarding ?? false, settings: { ...bootstrapPayload().settings, position_x: 100, position_y: 100, width: 212, height: 360 } });
  const { page, measure } = drawnPage();
  const played: string[] = [];
  const { shell, host, errors } = desktopShell(
    { bootstrap_voxa: payload, ...sim.answers },
    { random: opts.random, deps: { measure: () => measure, storage: memoryStorage(), sounds: { play: (n) => void played.push(n), playEmotion: () => {} } } },
  );
  const regions = () => host.calls.filter((c) => c.cmd === "plugin:window|set_input_region").map((c) => c.args);
  return { shell, host, sim, page, errors, regions, played };
}

// The character at (12, 2) 188 x 188 widened by 8; the quick-chat field at (35, 320) 142 x 20 widened by 4.
const CHARACTER_AREA = { x: 4, y: -6, width: 205, height: 205 };
const FIELD_AREA = { x: 31, y: 316, width: 151, height: 29 };

describe("input region", () => {
  it("after boot the window takes only the hit areas, sent once; nothing polls the cursor", async () => {
    const { shell, host, regions } = pointerShell();
    await shell.start();
    await shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    expect(regions().at(-1)).toEqual({ rects: [CHARACTER_AREA, FIELD_AREA] });
    const sent = regions().length;
    await vi.advanceTimersByTimeAsync(10_000);
    shell.pointer.layoutChanged();
    await vi.advanceTimersByTimeAsync(50);
    expect(regions().length).toBe(sent);
    expect(host.calls.filter((c) => /cursor_position|set_ignore_cursor_events/.test(c.cmd))).toEqual([]);
    expect(shell.pointer.inputRegion()).toEqual({ whole: false, rects: [CHARACTER_AREA, FIELD_AREA] });
    shell.stop();
  });

  it("follows the drawn bubble, the field and the character's scale, and sends only changes", async () => {
    const { shell, page, regions } = pointerShell();
    await shell.start();
    await shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    const before = regions().length;

    // A bubble is drawn: the store's text change measures again.
    page.bubble = boxOf({ left: 40, top: 200, width: 132, height: 60 });
    shell.bubble.show("Hello there");
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().at(-1)).toEqual({ rects: [CHARACTER_AREA, { x: 36, y: 196, width: 141, height: 69 }, FIELD_AREA] });

    // The bubble grows in place (a layout event of the page).
    page.bubble = boxOf({ left: 40, top: 180, width: 132, height: 80 });
    shell.pointer.layoutChanged();
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().at(-1)).toEqual({ rects: [CHARACTER_AREA, { x: 36, y: 176, width: 141, height: 89 }, FIELD_AREA] });

    // At scale 1.8 the character's margin is 14.4 px.
    page.bubble = null;
    page.character = boxOf({ left: 0, top: 2, width: 338, height: 338 });
    shell.store.set((s) => ({ bubbleText: null, settings: s.settings ? { ...s.settings, scale: 1.8 } : null }));
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().at(-1)).toEqual({ rects: [{ x: -14, y: -12, width: 367, height: 367 }, FIELD_AREA] });

    // Typing into the field (its text is in the store) takes the whole window.
    page.quickChat = { ...page.quickChat!, hasText: true };
    shell.chat.setComposerText("hi");
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().at(-1)).toEqual({ whole: true });
    expect(regions().length).toBe(before + 4);
    shell.stop();
  });

  type Taker = (t: ReturnType<typeof pointerShell>) => void;
  it.each<[string, Taker]>([
    ["the open panel", ({ shell }) => shell.window.setPanelOpen(true)],
    ["a held press", ({ shell }) => shell.pointer.press({ id: 1, x: 50, y: 50 })],
    [
      "focus in the quick-chat field",
      ({ shell, page }) => {
        page.quickChat = { ...page.quickChat!, focused: true };
        shell.pointer.quickChatFocused();
      },
    ],
  ])("%s takes the whole window, and the hit areas come back after it", async (_, take) => {
    const t = pointerShell();
    const { shell, page, regions } = t;
    await shell.start();
    await shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    take(t);
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().at(-1)).toEqual({ whole: true });
    shell.window.setPanelOpen(false);
    shell.pointer.release({ id: 1, x: 50, y: 50 }, true);
    page.quickChat = { ...page.quickChat!, focused: false };
    shell.pointer.layoutChanged();
    await shell.window.settled();
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().at(-1)).toEqual({ rects: [CHARACTER_AREA, FIELD_AREA] });
    shell.stop();
  });

  it("booting, onboarding and a page without its character keep the whole window the page starts with", async () => {
    const onboarding = pointerShell({ onboarding: true });
    await vi.advanceTimersByTimeAsync(10);
    expect(onboarding.shell.pointer.inputRegion()).toEqual({ whole: true });
    await onboarding.shell.start();
    await onboarding.shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    expect(onboarding.regions()).toEqual([]);
    expect(onboarding.shell.pointer.inputRegion()).toEqual({ whole: true });
    onboarding.shell.stop();

    const bare = pointerShell();
    bare.page.character = null;
    await bare.shell.start();
    await bare.shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    expect(bare.regions()).toEqual([]);
    // Once the character is drawn, its hit areas.
    bare.page.character = character;
    bare.shell.pointer.layoutChanged();
    await vi.advanceTimersByTimeAsync(10);
    expect(bare.regions()).toEqual([{ rects: [CHARACTER_AREA, FIELD_AREA] }]);
    bare.shell.stop();
  });

  it("a failed update logs, and the next change sends the region again", async () => {
    const { shell, host, errors, regions } = pointerShell();
    host.answers["plugin:window|set_input_region"] = () => Promise.reject("no window");
    await shell.start();
    await shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    expect(errors.some((e) => e[0] === "Failed to update the window's input region")).toBe(true);
    expect(shell.pointer.inputRegion()).toBeNull();
    host.answers["plugin:window|set_input_region"] = null;
    const failed = regions().length;
    shell.pointer.layoutChanged();
    await vi.advanceTimersByTimeAsync(10);
    expect(regions().length).toBe(failed + 1);
    expect(shell.pointer.inputRegion()).toEqual({ whole: false, rects: [CHARACTER_AREA, FIELD_AREA] });
    shell.stop();
  });

  it("real pointer moves over the hit areas spark at most every 320 ms, elsewhere never", async () => {
    const { shell } = pointerShell({ random: [0.2] });
    await shell.start();
    await shell.window.settled();
    await vi.advanceTimersByTimeAsync(50);
    const sparks = () => shell.store.get().sparks.map((k) => [k.x, k.y]);
    shell.pointer.hover({ x: 100, y: 100 });
    await vi.advanceTimersByTimeAsync(100);
    shell.pointer.hover({ x: 110, y: 100 });
    shell.pointer.hover({ x: 300, y: 100 });
    await vi.advanceTimersByTimeAsync(230);
    shell.pointer.hover({ x: 300, y: 100 });
    shell.pointer.hover({ x: 4, y: 50 });
    expect(sparks()).toEqual([
      [100, 100],
      [4, 50],
    ]);
    // Not while the panel holds the window.
    shell.window.setPanelOpen(true);
    await vi.advanceTimersByTimeAsync(400);
    const shown = sparks().length;
    shell.pointer.hover({ x: 100, y: 100 });
    expect(sparks().length).toBe(shown);
    shell.stop();
  });
});

describe("hover sparks belong over the companion", () => {
  // The character at (12, 2) 188 x 188, the bubble at (40, 200) 132 x 60, the field at (35, 320) 142 x 20.
  const points = {
    character: { x: 100, y: 100 },
    bubble: { x: 60, y: 230 },
    field: { x: 100, y: 330 },
    elsewhere: { x: 205, y: 300 },
  } as const;
  it.each([
    ["neither focus nor text", false, false, { character: true, bubble: true, field: false, elsewhere: false }],
    ["the field focused", true, false, { character: true, bubble: true, field: false, elsewhere: false }],
    ["text in the field", false, true, { character: true, bubble: true, field: false, elsewhere: false }],
    ["the field focused with text", true, true, { character: true, bubble: true, field: false, elsewhere: false }],
  ])("with %s", async (_, focused, hasText, sparks) => {
    const { shell, page } = pointerShell({ random: [0.2] });
    await shell.start();
    await shell.window.settled();
    page.bubble = boxOf({ left: 40, top: 200, width: 132, height: 60 });
    page.quickChat = { box: boxOf({ left: 35, top: 320, width: 142, height: 20 }), focused, hasText };
    shell.bubble.show("Hello there");
    shell.pointer.layoutChanged();
    await vi.advanceTimersByTimeAsync(50);
    for (const [where, wanted] of Object.entries(sparks) as [keyof typeof points, boolean][]) {
      const before = shell.store.get().sparks.length;
      shell.pointer.hover(points[where]);
      expect([where, shell.store.get().sparks.length - before]).toEqual([where, wanted ? 1 : 0]);
      await vi.advanceTimersByTimeAsync(330);
    }
    shell.stop();
  });
});

describe("press, click and double click", () => {
  it.each([
    [6, false],
    [7, true],
  ])("a press that moves %i px is a drag: %s", async (dx, drag) => {
    const { shell, host } = pointerShell();
    await shell.start();
    await shell.window.settled();
    const moved: number[] = [];
    const clicks: number[] = [];
    vi.spyOn(shell.play.idle, "movedLine").mockImplementation((d) => void moved.push(d));
    vi.spyOn(shell.play.idle, "clickLine").mockImplementation(() => void clicks.push(1));
    host.calls.length = 0;
    shell.pointer.press({ id: 1, x: 50, y: 50 });
    shell.pointer.move({ id: 2, x: 90, y: 90 });
    shell.pointer.move({ id: 1, x: 50 + dx, y: 50 });
    shell.pointer.release({ id: 1, x: 50 + dx, y: 50 }, false);
    shell.pointer.click();
    await vi.advanceTimersByTimeAsync(300);
    const cmds = host.calls.map((c) => c.cmd);
    expect(cmds.includes("plugin:window|start_dragging")).toBe(drag);
    expect(cmds.includes("capture_window_state")).toBe(drag);
    expect(moved).toEqual(drag ? [dx] : []);
    expect(clicks).toEqual(drag ? [] : [1]);
    shell.stop();
  });

  // The window manager moves the window after the page saw the release (or
  // never lets the release through): the save waits for the window to rest.
  it.each([
    ["a release before the window stopped", true],
    ["no release at all", false],
  ])("a drag's save stores where the window came to rest, with %s", async (_, released) => {
    const { shell, host, sim } = pointerShell();
    await shell.start();
    await shell.window.settled();
    const saves: Array<{ x: number; y: number }> = [];
    host.answers.capture_window_state = () => {
      saves.push({ x: sim.win.x, y: sim.win.y });
      return null;
    };
    shell.pointer.press({ id: 1, x: 50, y: 50 });
    shell.pointer.move({ id: 1, x: 70, y: 60 });
    if (released) shell.pointer.release({ id: 1, x: 70, y: 60 }, false);
    // The window travels for about 900 ms, holding still for 120 ms half-way.
    for (let i = 1; i <= 12; i++) {
      if (i !== 6) Object.assign(sim.win, { x: sim.win.x + 15, y: sim.win.y + 8 });
      await vi.advanceTimersByTimeAsync(i === 6 ? 50 : 70);
    }
    const end = { x: sim.win.x, y: sim.win.y };
    await vi.advanceTimersByTimeAsync(400);
    // One save, of the place where it stopped (none at the short pause).
    expect(saves).toEqual([end]);
    shell.stop();
  });

  it("a cancelled press gives neither a moved line nor a save", async () => {
    const { shell, host } = pointerShell();
    await shell.start();
    const moved: number[] = [];
    vi.spyOn(shell.play.idle, "movedLine").mockImplementation((d) => void moved.push(d));
    host.calls.length = 0;
    shell.pointer.press({ id: 1, x: 0, y: 0 });
    shell.pointer.move({ id: 1, x: 40, y: 0 });
    shell.pointer.release({ id: 1, x: 40, y: 0 }, true);
    expect(moved).toEqual([]);
    expect(host.calls.map((c) => c.cmd)).not.toContain("capture_window_state");
    shell.stop();
  });

  it("two clicks within 230 ms give one click line; a double click taps and opens the panel without one", async () => {
    const { shell, played } = pointerShell();
    await shell.start();
    let clicks = 0;
    vi.spyOn(shell.play.idle, "clickLine").mockImplementation(() => void (clicks += 1));
    shell.pointer.click();
    await vi.advanceTimersByTimeAsync(100);
    shell.pointer.click();
    await vi.advanceTimersByTimeAsync(300);
    expect(clicks).toBe(1);
    shell.pointer.click();
    shell.pointer.click();
    await shell.pointer.doubleClick();
    await vi.advanceTimersByTimeAsync(300);
    expect(clicks).toBe(1);
    expect(played).toContain("tap");
    expect(shell.store.get().panelOpen).toBe(true);
    shell.stop();
  });

  it("during onboarding clicks and double clicks do nothing and the window takes the mouse", async () => {
    const { shell, regions } = pointerShell({ onboarding: true });
    await shell.start();
    let clicks = 0;
    vi.spyOn(shell.play.idle, "clickLine").mockImplementation(() => void (clicks += 1));
    shell.pointer.click();
    await shell.pointer.doubleClick();
    await vi.advanceTimersByTimeAsync(1000);
    expect(clicks).toBe(0);
    expect(shell.store.get().panelOpen).toBe(false);
    expect(regions()).toEqual([]);
    expect(shell.pointer.inputRegion()).toEqual({ whole: true });
    shell.stop();
  });

  it("sparks are capped at 12 and each removes itself", async () => {
    const { shell } = pointerShell();
    for (let i = 0; i < 15; i += 1) shell.sparks.spawn(i, i);
    expect(shell.store.get().sparks.map((k) => k.x)).toEqual([3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
    await vi.advanceTimersByTimeAsync(1200);
    expect(shell.store.get().sparks).toEqual([]);
    shell.stop();
  });
});
