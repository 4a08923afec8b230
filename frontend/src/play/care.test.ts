import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { activityEndLines } from "../lines/companionLines";
import { chatMessage, profile, bootstrapPayload } from "../../test/shellKit";
import { activityEndLine, firstComboChance, secondComboChance } from "./care";
import { playShell } from "../../test/playKit";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const calls = (host: { calls: Array<{ cmd: string }> }, cmd: string) => host.calls.filter((c) => c.cmd === cmd).length;
const boot = (over: Parameters<typeof bootstrapPayload>[0] = {}) =>
  bootstrapPayload({ config: { ...bootstrapPayload().config, language: "en" }, ...over });

describe("combo chances", () => {
  it.each([
    [0, 0, 0.46, 0.12],
    [10, 1, 0.66, 0.29],
    [20, 3, 0.82, 0.48],
    [40, 3, 0.82, 0.52],
  ])("tier %s boost %s: first %s, second %s", (tier, boost, p1, p2) => {
    expect(firstComboChance(tier, boost)).toBeCloseTo(p1, 10);
    expect(secondComboChance(tier, boost)).toBeCloseTo(p2, 10);
  });
});

describe("pet actions", () => {
  it("a refused feed shows Feeding for 5,200 ms and speaks the refusal", async () => {
    const refusal = "Tavizo is not hungry yet.";
    const { shell, spoken } = playShell({
      bootstrap_voxa: boot(),
      perform_pet_action: { action: "feed", event: chatMessage({ content: refusal, emotion: "calm" }), profile: profile() },
    });
    await shell.start();
    await shell.play.onPetAction("feed");
    const s = shell.store.get();
    expect(s.statusChip).toBe("feeding");
    expect(s.bubbleText).toBe(refusal);
    expect(s.messages.at(-1)?.content).toBe(refusal);
    expect(spoken).toEqual([refusal]);
    expect(s.petActionPending).toBe(false);
    await vi.advanceTimersByTimeAsync(3599);
    expect(shell.store.get().bubbleText).toBe(refusal);
    await vi.advanceTimersByTimeAsync(1600);
    expect(shell.store.get().statusChip).toBe("feeding");
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.store.get().statusChip).toBeNull();
    shell.stop();
  });

  it("a failed call clears the chip, appends nothing and logs", async () => {
    const { shell, errors } = playShell({ bootstrap_voxa: boot(), perform_pet_action: () => Promise.reject("invalid action") });
    await shell.start();
    const before = shell.store.get().messages.length;
    await shell.play.onPetAction("rest");
    expect(shell.store.get().statusChip).toBeNull();
    expect(shell.store.get().messages.length).toBe(before);
    expect(errors.at(-1)).toEqual(["Failed to perform companion action"]);
    shell.stop();
  });

  it.each([
    ["sleepy", false],
    ["happy", true],
  ])("a play whose emotion is %s starts a show: %s", async (emotion, show) => {
    const line = "Played a bit.";
    const { shell, spoken } = playShell({
      bootstrap_voxa: boot(),
      perform_pet_action: { action: "play", event: chatMessage({ content: line, emotion }), profile: profile({ bond_level: 150 }) },
    });
    await shell.start();
    await shell.play.onPetAction("play");
    const s = shell.store.get();
    expect(s.performance !== null).toBe(show);
    if (show) {
      expect(s.messages.at(-1)?.content).toMatch(/Bond 100\/100 with you, friend\./);
      expect(s.bubbleText).toBe(s.messages.at(-1)?.content);
      expect(spoken).toEqual([]);
    } else {
      expect(s.messages.at(-1)?.content).toBe(line);
      expect(spoken).toEqual([line]);
    }
    shell.stop();
  });

  // The back end's refusals carry cheerful faces too; the flag, not the face, decides.
  it.each([
    ["while feeding", "Mode sabar dikit ya, Rani. Aku belum selesai, sisa sekitar 1 menit.", "playful", profile({ activity_state: "feeding", activity_until: "2026-03-02T10:01:00Z" })],
    ["after the hour's plays", "Play queue is capped right now, Rani. Two rounds are done for this hour.", "proud", profile()],
  ])("a refused play %s shows the back end's line and face and starts no show", async (_, line, emotion, returned) => {
    const { shell, spoken } = playShell({
      bootstrap_voxa: boot(),
      perform_pet_action: { action: "play", event: chatMessage({ content: line, emotion }), profile: returned, refused: true },
    });
    await shell.start();
    await shell.play.onPetAction("play");
    const s = shell.store.get();
    expect(s.performance).toBeNull();
    expect(s.emotion).toBe(emotion);
    expect([s.bubbleText, s.messages.at(-1)?.content, s.messages.at(-1)?.emotion]).toEqual([line, line, emotion]);
    expect(spoken).toEqual([line]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shell.store.get().performance).toBeNull();
    shell.stop();
  });

  it.each([
    [0, 2],
    [0.99, 0],
  ])("with draws of %s the play chains %s follow-ups, each after its wait", async (draw, followUps) => {
    const { shell, random, sounds } = playShell(
      { bootstrap_voxa: boot(), perform_pet_action: { action: "play", event: chatMessage({ emotion: "happy" }), profile: profile() } },
      { fallback: draw },
    );
    await shell.start();
    await shell.play.onPetAction("play");
    random.fallback = draw;
    const moods = () => sounds.filter(([n]) => n === "mood_shift").length;
    const shifts = moods();
    // Draws of 0 give the shortest waits: 8,000 ms, then 5,800 ms.
    await vi.advanceTimersByTimeAsync(7999);
    expect(moods()).toBe(shifts);
    await vi.advanceTimersByTimeAsync(1);
    expect(moods()).toBe(shifts + Math.min(1, followUps));
    await vi.advanceTimersByTimeAsync(5800);
    expect(moods()).toBe(shifts + followUps);
    await vi.advanceTimersByTimeAsync(20000);
    expect(moods()).toBe(shifts + followUps);
    shell.stop();
  });
});

describe("end of an activity", () => {
  it.each([
    ["feeding", 1, "proud"],
    ["resting", 1, "happy"],
    ["forced_sleep", 0, null],
  ])("%s ending gives %s line(s)", async (activity, count, emotion) => {
    const { shell, sounds } = playShell({ bootstrap_voxa: boot() });
    await shell.start();
    shell.store.set({ profile: profile({ activity_state: activity }) });
    shell.store.set({ profile: profile({ activity_state: "idle" }) });
    shell.store.set({ profile: profile({ activity_state: "idle", bond_level: 30 }) });
    const all = [...activityEndLines.en.feeding, ...activityEndLines.en.resting].map((l) => l.replace("{name}", "Tavizo"));
    const lines = shell.store.get().messages.filter((m) => all.includes(m.content));
    expect(lines.length).toBe(count);
    if (emotion) {
      expect(lines[0]!.emotion).toBe(emotion);
      expect(shell.store.get().emotion).toBe(emotion);
      expect(sounds.at(-1)).toEqual(["receive", 0.78]);
    }
    shell.stop();
  });

  it("never repeats the newest companion line", () => {
    const now = 1_000_000;
    const first = activityEndLine("feeding", "en", "Tavizo", now, 0, 0, null);
    const again = activityEndLine("feeding", "en", "Tavizo", now, 0, 0, first);
    expect(again).not.toBe(first);
  });
});

describe("proactive poll", () => {
  it("does not poll while offline and idle; polls every 2.2 s during an activity", async () => {
    const { shell, host } = playShell({
      bootstrap_voxa: boot(),
      generate_proactive_event: { event: null, profile: profile({ activity_state: "feeding" }) },
    }, { online: false });
    await shell.start();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(calls(host, "generate_proactive_event")).toBe(0);
    shell.store.set({ profile: profile({ activity_state: "feeding" }) });
    expect(calls(host, "generate_proactive_event")).toBe(1);
    await vi.advanceTimersByTimeAsync(2200 * 4);
    expect(calls(host, "generate_proactive_event")).toBe(5);
    shell.stop();
  });

  it("a new profile object with the same scalars does not restart it", async () => {
    const { shell } = playShell({ bootstrap_voxa: boot() });
    await shell.start();
    const setups = shell.loops()!.setups("proactive");
    shell.store.set({ profile: profile({ hunger: 3 }) });
    shell.store.set({ config: { ...shell.store.get().config } });
    expect(shell.loops()!.setups("proactive")).toBe(setups);
    shell.store.set({ config: { ...shell.store.get().config, language: "id" } });
    expect(shell.loops()!.setups("proactive")).toBe(setups + 1);
    shell.stop();
  });

  it("an event naming a show starts it without speaking", async () => {
    const { shell, spoken } = playShell({
      bootstrap_voxa: boot(),
      generate_proactive_event: { event: chatMessage({ content: "Aku mau nyanyi sambil joget!", emotion: "happy" }), profile: profile() },
    });
    await shell.start();
    await shell.play.care.pollProactive();
    expect(shell.store.get().performance).toBe("sing_dance");
    expect(spoken).toEqual([]);
    shell.stop();
  });
});
