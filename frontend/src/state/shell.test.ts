import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { bootstrapPayload, chatMessage, desktopShell, profile } from "./testkit";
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
    for (let i = 0; i < 30; i += 1) await shell.actions.sendChat(`message ${i}`);
    expect(shell.store.get().messages).toHaveLength(24 + 60);
    await shell.actions.pollProactive();
    const list = shell.store.get().messages;
    expect(list).toHaveLength(24);
    expect(list.at(-1)!.content).toBe("ping");
    expect(new Set(list.map((m) => m.key)).size).toBe(24);
    shell.stop();
  });
});
