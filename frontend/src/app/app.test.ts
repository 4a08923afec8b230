import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { bootstrapPayload, chatMessage, desktopShell, profile } from "../../test/shellKit";
import { companionName } from "../lines/language";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const cmds = (calls: Array<{ cmd: string }>) => calls.map((c) => c.cmd);

describe("start-up", () => {
  it("a failed bootstrap keeps the initial state: Tavizo, no window calls, no 8 s saves", async () => {
    const { shell, host, errors } = desktopShell({ bootstrap_voxa: () => Promise.reject("failed to lock local database") });
    await shell.start();
    const s = shell.store.get();
    expect(s.booting).toBe(false);
    expect(s.settings).toBeNull();
    expect(s.profile).toBeNull();
    expect(companionName(s.config)).toBe("Tavizo");
    expect(errors[0]![0]).toBe("Failed to bootstrap Tavizo");
    await vi.advanceTimersByTimeAsync(60_000);
    const called = cmds(host.calls);
    expect(called.filter((c) => c.startsWith("plugin:window"))).toEqual([]);
    expect(called).not.toContain("capture_window_state");
    shell.stop();
  });

  it("takes the payload over in one step, normalising message emotions and reading the OS start-at-login", async () => {
    const messages = [chatMessage({ emotion: "Happy" }), chatMessage({ emotion: "bored" }), chatMessage({ emotion: "proud" })];
    const { shell } = desktopShell({
      bootstrap_voxa: bootstrapPayload({ recent_messages: messages }),
      "plugin:autostart|is_enabled": true,
    });
    await shell.start();
    const s = shell.store.get();
    expect(s.messages.map((m) => m.emotion)).toEqual(["happy", "idle", "proud"]);
    expect(new Set(s.messages.map((m) => m.key)).size).toBe(3);
    expect(s.config.auto_start).toBe(true);
    expect(s.appVersion).toBe("1.0.0");
    shell.stop();
  });

  it("results after an unmount are dropped", async () => {
    let answer: (v: unknown) => void = () => {};
    const { shell } = desktopShell({ bootstrap_voxa: () => new Promise((r) => (answer = r)) });
    const started = shell.start();
    shell.stop();
    answer(bootstrapPayload());
    await started;
    expect(shell.store.get().settings).toBeNull();
    expect(shell.store.get().booting).toBe(true);
  });
});

describe("message list", () => {
  it("thirty chats grow the list uncut; the next proactive event cuts it to 24", async () => {
    let n = 0;
    const { shell } = desktopShell({
      bootstrap_voxa: bootstrapPayload({ recent_messages: Array.from({ length: 24 }, () => chatMessage()) }),
      send_chat_message: () => ({ reply: chatMessage({ id: 1000 + n++, content: "ok", emotion: "happy" }), profile: profile(), remembered: false }),
      generate_proactive_event: { event: chatMessage({ content: "ping" }), profile: profile() },
    });
    await shell.start();
    for (let i = 0; i < 30; i += 1) await shell.chat.sendChat(`message ${i}`);
    expect(shell.store.get().messages).toHaveLength(24 + 60);
    await shell.play.care.pollProactive();
    const list = shell.store.get().messages;
    expect(list).toHaveLength(24);
    expect(list.at(-1)!.content).toBe("ping");
    expect(new Set(list.map((m) => m.key)).size).toBe(24);
    shell.stop();
  });
});

import { activityProgress } from "../state/activity";
import { progressMerge } from "../state/progressMerge";
import { feedingBadgeVisible, progressOf, quickChatOffset } from "../state/derived";
import { pickLanguageText } from "../lines/language";
import { DEFAULT_CONFIG } from "../records";

describe("activity progress", () => {
  const now = Date.parse("2026-03-02T10:00:00.000Z");
  it.each([
    ["feeding", new Date(now + 30_000).toISOString(), 50],
    ["resting", new Date(now + 70_000).toISOString(), 50],
    ["forced_sleep", new Date(now - 1).toISOString(), 100],
    ["feeding", new Date(now + 120_000).toISOString(), 0],
    ["feeding", "", null],
    ["feeding", "not a time", null],
    ["idle", new Date(now + 30_000).toISOString(), null],
  ])("%s until %j shows %s", (activity_state, activity_until, percent) => {
    expect(activityProgress(profile({ activity_state, activity_until }), now)).toBe(percent);
  });

  it("an unparsable end still shows the feeding badge, without progress", async () => {
    const { shell } = desktopShell({ bootstrap_voxa: bootstrapPayload({ profile: profile({ activity_state: "feeding", activity_until: "soon" }) }) });
    await shell.start();
    const s = shell.store.get();
    expect(progressOf(s)).toBeNull();
    expect(feedingBadgeVisible(s)).toBe(true);
    shell.stop();
  });
});

describe("progressMerge", () => {
  it("clamps and keeps local values where the cloud's are unusable", () => {
    const local = profile({ mood: "happy", last_seen_at: "2026-03-01T00:00:00.000Z", level: 3 });
    const merged = progressMerge(local, { bond_level: 140, mood: "", last_seen_at: "yesterday", level: 0.4, hunger: -5, conversation_count: 10.5 });
    expect(merged.bond_level).toBe(100);
    expect(merged.mood).toBe("happy");
    expect(merged.last_seen_at).toBe("2026-03-01T00:00:00.000Z");
    expect(merged.level).toBe(1);
    expect(merged.hunger).toBe(0);
    expect(merged.conversation_count).toBe(11);
  });
});

describe("languages and preference saves", () => {
  it.each([
    ["en", "english"],
    ["EN", "indonesian"],
    ["en-US", "indonesian"],
    ["id", "indonesian"],
    ["", "indonesian"],
  ])("language %j picks the %s text", (language, picked) => {
    expect(pickLanguageText({ language }, "indonesian", "english")).toBe(picked);
  });

  it("a save that sends anything but exactly en leaves the config with id, whatever comes back", async () => {
    const { shell } = desktopShell({
      bootstrap_voxa: bootstrapPayload(),
      update_preferences: (args: Record<string, unknown>) => ({ ...DEFAULT_CONFIG, language: "en", user_name: args.userName }),
    });
    await shell.start();
    expect(await shell.savePreferences({ language: "EN" }, "Failed to update language preference")).toBe(true);
    expect(shell.store.get().config.language).toBe("id");
    shell.stop();
  });

  it("only the newest save's result is applied; the flag clears when it settles", async () => {
    const answers: Array<(v: unknown) => void> = [];
    const { shell, host } = desktopShell({
      bootstrap_voxa: bootstrapPayload(),
      update_preferences: () => new Promise((r) => answers.push(r)),
    });
    await shell.start();
    const first = shell.savePreferences({ kesto_name: "Old" }, "x");
    const second = shell.savePreferences({ kesto_name: "New" }, "x");
    expect(shell.store.get().config.kesto_name).toBe("New");
    answers[1]!({ ...DEFAULT_CONFIG, kesto_name: "New" });
    await second;
    answers[0]!({ ...DEFAULT_CONFIG, kesto_name: "Old" });
    await first;
    expect(shell.store.get().config.kesto_name).toBe("New");
    expect(shell.store.get().savingPreferences).toBe(false);
    expect(host.calls.filter((c) => c.cmd === "update_preferences")[1]!.args).toMatchObject({ kestoName: "New", userName: "", userAbout: "" });
    shell.stop();
  });

  it("a failed save keeps the patched value, logs the label and shows a short notice instead of success", async () => {
    const { shell, errors } = desktopShell({ bootstrap_voxa: bootstrapPayload(), update_preferences: () => Promise.reject("failed to lock local database") });
    await shell.start();
    expect(await shell.savePreferences({ muted: true }, "Failed to update mute mode")).toBe(false);
    expect(shell.store.get().config.muted).toBe(true);
    expect(errors.at(-1)).toEqual(["Failed to update mute mode", "failed to lock local database"]);
    expect(shell.store.get().notice).toBe("Perubahan belum tersimpan. Coba lagi ya.");
    await vi.advanceTimersByTimeAsync(4200);
    expect(shell.store.get().notice).toBeNull();
    shell.stop();
  });
});

describe("online tracking", () => {
  it("starting offline shows the offline text once, confused, with the badge offsets", async () => {
    const { shell } = desktopShell({ bootstrap_voxa: bootstrapPayload() }, { online: false });
    await shell.start();
    const s = shell.store.get();
    expect(s.bubbleText).toBe("Tavizo perlu internet. Saat offline, chat AI, suara, dan analisis file dibatasi sampai koneksi kembali.");
    expect(s.emotion).toBe("confused");
    expect(quickChatOffset(s)).toBe(62);
    await vi.advanceTimersByTimeAsync(6400);
    expect(shell.store.get().bubbleText).toBeNull();
    shell.stop();
  });

  it("going offline turns the hands-free mic off; coming back says so for 2.8 s", async () => {
    const { shell } = desktopShell({ bootstrap_voxa: bootstrapPayload({ config: { ...DEFAULT_CONFIG, language: "en", onboarding_completed: true } }) });
    await shell.start();
    expect(shell.store.get().bubbleText).toBeNull();
    expect(quickChatOffset(shell.store.get())).toBe(34);
    shell.store.set({ alwaysOnMic: true });
    shell.setOnline(false);
    expect(shell.store.get().alwaysOnMic).toBe(false);
    shell.setOnline(true);
    expect(shell.store.get().bubbleText).toBe("Connection is back. Tavizo is online again.");
    await vi.advanceTimersByTimeAsync(2800);
    expect(shell.store.get().bubbleText).toBeNull();
    shell.stop();
  });
});

describe("status chip", () => {
  it("clears after its time if it still holds, and any value after 22 s", async () => {
    const { shell } = desktopShell({ bootstrap_voxa: bootstrapPayload() });
    await shell.start();
    shell.chip.set("feeding", 5200);
    await vi.advanceTimersByTimeAsync(5200);
    expect(shell.store.get().statusChip).toBeNull();
    shell.chip.set("singing");
    await vi.advanceTimersByTimeAsync(21_999);
    expect(shell.store.get().statusChip).toBe("singing");
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.store.get().statusChip).toBeNull();
    shell.stop();
  });
});
