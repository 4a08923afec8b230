// Behaviours of the whole page where several areas meet: the status chip's
// look, what a start says and plays, a mini-game round, the voice previews,
// the always-on microphone's end, the proactive poll's set-up and the unload
// save, and the modal keyboard rules.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderToString } from "preact-render-to-string";
import { h } from "preact";
import { bootstrapPayload, desktopShell, memoryStorage, profile } from "../../test/shellKit";
import { DEFAULT_CONFIG, type AppConfig } from "../records";
import type { FakeAnswer } from "../../test/fakeHost";
import { fakeVoicePlatform } from "../../test/fakeVoicePlatform";
import * as G from "../play/miniGames";
import { CompactView } from "../views/compact/CompactView";
import { cycleFocus, topmostModal } from "../views/panel/modalFocus";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

// The stylesheet as written (the test runner hands CSS imports over empty).
const nodeFs = "node:fs";
const { readFileSync } = (await import(nodeFs)) as { readFileSync(path: URL, encoding: "utf8"): string };
const styleSheet = readFileSync(new URL("../style.css", import.meta.url), "utf8");

const config = (over: Partial<AppConfig> = {}): AppConfig => ({ ...DEFAULT_CONFIG, onboarding_completed: true, ...over });

function pageShell(answers: Record<string, FakeAnswer>, opts: { online?: boolean; config?: Partial<AppConfig> } = {}) {
  const played: string[] = [];
  const fake = fakeVoicePlatform();
  const t = desktopShell(
    { bootstrap_voxa: bootstrapPayload({ config: config(opts.config) }), capture_window_state: null, ...answers },
    {
      online: opts.online,
      deps: {
        sounds: { play: (n) => void played.push(n), playEmotion: (f) => void played.push(`emotion:${f}`) },
        voicePlatform: fake.platform,
        storage: memoryStorage(),
        measure: () => ({ character: () => null, viewport: () => ({ width: 240, height: 240 }) }) as never,
      },
    },
  );
  return { ...t, played, fake, calls: (cmd: string) => t.host.calls.filter((c) => c.cmd === cmd) };
}

describe("status chip", () => {
  const css = styleSheet.replace(/\/\*[\s\S]*?\*\//g, "");
  const rules = [...css.matchAll(/([^{}]+)\{([^{}]*)\}/g)].map((m) => ({ selector: m[1]!.trim().replace(/\s+/g, " "), body: m[2]! }));
  const opacityOf = (selector: string) =>
    rules.filter((r) => r.selector === selector).map((r) => /opacity:\s*([\d.]+)/.exec(r.body)?.[1]).filter((v) => v !== undefined);

  it("is faint at rest and brightens only while the pointer is over the character", () => {
    expect(opacityOf(".tavizo-status-chip")).toEqual(["0.35"]);
    expect(opacityOf(".tavizo-character:hover ~ .tavizo-status-chip")).toEqual(["0.8"]);
  });

  it.each([
    ["at rest", {}, null],
    ["with text in the quick chat", { composerText: "hai" }, "0.9"],
    ["while feeding", { profile: profile({ activity_state: "feeding", activity_until: new Date(Date.now() + 30_000).toISOString() }) }, "0.9"],
  ])("%s its own opacity is %s", async (_name, state, opacity) => {
    const t = pageShell({});
    await t.shell.start();
    t.shell.store.set(state);
    const html = renderToString(h(CompactView, { app: t.shell, measure: () => ({ character: () => null, viewport: () => ({ width: 240, height: 240 }) }) as never }));
    const chip = /<div class="tavizo-status-chip[^"]*"[^>]*style="([^"]*)"/.exec(html)?.[1] ?? "";
    expect(/opacity:\s*([\d.]+)/.exec(chip)?.[1] ?? null).toBe(opacity);
    t.shell.stop();
  });
});

describe("the start", () => {
  it.each([
    [true, true, null, []],
    [true, false, null, []],
    [false, true, "Tavizo perlu internet", ["bubble_pop"]],
    [false, false, "Tavizo perlu internet", []],
  ])("online %s, effects %s: bubble %s, sounds %j", async (online, effects, bubble, sounds) => {
    const t = pageShell({}, { online, config: { sound_effects_enabled: effects } });
    await t.shell.start();
    await vi.advanceTimersByTimeAsync(0);
    const s = t.shell.store.get();
    if (bubble === null) expect(s.bubbleText).toBeNull();
    else expect(s.bubbleText).toContain(bubble);
    expect(s.emotion).toBe(online ? "idle" : "confused");
    expect(t.played).toEqual(sounds);
    // Later faces chirp as usual when the effects are on.
    await vi.advanceTimersByTimeAsync(3000);
    t.shell.faces.set("happy");
    expect(t.played.includes("emotion:happy")).toBe(effects);
    t.shell.stop();
  });

  it("a connection change while booting is only remembered; the start then tells it once", async () => {
    let answer: (v: unknown) => void = () => {};
    const t = pageShell({ bootstrap_voxa: () => new Promise((r) => (answer = r)) }, { online: true, config: { sound_effects_enabled: false } });
    const started = t.shell.start();
    t.shell.setOnline(false);
    expect(t.shell.store.get().bubbleText).toBeNull();
    answer(bootstrapPayload({ config: config({ sound_effects_enabled: false }) }));
    await started;
    expect(t.shell.store.get().online).toBe(false);
    expect(t.shell.store.get().bubbleText).toContain("offline");
    expect(t.played).toEqual([]);
    t.shell.stop();
  });
});

describe("a mini-game round", () => {
  type Step = ["start", number] | ["tick"] | ["stale-tick"] | ["win"] | ["loss"] | ["switch"];
  const run = (steps: Step[]) => {
    let r = G.firstRound();
    let serial = r.serial;
    for (const step of steps) {
      if (step[0] === "start") {
        r = G.startRound(r, step[1], "en");
        serial = r.serial;
      } else if (step[0] === "tick") r = G.tickRound(r, r.serial, "en");
      // A tick of the round that was running before the last start or switch.
      else if (step[0] === "stale-tick") r = G.tickRound(r, serial, "en");
      else if (step[0] === "win") r = G.winRound(r, "Correct!", "en");
      else if (step[0] === "loss") r = G.lossRound(r, "Nope.");
      else r = G.switchRound(r, "en");
    }
    return r;
  };

  it.each<[string, Step[], Partial<G.Round>]>([
    ["a switch right after a win keeps wins and streak", [["start", 45], ["win"], ["switch"], ["stale-tick"]], { active: false, secondsLeft: 0, wins: 1, streak: 1, message: "Game switched. Press Start for a new round." }],
    ["the tick that fires after a switch is not a time-out", [["start", 2], ["win"], ["tick"], ["switch"], ["stale-tick"], ["stale-tick"]], { wins: 1, streak: 1, message: "Game switched. Press Start for a new round." }],
    ["a switch while no round runs says so too", [["switch"]], { active: false, message: "Game switched. Press Start for a new round." }],
    ["the time running out ends the round and the streak", [["start", 2], ["win"], ["win"], ["tick"], ["tick"]], { active: false, wins: 2, streak: 0, message: "Time is up. Press Start to begin a new round." }],
    ["a win says the seconds left", [["start", 30], ["tick"], ["win"]], { active: true, secondsLeft: 29, message: "Correct! 29s remaining." }],
    ["a restart keeps wins and streak and refills the clock", [["start", 30], ["win"], ["tick"], ["start", 30]], { secondsLeft: 30, wins: 1, streak: 1 }],
    ["a loss ends the streak, not the round", [["start", 30], ["win"], ["loss"]], { active: true, wins: 1, streak: 0, message: "Nope." }],
  ])("%s", (_name, steps, expected) => {
    expect(run(steps)).toMatchObject(expected);
  });
});

describe("voice previews", () => {
  it.each([
    ["plays", { audio_base64: btoa("x"), mime_type: "audio/mpeg" }, ["Playing voice preview...", "Voice preview played"], null],
    ["has no key", () => Promise.reject("OpenAI API key is not configured"), ["Playing voice preview...", "OpenAI API key is not configured"], "OpenAI API key is not configured"],
    ["is refused", () => Promise.reject("status=401 Unauthorized body={}"), ["Playing voice preview...", "status=401 Unauthorized body={}"], "status=401 Unauthorized body={}"],
  ])("a voice that %s: the settings notices at 1,800 ms and the onboarding bubble", async (_name, answer, notices, bubble) => {
    const t = pageShell({ synthesize_speech: answer as FakeAnswer }, { config: { language: "en" } });
    await t.shell.start();
    const shown: Array<[string, number | undefined]> = [];
    const done = t.shell.voice.previewVoice((line, ms) => void shown.push([line, ms]));
    await vi.advanceTimersByTimeAsync(1799);
    expect(shown.map(([l]) => l)).toEqual(["Playing voice preview..."]);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(shown.map(([l]) => l)).toEqual(notices);
    if (bubble === null) expect(shown.at(-1)![1]).toBe(2200);

    const onboarding = t.shell.voice.previewVoiceProfile("en", "robot_m1");
    await vi.advanceTimersByTimeAsync(0);
    if (bubble !== null) expect(t.shell.store.get().bubbleText).toBe(bubble);
    await vi.advanceTimersByTimeAsync(1800);
    await onboarding;
    if (bubble !== null) expect(t.shell.store.get().bubbleText).toBe(bubble);
    t.shell.stop();
  });
});

describe("the always-on microphone after a transcription failure", () => {
  const clip = () => new Blob([new TextEncoder().encode("a")], { type: "audio/webm;codecs=opus" });
  it.each([
    ["cloud stt unavailable", false, "needs an OPENAI_API_KEY, and none is set"],
    ["status=401 Unauthorized body={\"error\":\"bad key\"}", false, "the OpenAI key was refused (401)"],
    ["status=500 Internal Server Error body=", true, "Voice transcription failed."],
  ])("%s: listens again %s", async (error, again, said) => {
    const t = pageShell({ transcribe_audio: () => Promise.reject(error) }, { config: { language: "en" } });
    await t.shell.start();
    await t.shell.voice.setAlwaysOnMic(true);
    await vi.advanceTimersByTimeAsync(320);
    expect(t.fake.recorders).toHaveLength(1);
    t.fake.recorders[0]!.ondataavailable?.({ data: clip() });
    await vi.advanceTimersByTimeAsync(5200);
    await vi.advanceTimersByTimeAsync(0);
    expect(t.shell.store.get().bubbleText).toContain(said);
    expect(t.shell.store.get().alwaysOnMic).toBe(again);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(t.fake.recorders.length > 1).toBe(again);
    expect(t.played.filter((n) => n === "error").length === 1).toBe(!again);
    t.shell.stop();
  });
});

describe("the proactive poll and the unload save", () => {
  it("the cloud's speech flag sets the poll up afresh; other flag changes do not", async () => {
    const t = pageShell({ generate_proactive_event: { event: null, profile: profile() } });
    await t.shell.start();
    const setups = () => t.shell.loops()!.setups("proactive");
    const before = setups();
    t.shell.store.set({ featureFlags: { openai_enabled: true, tts_enabled: true } });
    expect(setups()).toBe(before + 1);
    t.shell.store.set({ featureFlags: { openai_enabled: false, tts_enabled: true } });
    expect(setups()).toBe(before + 1);
    t.shell.store.set({ featureFlags: { openai_enabled: false, tts_enabled: false } });
    expect(setups()).toBe(before + 2);
    t.shell.stop();
  });

  it("an unload sends the window save at once, without reading the window, and only once", async () => {
    const t = pageShell({});
    await t.shell.start();
    await vi.advanceTimersByTimeAsync(0);
    const saves = t.calls("capture_window_state").length;
    const reads = t.host.calls.filter((c) => /outer_(position|size)/.test(c.cmd)).length;
    t.shell.unload();
    t.shell.unload();
    expect(t.calls("capture_window_state").length).toBe(saves + 1);
    expect(t.host.calls.filter((c) => /outer_(position|size)/.test(c.cmd)).length).toBe(reads);
  });
});

describe("modal keyboard rules", () => {
  it.each([
    ["Tab from the last control wraps to the first", ["a", "b", "c"], "c", false, "a"],
    ["Shift+Tab from the first wraps to the last", ["a", "b", "c"], "a", true, "c"],
    ["Tab from outside the modal enters it at the first", ["a", "b"], null, false, "a"],
    ["Shift+Tab from outside enters it at the last", ["a", "b"], null, true, "b"],
    ["a modal without controls keeps the focus on itself", [], "a", false, null],
  ])("%s", (_name, items, current, back, next) => {
    expect(cycleFocus(items, current, back)).toBe(next);
  });

  it("the topmost modal is the innermost, else the one opened last", () => {
    // Elements as paths: "social/profile" lies inside "social".
    const entry = (path: string | null) => ({ element: () => path, close: () => {} });
    const inside = (outer: string, inner: string) => inner.startsWith(`${outer}/`);
    const profileFirst = [entry("social/profile"), entry("social")];
    expect(topmostModal(profileFirst, inside)!.element()).toBe("social/profile");
    expect(topmostModal([entry("settings"), entry("games")], inside)!.element()).toBe("games");
    expect(topmostModal([entry("settings"), entry(null)], inside)!.element()).toBe("settings");
    expect(topmostModal([], inside)).toBeNull();
  });
});
