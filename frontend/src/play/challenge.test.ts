import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { profile } from "../../test/shellKit";
import { createRandomChallenge, isChallengeAnswerCorrect, isChallengeSkip, normalizeChallengeText, scrambleWord } from "./challenge";
import { createChallenges } from "./challengeFlow";
import { playContext, scriptedRandom } from "../../test/playKit";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const T = 1_000_000;
const make = (seed: number, language = "en") => createRandomChallenge({ language, companionName: " Tavizo ", userName: "", seed }, T, scriptedRandom(0.5));

describe("createRandomChallenge", () => {
  it("seed 48 is a math flash: 8 + 15 = 23, rewards 4/7/1, expiry 120,048 ms later", () => {
    const c = make(48);
    expect(c.kind).toBe("math_flash");
    expect(c.prompt).toBe("Tavizo has a surprise challenge for you, friend. Math flash: 8 + 15 = ?");
    expect(c.expected_answers).toEqual(["23"]);
    expect([c.reward_energy, c.reward_xp, c.reward_bond]).toEqual([4, 7, 1]);
    expect(c.expires_at - c.created_at).toBe(120_048);
    expect(c.id).toBe(`math-${T}-48`);
    expect(c.attempts_left).toBe(2);
  });

  it("seed 49 is a sequence lock: 6, 14, 22, 30 -> 38, rewards 5/12/2", () => {
    const c = make(49, "id");
    expect(c.kind).toBe("sequence_lock");
    expect(c.prompt).toBe("Mini tantangan otak incoming, teman. Kunci pola: 6, 14, 22, 30, ... ?");
    expect(c.expected_answers).toEqual(["38"]);
    expect([c.reward_energy, c.reward_xp, c.reward_bond]).toEqual([5, 12, 2]);
  });

  it.each([
    [50, "reverse_word", "rev-"],
    [51, "odd_even", "parity-"],
    [52, "unscramble", "unscramble-"],
    [53, "echo_code", "echo-"],
  ])("seed %s gives %s", (seed, kind, prefix) => {
    const c = make(seed);
    expect(c.kind).toBe(kind);
    expect(c.id.startsWith(prefix)).toBe(true);
  });

  it("a draw below 0.3 makes the echo a riddle", () => {
    const c = createRandomChallenge({ language: "en", seed: 53 }, T, scriptedRandom(0.1));
    expect(c.id.startsWith("riddle-")).toBe(true);
    expect(c.expected_answers).toEqual(["4", "four"]);
  });

  it.each(["neon", "starlight", "ab", "aaa"])("scrambleWord(%s) differs unless 2 letters or fewer", (w) => {
    for (let seed = 0; seed < 40; seed++) {
      const s = scrambleWord(w, seed, scriptedRandom(seed / 40));
      expect([...s].sort().join("")).toBe([...w].sort().join(""));
      if (w.length > 2 && new Set(w).size > 1) expect(s.toLowerCase()).not.toBe(w);
    }
    expect(scrambleWord("ab", 3, scriptedRandom(0))).toBe("ab");
  });
});

describe("answer matching", () => {
  const number = { answer_type: "number" as const, expected_answers: ["38"] };
  const echo = { answer_type: "text" as const, expected_answers: ["beep bop 123"] };
  const odd = { answer_type: "text" as const, expected_answers: ["odd", "ganjil"] };
  it.each([
    [number, "38!", true],
    [number, "it is 38", true],
    [number, "3 8", false],
    [number, "!!!", false],
    [echo, "Beep bop 123.", true],
    [echo, "I think beep bop 123 is it", true],
    [echo, "beepbop 123", false],
    [echo, "beep-bop 123", true],
    [odd, "ganjil", true],
    [odd, "It's ODD!", true],
    [odd, "oddly", false],
  ])("%j with %s: %s", (challenge, text, right) => {
    expect(isChallengeAnswerCorrect(challenge, text)).toBe(right);
  });

  it.each([
    ["id", "nanti aja ya", true],
    ["id", "later", false],
    ["en", "maybe LATER!", true],
    ["en", "nanti", false],
    ["en", "...", false],
  ])("skip in %s: %s -> %s", (language, text, skip) => {
    expect(isChallengeSkip(language, text)).toBe(skip);
  });

  it("normalises quotes, punctuation runs and blanks", () => {
    expect(normalizeChallengeText(`  "Beep"  -- (bop)!!  `)).toBe("beep bop");
  });
});

function flow(outcome: unknown = profile({ energy: 99 })) {
  const kit = playContext({ apply_challenge_outcome: outcome }, { profile: profile() });
  let last = -1_000_000;
  const challenges = createChallenges(kit.ctx, kit.stage, { markInteraction: () => void (last = systemClock.now()), lastInteraction: () => last });
  const spawn = async () => {
    const loops = kit.run([challenges.loop()]);
    kit.random.queue.push(0.1, 0); // the spawn chance, then the seed's draw
    await vi.advanceTimersByTimeAsync(17_000);
    loops.stop();
    return challenges.pending()!;
  };
  return { ...kit, challenges, spawn };
}

describe("answers", () => {
  it("the spawn posts the prompt as a curious message and waits 180 s or more for the next", async () => {
    const f = flow();
    const c = await f.spawn();
    expect(c).not.toBeNull();
    expect(f.store.get().messages.at(-1)?.content).toBe(c.prompt);
    expect(f.store.get().bubbleText).toBe(c.prompt);
    expect(f.challenges.nextAt() - systemClock.now()).toBeGreaterThanOrEqual(180_000);
  });

  it("two wrong answers: a hint with one chance left, then the sad failure with the error sound and a 90 s wait", async () => {
    const f = flow();
    const c = await f.spawn();
    await f.challenges.answer("zzzz qqqq");
    expect(f.store.get().bubbleText).toBe(`Not quite yet, friend. ${c.hint} (Try again: 1 chance left)`);
    expect(f.challenges.pending()?.attempts_left).toBe(1);
    await f.challenges.answer("zzzz qqqq");
    expect(f.store.get().bubbleText).toMatch(/^Oops, that was not it\. Tavizo feels a little sad now\./);
    expect(f.sounds.at(-1)?.[0]).toBe("error");
    expect(f.challenges.pending()).toBeNull();
    expect(f.challenges.nextAt()).toBe(systemClock.now() + 90_000);
    expect(f.host.calls.filter((x) => x.cmd === "apply_challenge_outcome").map((x) => x.args)).toEqual([
      { success: false, energyGain: 0, xpGain: 0, bondGain: 0 },
    ]);
    expect(f.store.get().messages.slice(-2).map((m) => m.role)).toEqual(["user", "assistant"]);
  });

  it.each([
    [true, /^Correct, friend! Nice brain spark\. \+\d+ energy, \+\d+ XP, and bond boost unlocked\.$/],
    [false, /^Correct, friend! Nice brain spark\.$/],
  ])("a right answer whose reward is stored (%s) announces it only then", async (stored, reply) => {
    const f = flow(stored ? profile({ energy: 99 }) : () => Promise.reject("failed to lock local database"));
    const c = await f.spawn();
    await f.challenges.answer(`my answer: ${c.expected_answers[0]}`);
    expect(f.store.get().messages.at(-1)?.content).toMatch(reply);
    expect(f.store.get().profile?.energy).toBe(stored ? 99 : 80);
    if (!stored) expect(f.errors.at(-1)).toEqual(["Failed to persist challenge reward"]);
  });

  it("a message with attachments or no challenge goes on to the chat", async () => {
    const f = flow();
    expect(f.challenges.answer("hello")).toBeNull();
    await f.spawn();
    expect(f.challenges.answer("hello", true)).toBeNull();
    expect(f.challenges.pending()).not.toBeNull();
  });
});
