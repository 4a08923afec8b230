import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bootstrapPayload, desktopShell, profile } from "../../test/shellKit";
import { DEFAULT_CONFIG } from "../records";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function withSounds(payload = bootstrapPayload()) {
  const played: Array<[string, number]> = [];
  const { shell } = desktopShell(
    { bootstrap_voxa: payload },
    { deps: { sounds: { play: (n, v) => void played.push([n, v]), playEmotion: (f, v) => void played.push([`emotion:${f}`, v]) } } },
  );
  return { shell, played };
}

describe("reactions", () => {
  it("the start-up tier is taken silently; a later rise is announced with the mood-shift sound", async () => {
    const { shell, played } = withSounds(bootstrapPayload({ profile: profile({ level: 9 }), config: { ...DEFAULT_CONFIG, output_volume: 0.5, onboarding_completed: true } }));
    await shell.start();
    expect(shell.store.get().bubbleText).toBeNull();
    shell.store.set({ profile: profile({ level: 10 }) });
    expect(shell.store.get().bubbleText).toBe("Tavizo naik ke tier evolusi 2. Style, animasi, bentuk, dan pola aktivitas baru terbuka.");
    expect(played).toContainEqual(["mood_shift", 0.5 * 0.82]);
    shell.store.set({ profile: profile({ level: 4 }) });
    shell.store.set({ profile: profile({ level: 9 }) });
    expect(played.filter(([n]) => n === "mood_shift")).toHaveLength(2);
    shell.stop();
  });

  it("emotion sounds are at least 950 ms apart, silent faces make none, and a bored curious face plays bored", async () => {
    const { shell, played } = withSounds();
    await shell.start();
    shell.faces.set("happy");
    shell.faces.set("sad");
    expect(played).toEqual([["emotion:happy", 0.78]]);
    vi.advanceTimersByTime(950);
    shell.faces.set("thinking");
    shell.bubble.show("aku bosan nih");
    shell.faces.set("curious");
    expect(played.at(-1)).toEqual(["emotion:bored", 0.78]);
    shell.stop();
  });

  it("no emotion sound while a chat is pending or the effects are off", async () => {
    const { shell, played } = withSounds();
    await shell.start();
    shell.store.set({ chatPending: true });
    shell.faces.set("happy");
    shell.store.set({ chatPending: false, config: { ...shell.store.get().config, sound_effects_enabled: false } });
    vi.advanceTimersByTime(1000);
    shell.faces.set("proud");
    expect(played).toEqual([]);
    shell.stop();
  });
});
void desktopShell;
