import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { createBridge } from "../host/bridge";
import { createFakeHost, type FakeAnswer } from "../../test/fakeHost";
import type { EngineCommands } from "../records";
import { createApp } from "../app/app";
import { bootstrapPayload, memoryStorage } from "../../test/shellKit";
import { boxOf, type PageMeasure } from "./windowDom";
import { simulatedWindow } from "../../test/windowKit";
import type { Box } from "./windowGeometry";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

/** The character drawn at the top centre of the compact window, or at the left edge of the expanded one (at the top it was given beside the panel). */
function layoutMeasure(state: () => { expanded: boolean; width: number; top?: number | null; left?: boolean }): PageMeasure {
  const expandedTop = () => {
    const top = state().top;
    return top === null || top === undefined ? 20 : top - 94;
  };
  const character = (): Box =>
    state().expanded
      ? boxOf({ left: state().left ? state().width - 2 - 188 : 2, top: expandedTop(), width: 188, height: 188 }) : boxOf({ left: (state().width - 188) / 2, top: 2, width: 188, height: 188 });
  return { character, bubble: () => null, quickChat: () => null, panel: () => null, viewport: () => ({ width: state().width, height: 560 }) };
}

function windowShell(payload = bootstrapPayload(), extra: Record<string, FakeAnswer> = {}) {
  const sim = simulatedWindow();
  const host = createFakeHost({ "plugin:app|version": "1.0.0", "plugin:autostart|is_enabled": false, bootstrap_voxa: payload, ...sim.answers, ...extra });
  const errors: unknown[][] = [];
  const log = { error: (...a: unknown[]) => void errors.push(a), warn: (...a: unknown[]) => void errors.push(a) };
  const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
  const storage = memoryStorage();
  // The page draws a new layout after the shell's own listeners have run.
  let drawnExpanded = false;
  let drawnTop: number | null = null;
  let drawnLeft = false;
  const measure = layoutMeasure(() => ({ expanded: drawnExpanded, width: sim.win.width, top: drawnTop, left: drawnLeft }));
  const shell = createApp({ bridge, clock: systemClock, random: sequenceRandom([0.99]), desktop: true, online: true, log, measure: () => measure, storage });
  shell.store.subscribe((s) => {
    drawnExpanded = s.panelOpen || s.onboarding;
    drawnTop = s.panelOpen ? s.characterTop : null;
    drawnLeft = s.panelOpen && s.panelSide === "left";
  });
  const sets = () =>
    host.calls
      .filter((c) => /set_(min_size|size|position)$/.test(c.cmd))
      .map((c) => `${c.cmd.split("|")[1]} ${c.args.width ?? c.args.x},${c.args.height ?? c.args.y}`);
  return { shell, host, sim, errors, storage, sets, measure };
}

describe("window modes", () => {
  it("boot places the compact window around the character, then open and close move it beside the panel and back", async () => {
    const { shell, sets, host } = windowShell();
    await shell.start();
    await shell.window.settled();
    // Character centre (120, 96) in the 240 x 240 window at (80, 80): screen (200, 176); the
    // compact layout draws it at (106, 96).
    expect(sets()).toEqual(["set_min_size 212,360", "set_size 212,360", "set_position 94,80"]);
    expect(shell.window.modeKey()).toBe("compact");
    host.calls.length = 0;

    await shell.pointer.doubleClick();
    await shell.window.settled();
    // The anchor: centre (106, 96) of the compact window at (94, 80) -> (200, 176); right side, lx 96, ly 96.
    expect(sets()).toEqual(["set_min_size 640,560", "set_size 694,560", "set_position 104,80"]);
    expect(shell.window.modeKey()).toBe("expanded-right-460x520");
    expect(shell.store.get().characterTop).toBe(96);
    // The open panel takes the mouse.
    await vi.advanceTimersByTimeAsync(10);
    expect(shell.pointer.inputRegion()).toEqual({ whole: true });
    host.calls.length = 0;

    shell.window.setPanelOpen(false);
    await shell.window.settled();
    // Character centre (96, 96) in the expanded window -> screen (200, 176): back where it stood.
    expect(sets()).toEqual(["set_min_size 212,360", "set_size 212,360", "set_position 94,80"]);
    shell.stop();
  });

  it.each([
    ["in the middle of the screen", { x: 600, y: 300 }],
    ["near the bottom of the work area", { x: 600, y: 1040 - 360 }],
    ["near the right edge (the panel opens to the left)", { x: 1920 - 212, y: 300 }],
  ])("the character keeps its screen point %s, and ten open-close cycles leave the window where it was", async (_, at) => {
    const { shell, sim, measure } = windowShell();
    await shell.start();
    await shell.window.settled();
    const centre = () => {
      const box = measure.character()!;
      return { x: sim.win.x + box.left + box.width / 2, y: sim.win.y + box.top + box.height / 2 };
    };
    // The user has put the compact window here.
    Object.assign(sim.win, at);
    const start = { ...sim.win };
    const before = centre();
    for (let i = 0; i < 10; i++) {
      await shell.pointer.doubleClick();
      await shell.window.settled();
      expect(sim.win.width).toBe(694);
      expect(centre()).toEqual(before);
      shell.window.setPanelOpen(false);
      await shell.window.settled();
      expect(sim.win).toEqual(start);
    }
    shell.stop();
  });

  it("a quick open-and-close ends in the compact size, one application at a time", async () => {
    const { shell, sets, host, sim } = windowShell();
    await shell.start();
    await shell.window.settled();
    host.calls.length = 0;
    shell.window.setPanelOpen(true);
    shell.window.setPanelOpen(false);
    shell.window.setPanelOpen(true);
    shell.window.setPanelOpen(false);
    await shell.window.settled();
    // The open was applied, and the close after it; nothing ran interleaved.
    expect(sets()).toEqual([
      "set_min_size 640,560",
      "set_size 694,560",
      expect.stringMatching(/^set_position /),
      "set_min_size 212,360",
      "set_size 212,360",
      expect.stringMatching(/^set_position /),
    ]);
    expect([sim.win.width, sim.win.height]).toEqual([212, 360]);
    expect(shell.window.modeKey()).toBe("compact");
    shell.stop();
  });

  it("onboarding takes the centred expanded window; completing it goes compact", async () => {
    const { shell, sets, host } = windowShell(bootstrapPayload({ onboarding_needed: true }));
    await shell.start();
    await shell.window.settled();
    expect(shell.window.modeKey()).toBe("expanded-center-460x520");
    expect(sets().slice(0, 2)).toEqual(["set_min_size 640,560", "set_size 694,560"]);
    host.calls.length = 0;
    shell.store.set({ onboarding: false });
    await shell.window.settled();
    expect(sets().slice(0, 2)).toEqual(["set_min_size 212,360", "set_size 212,360"]);
    shell.stop();
  });

  it("a failed read logs, keeps the key, and the next change tries again", async () => {
    let fail = true;
    const { shell, errors } = windowShell(bootstrapPayload(), {
      "plugin:window|scale_factor": () => (fail ? Promise.reject("gone") : 1),
    });
    await shell.start();
    await shell.window.settled();
    expect(shell.window.modeKey()).toBeNull();
    expect(errors.map((e) => e[0])).toContain("Failed to apply Tavizo window mode");
    fail = false;
    shell.window.setPanelOpen(true);
    await shell.window.settled();
    expect(shell.window.modeKey()).toBe("expanded-right-460x520");
    shell.stop();
  });

  it("a scale change resizes nothing until the mode changes, and saves the window state", async () => {
    const { shell, host, sim } = windowShell();
    await shell.start();
    await shell.window.settled();
    shell.window.setPanelOpen(true);
    await shell.window.settled();
    host.calls.length = 0;
    await shell.window.setCharacterScale(2.5);
    expect(shell.store.get().settings!.scale).toBe(1.8);
    expect(host.calls.map((c) => c.cmd)).toEqual(["capture_window_state"]);
    expect(host.calls[0]!.args).toEqual({ alwaysOnTop: true, scale: 1.8, opacity: 1 });
    shell.window.setPanelOpen(false);
    await shell.window.settled();
    expect([sim.win.width, sim.win.height]).toEqual([362, 510]);
    shell.stop();
  });

  it("always-on-top goes to the back end and the settings; the panel size is clamped and stored", async () => {
    const { shell, host, storage } = windowShell();
    await shell.start();
    await shell.window.settled();
    host.calls.length = 0;
    await shell.window.applyAlwaysOnTop(false);
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([["update_always_on_top", { alwaysOnTop: false }]]);
    expect(shell.store.get().settings!.always_on_top).toBe(false);
    shell.window.setPanelSize({ width: 2000, height: 100.4 });
    expect(shell.store.get().panelSize).toEqual({ width: 780, height: 360 });
    expect(storage.data.get("tavizo-chat-panel-size-v1")).toBe('{"width":780,"height":360}');
    shell.stop();
  });

  it("without settings no mode is applied", async () => {
    const { shell, sets } = windowShell(bootstrapPayload(), { bootstrap_voxa: () => Promise.reject("failed") });
    await shell.start();
    shell.window.setPanelOpen(true);
    await shell.window.settled();
    expect(sets()).toEqual([]);
    shell.stop();
  });
});

describe("the periodic window save", () => {
  const captures = (host: { calls: { cmd: string }[] }) => host.calls.filter((c) => c.cmd === "capture_window_state").length;

  it("stores the window only when its place, size or flags changed, and at least once a minute", async () => {
    const { shell, host, sim } = windowShell();
    await shell.start();
    await shell.window.settled();
    host.calls.length = 0;

    // A window that sits still is stored once, not every 8 s.
    await vi.advanceTimersByTimeAsync(8_000 * 4);
    expect(captures(host)).toBe(1);

    // Moved by the window manager: the next tick stores it.
    sim.win.x += 30;
    await vi.advanceTimersByTimeAsync(8_000);
    expect(captures(host)).toBe(2);

    // A new settings record (another writer ran) forgets the last write.
    const settings = shell.store.get().settings!;
    shell.store.set({ settings: { ...settings } });
    await vi.advanceTimersByTimeAsync(8_000);
    expect(captures(host)).toBe(3);

    // Unchanged, it is still stored once a minute.
    await vi.advanceTimersByTimeAsync(56_000);
    expect(captures(host)).toBe(3);
    await vi.advanceTimersByTimeAsync(8_000);
    expect(captures(host)).toBe(4);
    shell.stop();
  });
});
