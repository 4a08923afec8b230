import { describe, expect, it } from "vitest";
import { seededRandom } from "../presentation/random";
import { sequenceRandom, type Random } from "../core/random";
import * as G from "./miniGames";

const source = (seed: number): Random => {
  const f = seededRandom(seed);
  return { next: () => f() };
};
const many = <T>(draw: (r: Random) => T, n = 400) => {
  const r = source(7);
  return Array.from({ length: n }, () => draw(r));
};
const range = (xs: number[]) => [Math.min(...xs), Math.max(...xs)];

describe("generators stay in their ranges", () => {
  it("guess_number 1..20 with 6 attempts", () => {
    const qs = many(G.drawGuess);
    expect(range(qs.map((q) => q.target))).toEqual([1, 20]);
    expect(new Set(qs.map((q) => q.attempts))).toEqual(new Set([6]));
  });

  it("quick_math: sums 6..39 + 4..28, differences never negative", () => {
    const qs = many(G.drawMath, 2000);
    const sums = qs.filter((q) => q.op === "+");
    const diffs = qs.filter((q) => q.op === "-");
    expect(range(sums.map((q) => q.a))).toEqual([6, 39]);
    expect(range(sums.map((q) => q.b))).toEqual([4, 28]);
    expect(range(diffs.map((q) => q.a))).toEqual([12, 47]);
    for (const q of diffs) expect(q.b >= 4 && q.b <= q.a && q.answer === q.a - q.b).toBe(true);
  });

  it("pattern_lock: geometric t 2..7 r 2..3, arithmetic t 3..12 d 2..8", () => {
    for (const q of many((r) => G.drawPattern(r, "en"), 1000)) {
      const [a, b, c] = q.terms;
      if (q.hint.startsWith("Constant multiplication")) {
        const r = b / a;
        expect(a >= 2 && a <= 7 && (r === 2 || r === 3) && c === b * r && q.answer === c * r).toBe(true);
      } else {
        const d = b - a;
        expect(a >= 3 && a <= 12 && d >= 2 && d <= 8 && c === b + d && q.answer === c + d).toBe(true);
      }
    }
  });

  it("sequence_next: the three kinds and their answers", () => {
    const kinds = new Set<string>();
    for (const q of many((r) => G.drawSequence(r, "en"), 1000)) {
      const [a, b, c] = q.terms;
      kinds.add(q.hint);
      if (q.hint.startsWith("Each number increases")) expect(a >= 4 && a <= 11 && b - a >= 3 && b - a <= 7 && q.answer === c + (b - a)).toBe(true);
      else if (q.hint.startsWith("Each number is multiplied")) expect(a >= 2 && a <= 5 && b === 2 * a && c === 4 * a && q.answer === 8 * a).toBe(true);
      else expect(a >= 1 && a <= 4 && b - a >= 2 && b - a <= 4 && c === a + b && q.answer === b + c).toBe(true);
    }
    expect(kinds.size).toBe(3);
  });

  it("reaction targets 850..1949, primes 11..90, memory colours 0..4, cipher shift 1..3", () => {
    expect(range(many((r) => G.drawPulse(r, 0).target, 3000))).toEqual([850, 1949]);
    expect(range(many(G.drawPrime, 3000))).toEqual([11, 90]);
    expect(range(many((r) => G.drawMemory(r, 9).sequence).flat())).toEqual([0, 4]);
    expect(range(many((r) => G.drawCipher(r, "en").shift))).toEqual([1, 3]);
  });

  it("mood_match has four distinct options holding the answer; odd_one_out's answer is the set's last", () => {
    for (const q of many(G.drawMood)) {
      expect(new Set(q.options).size).toBe(4);
      expect(q.options).toContain(q.answer);
    }
    for (const q of many((r) => G.drawOdd(r, "id"))) expect(["Kereta", "Bantal", "Laptop", "Kulkas"]).toContain(q.answer);
  });

  it("word_scramble never shows neon as itself", () => {
    const r = source(3);
    for (let i = 0; i < 200; i++) {
      const q = G.drawScramble(r, "en");
      if (q.word === "neon") expect(q.scramble).not.toBe("neon");
      expect([...q.scramble].sort().join("")).toBe([...q.word].sort().join(""));
    }
  });
});

describe("judges", () => {
  const r = sequenceRandom([0.5]);
  it.each([
    ["", "hint", 6],
    ["25", "hint", 6],
    ["3", "hint", 5],
    ["10", "win", 6],
  ])("guess_number with target 10, field %j: %s, %s attempts after", (field, result, attempts) => {
    const j = G.judgeGuess({ target: 10, attempts: 6 }, field, "en", r);
    expect(j.result).toBe(result);
    expect(j.question.attempts).toBe(attempts);
  });

  it("the sixth wrong guess loses and draws a new target with 6 attempts", () => {
    const j = G.judgeGuess({ target: 10, attempts: 1 }, "4", "en", r);
    expect([j.result, j.text, j.question.attempts]).toEqual(["loss", "No attempts left. Correct number was 10.", 6]);
  });

  it("a wrong quick_math answer keeps the question; a right one draws anew", () => {
    const q = { a: 12, op: "+" as const, b: 5, answer: 17 };
    expect(G.judgeMath(q, "16", "en", r)).toMatchObject({ result: "loss", question: q });
    expect(G.judgeMath(q, "", "en", r)).toMatchObject({ result: "hint", text: "Enter a numeric answer first." });
    expect(G.judgeMath(q, "17", "id", r)).toMatchObject({ result: "win", text: "Jawaban tepat! 12 + 5 = 17." });
  });

  it.each([
    [1100, 1000, "win", "Perfect pulse! Only 100ms off."],
    [1200, 1400, "win", "Almost perfect! 200ms off."],
    [1000, 1221, "loss", "Tempo miss. Target 1000ms, you hit 1221ms."],
  ])("reaction_pulse target %s tapped at %s: %s", (target, at, result, text) => {
    expect(G.judgePulse({ target, startedAt: 0 }, at, "en", r)).toMatchObject({ result, text });
  });

  it("memory_glow: ignored while shown, steps, a win grows the sequence up to 9, a miss restarts it", () => {
    const q = { sequence: [1, 2], step: 0, showing: false };
    expect(G.judgeMemory({ ...q, showing: true }, 1, "en", r).result).toBe("ignored");
    const step = G.judgeMemory(q, 1, "en", r);
    expect(step).toMatchObject({ result: "hint", text: "Good, continue step 2/2." });
    const win = G.judgeMemory(step.question, 2, "en", r);
    expect(win).toMatchObject({ result: "win", text: "Nice! You cleared 2-step memory sequence." });
    expect(win.question.sequence).toHaveLength(3);
    const nine = { sequence: [0, 0, 0, 0, 0, 0, 0, 0, 0], step: 8, showing: false };
    expect(G.judgeMemory(nine, 0, "en", r).question.sequence).toHaveLength(9);
    expect(G.judgeMemory(q, 4, "en", r).question.sequence).toHaveLength(2);
    expect(G.memoryShowMs(G.drawMemory(r, 3))).toBe(2340);
    expect(G.memoryShowMs(G.drawMemory(r, 4))).toBe(2620);
  });

  it.each([
    [11, true],
    [89, true],
    [49, false],
    [2, true],
    [91, false],
  ])("isPrime(%s) = %s", (n, prime) => {
    expect(G.isPrime(n)).toBe(prime);
  });

  it("prime_scan, rps, colour, logic, odd, grid, cipher and scramble judge their answers", () => {
    expect(G.judgePrime(49, true, "en", r)).toMatchObject({ result: "loss", text: "49 is actually not prime." });
    expect(G.judgePrime(49, false, "id", r)).toMatchObject({ result: "win", text: "49 terdeteksi dengan tepat." });
    // The robot plays paper with a draw of 0.5.
    expect(G.judgeRps("scissors", "en", sequenceRandom([0.5]), "Tavizo").text).toBe("You win! You played scissors vs Tavizo paper.");
    expect(G.judgeRps("rock", "en", sequenceRandom([0.5]), "Tavizo").result).toBe("loss");
    expect(G.judgeRps("paper", "id", sequenceRandom([0.5]), "Tavizo").text).toBe("Seri! Kalian sama-sama paper.");
    expect(G.judgeColour("Gold", "Gold", "en", r).result).toBe("win");
    expect(G.judgeLogic({ statement: "x", truth: false }, true, "en", r).result).toBe("loss");
    expect(G.judgeOdd({ prompt: "", options: [], answer: "Train" }, "Train", "en", r).result).toBe("win");
    expect(G.judgeGrid({ cell: "B2", clue: "" }, "C3", "en", r).text).toBe("Missed target. It was B2.");
    expect(G.caesar("Zebra-x", 3)).toBe("Cheud-a");
    expect(G.judgeCipher({ word: "neon", shift: 1, code: "ofpo" }, "  NEON ", "en", r).result).toBe("win");
    expect(G.judgeScramble({ word: "spark", scramble: "krasp" }, "", "en", r).result).toBe("hint");
    expect(G.judgeScramble({ word: "spark", scramble: "krasp" }, "Spark", "en", r).result).toBe("win");
    expect(G.judgePattern({ terms: [2, 4, 8], answer: 16, hint: "" }, "abc", "en", r).result).toBe("hint");
    expect(G.judgeSequence({ terms: [2, 4, 8], answer: 16, hint: "" }, "15", "en", r).text).toBe("Not yet. Correct answer is 16.");
  });
});
