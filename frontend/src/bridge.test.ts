import { afterEach, describe, expect, it, vi } from "vitest";
import { bootstrapVoxa, companionName, listenVoiceShortcut, browserBootstrap, VOICE_SHORTCUT_PRESSED, VOICE_SHORTCUT_RELEASED } from "./bridge";
import { errorText, isDesktopShell, shellHost, type DesktopHost, type ShellEvent } from "./host";

function fakeHost(answers: Record<string, unknown> = {}): DesktopHost & { calls: Array<[string, unknown]>; fire(e: string): void } {
  const listeners = new Map<string, Set<(e: ShellEvent) => void>>();
  return {
    calls: [],
    async invoke(cmd, args) {
      this.calls.push([cmd, args]);
      if (cmd in answers) return answers[cmd];
      throw `Command ${cmd} not found`;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    fire(event) {
      listeners.get(event)?.forEach((h) => h({ event, payload: null }));
    },
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("shell detection", () => {
  it("is false without a window object and without the injected global", () => {
    expect(isDesktopShell()).toBe(false);
    vi.stubGlobal("window", {});
    expect(isDesktopShell()).toBe(false);
    expect(shellHost()).toBeNull();
  });

  it("is true when the shell injected its global", () => {
    const host = fakeHost();
    vi.stubGlobal("window", { __TAVIZO_SHELL__: host });
    expect(isDesktopShell()).toBe(true);
    expect(shellHost()).toBe(host);
  });
});

describe("bootstrap", () => {
  it("calls bootstrap_voxa with an empty argument object inside the shell", async () => {
    const payload = { ...browserBootstrap(), config: { language: "en", kesto_name: "Mochi", onboarding_completed: true } };
    const host = fakeHost({ bootstrap_voxa: payload });
    const got = await bootstrapVoxa(host);
    expect(host.calls).toEqual([["bootstrap_voxa", {}]]);
    expect(companionName(got)).toBe("Mochi");
  });

  it("passes the shell's rejection text through unchanged", async () => {
    const host = fakeHost();
    host.invoke = async () => Promise.reject("failed to lock local database");
    await expect(bootstrapVoxa(host)).rejects.toBe("failed to lock local database");
    expect(errorText("failed to lock local database")).toBe("failed to lock local database");
    expect(errorText(new Error("boom"))).toBe("boom");
    expect(errorText({ code: 1 })).toBe("unknown error");
  });

  it("falls back to the default name when the stored one is blank", () => {
    const payload = browserBootstrap();
    payload.config.kesto_name = "   ";
    expect(companionName(payload)).toBe("Tavizo");
    expect(companionName(browserBootstrap())).toBe("Tavizo");
  });
});

describe("voice shortcut events", () => {
  it("delivers pressed and released and stops after unlisten", async () => {
    const host = fakeHost();
    const seen: string[] = [];
    const unlisten = await listenVoiceShortcut(host, () => seen.push("pressed"), () => seen.push("released"));
    host.fire(VOICE_SHORTCUT_PRESSED);
    host.fire(VOICE_SHORTCUT_RELEASED);
    unlisten();
    host.fire(VOICE_SHORTCUT_PRESSED);
    expect(seen).toEqual(["pressed", "released"]);
  });

  it("keeps the other event when one listener cannot be bound", async () => {
    const host = fakeHost();
    const listen = host.listen.bind(host);
    host.listen = async (event, handler) => {
      if (event === VOICE_SHORTCUT_PRESSED) throw new Error("no");
      return listen(event, handler);
    };
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: string[] = [];
    await listenVoiceShortcut(host, () => seen.push("pressed"), () => seen.push("released"));
    host.fire(VOICE_SHORTCUT_RELEASED);
    expect(seen).toEqual(["released"]);
    expect(errors).toHaveBeenCalledWith("Failed to bind voice shortcut pressed listener");
    errors.mockRestore();
  });
});
