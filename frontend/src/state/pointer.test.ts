import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeAnswer } from "../host/fakeHost";
import { insideHitArea } from "./pointer";
import { bootstrapPayload, desktopShell, memoryStorage } from "./testkit";
import { boxOf, type PageMeasure } from "./windowDom";
import { simulatedWindow } from "./windowTestkit";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const character = boxOf({ left: 12, top: 2, width: 188, height: 188 });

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
  });

  it("the quick-chat field counts everywhere while it has focus or holds text", () => {
    const box = boxOf({ left: 35, top: 320, width: 142, height: 20 });
    expect(insideHitArea({ x: 500, y: 500 }, { character, bubble: null, quickChat: { box, focused: true, hasText: false } }, 1)).toBe(true);
    expect(insideHitArea({ x: 500, y: 500 }, { character, bubble: null, quickChat: { box, focused: false, hasText: true } }, 1)).toBe(true);
  });
});

function pointerShell(opts: { onboarding?: boolean } = {}) {
  const sim = simulatedWindow({ x: 100, y: 100, width: 212, height: 360 });
  const cursor = { x: 0, y: 0 };
  const extra: Record<string, FakeAnswer> = { "plugin:window|cursor_position": () => ({ ...cursor }) };
  const payload = bootstrapPayload({ onboarding_needed: opts.onboarding ?? false, settings: { ...bootstrapPayload().settings, position_x: 100, position_y: 100, width: 212, height: 360 } });
  const measure: PageMeasure = { character: () => character, bubble: () => null, quickChat: () => null, panel: () => null, viewport: () => ({ width: 212, height: 360 }) };
  const played: string[] = [];
  const { shell, host, errors } = desktopShell(
    { bootstrap_voxa: payload, ...sim.answers, ...extra },
    { deps: { measure: () => measure, storage: memoryStorage(), sounds: { play: (n) => void played.push(n), playEmotion: () => {} } } },
  );
  const ignores = () => host.calls.filter((c) => c.cmd.endsWith("set_ignore_cursor_events")).map((c) => c.args.ignore);
  return { shell, host, sim, cursor, errors, ignores, played };
}

describe("click-through poll", () => {
  it("follows scripted cursor positions, sending the flag only when it changes", async () => {
    const { shell, cursor, ignores, sim } = pointerShell();
    await shell.start();
    await shell.window.settled();
    const inWindow = (x: number, y: number) => Object.assign(cursor, { x: sim.win.x + x, y: sim.win.y + y });
    inWindow(300, 300);
    await vi.advanceTimersByTimeAsync(200);
    expect(ignores()).toEqual([true]);
    inWindow(100, 100);
    await vi.advanceTimersByTimeAsync(200);
    inWindow(4, 50);
    await vi.advanceTimersByTimeAsync(200);
    inWindow(3, 50);
    await vi.advanceTimersByTimeAsync(200);
    expect(ignores()).toEqual([true, false, true]);
    shell.stop();
  });

  it("the open panel takes the mouse without reading the cursor", async () => {
    const { shell, host, cursor, ignores } = pointerShell();
    await shell.start();
    await shell.window.settled();
    Object.assign(cursor, { x: 5000, y: 5000 });
    await vi.advanceTimersByTimeAsync(200);
    expect(ignores()).toEqual([true]);
    shell.actions.setPanelOpen(true);
    await shell.window.settled();
    host.calls.length = 0;
    await vi.advanceTimersByTimeAsync(1000);
    expect(ignores()).toEqual([]);
    expect(host.calls.filter((c) => c.cmd.endsWith("cursor_position"))).toEqual([]);
    expect(shell.pointer.clickThrough()).toBe(false);
    shell.stop();
  });

  it("a failed poll logs and the next one still comes", async () => {
    const { shell, host, errors } = pointerShell();
    await shell.start();
    host.answers["plugin:window|cursor_position"] = () => Promise.reject("no pointer");
    await vi.advanceTimersByTimeAsync(150);
    const failures = errors.filter((e) => e[0] === "Failed to poll cursor pass-through").length;
    await vi.advanceTimersByTimeAsync(140);
    expect(errors.filter((e) => e[0] === "Failed to poll cursor pass-through").length).toBeGreaterThan(failures);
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
    shell.pointer.setLines({ moved: (d) => void moved.push(d), click: () => void clicks.push(1) });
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
    shell.pointer.setLines({ moved: (d) => void moved.push(d) });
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
    shell.pointer.setLines({ click: () => void (clicks += 1) });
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
    const { shell, ignores } = pointerShell({ onboarding: true });
    await shell.start();
    let clicks = 0;
    shell.pointer.setLines({ click: () => void (clicks += 1) });
    shell.pointer.click();
    await shell.pointer.doubleClick();
    await vi.advanceTimersByTimeAsync(1000);
    expect(clicks).toBe(0);
    expect(shell.store.get().panelOpen).toBe(false);
    expect(ignores()).toEqual([]);
    shell.stop();
  });

  it("sparks are capped at 12 and each removes itself", async () => {
    const { shell } = pointerShell();
    for (let i = 0; i < 15; i += 1) shell.pointer.spawnSpark(i, i);
    expect(shell.store.get().sparks.map((k) => k.x)).toEqual([3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
    await vi.advanceTimersByTimeAsync(1200);
    expect(shell.store.get().sparks).toEqual([]);
    shell.stop();
  });
});
