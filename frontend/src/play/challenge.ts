// In-chat challenges: the puzzle generator, the answer tests and the word
// scrambler. Pure functions; the only randomness is the injected source.
import type { Random } from "../core/random";
import { randInt } from "../core/random";
import { lineLanguage } from "../lines/language";
import { text, type TextPair } from "../lines/shellTexts";

export type ChallengeKind = "math_flash" | "sequence_lock" | "reverse_word" | "odd_even" | "unscramble" | "echo_code";

export interface RandomChallenge {
  id: string;
  kind: ChallengeKind;
  answer_type: "number" | "text";
  prompt: string;
  hint: string;
  expected_answers: string[];
  attempts_left: number;
  reward_energy: number;
  reward_xp: number;
  reward_bond: number;
  created_at: number;
  expires_at: number;
}

const CHALLENGE_WORDS = {
  en: ["neon", "spark", "orbit", "friend", "robot", "glow", "smile", "cuddle", "pulse", "starlight"],
  id: ["neon", "lucu", "cerah", "teman", "orbit", "robot", "glow", "imut", "signal", "bintang"],
} as const;

const CHALLENGE_SKIP_PHRASES = {
  en: ["skip", "later", "not now", "cancel challenge", "pass challenge", "maybe later"],
  id: ["skip", "lewat", "nanti", "ga dulu", "tidak dulu", "batal challenge", "cancel challenge"],
} as const;

const RIDDLES = {
  en: [
    { prompt: "Mini riddle: 1 kg iron vs 1 kg cotton, which is heavier?", hint: "They weigh the same; only the material differs.", answers: ["same", "equal", "both", "both same"] },
    { prompt: "Logic code: I have 3 batteries, you give me 2, then I use 1. How many left?", hint: "Find total first, then subtract what was used.", answers: ["4", "four"] },
  ],
  id: [
    { prompt: "Riddle mini: 1 kg besi vs 1 kg kapas, mana lebih berat?", hint: "Beratnya sama, cuma bentuknya beda.", answers: ["sama", "beratnya sama", "equal", "same"] },
    { prompt: "Kode logika: Aku punya 3 baterai, kamu kasih 2, lalu kupakai 1. Sisa berapa?", hint: "Mulai dari total dulu, baru kurangi yang dipakai.", answers: ["4", "empat"] },
  ],
} as const;

const INTROS = {
  en: ["{companion} has a surprise challenge for you, {user}.", "Tiny brain-game incoming, {user}.", "{companion} is opening a random quest for you.", "Spontaneous challenge mode ON, {user}."],
  id: ["{companion} punya challenge kejutan buat kamu, {user}.", "Mini tantangan otak incoming, {user}.", "{companion} buka quest random sekarang.", "Mode challenge spontan ON, {user}."],
} as const;

/** Each generated kind's prompt (after the intro) and hint. */
const PUZZLE_TEXTS: Record<ChallengeKind, { prompt: TextPair; hint: TextPair }> = {
  math_flash: {
    prompt: ["Hitung kilat: {a} {op} {c} = ?", "Math flash: {a} {op} {c} = ?"],
    hint: ["Hint cepat: hitung pelan, lalu kirim angka jawabannya.", "Quick hint: do it step by step, then send only the number."],
  },
  sequence_lock: {
    prompt: ["Kunci pola: {terms}, ... ?", "Sequence lock: {terms}, ... ?"],
    hint: ["Hint: selisih antar angka selalu sama.", "Hint: the jump between numbers stays constant."],
  },
  reverse_word: {
    prompt: ['Tantangan balik kata: tulis "{word}" dari belakang.', 'Reverse challenge: type "{word}" backward.'],
    hint: ["Hint: baca hurufnya dari kanan ke kiri.", "Hint: read the letters from right to left."],
  },
  odd_even: {
    prompt: ["Angka {n} itu ganjil atau genap?", "Is {n} odd or even?"],
    hint: ["Hint: angka yang berakhir 0,2,4,6,8 itu genap.", "Hint: numbers ending with 0,2,4,6,8 are even."],
  },
  unscramble: {
    prompt: ['Susun kata acak ini: "{puzzle}".', 'Unscramble this word: "{puzzle}".'],
    hint: ["Hint: ini kata pendek yang berhubungan dengan vibe Tavizo.", "Hint: it is one short word related to Tavizo vibes."],
  },
  echo_code: {
    prompt: ['Kode gema: ketik persis "beep bop {code}" dalam satu baris.', 'Echo code: type exactly "beep bop {code}" in one line.'],
    hint: ["Hint: ejaan dan spasinya harus sama persis.", "Hint: keep spelling and spacing exactly the same."],
  },
};
import { FRIEND } from "./texts";

const KINDS: readonly ChallengeKind[] = ["math_flash", "sequence_lock", "reverse_word", "odd_even", "unscramble", "echo_code"];

export interface ChallengeRequest {
  language: string;
  companionName?: string | null;
  userName?: string | null;
  seed: number;
}

/** Shuffles a word's characters by the seed; never returns the word itself (ignoring case) when it is longer than 2. */
export function scrambleWord(word: string, seed: number, random: Random): string {
  const chars = Array.from(word);
  if (chars.length <= 2) return word;
  for (let k = chars.length - 1; k >= 1; k--) {
    const j = Math.abs(seed + 13 * k + randInt(random, 999)) % (k + 1);
    [chars[k], chars[j]] = [chars[j]!, chars[k]!];
  }
  const result = chars.join("");
  if (result.toLowerCase() === word.toLowerCase()) {
    const all = Array.from(word);
    return [...all.slice(1), all[0]].join("");
  }
  return result;
}

export function createRandomChallenge(req: ChallengeRequest, now: number, random: Random): RandomChallenge {
  const lang = lineLanguage(req.language);
  const say = (pair: TextPair, values: Record<string, string | number> = {}) => text(pair, lang, values);
  const companion = (req.companionName ?? "").trim() || "Tavizo";
  const user = (req.userName ?? "").trim() || say(FRIEND);
  const i = Math.abs(Math.trunc(req.seed));
  const u = 4 + (i % 4);
  const x = 7 + (i % 6);
  const b = 1 + (i % 2);
  const intro = INTROS[lang][i % 4]!.replace(/\{companion\}/g, companion).replace(/\{user\}/g, user);
  const kind = KINDS[i % 6]!;
  const base = { attempts_left: 2, created_at: now, expires_at: now + 120_000 + (i % 45_000) };
  const id = (prefix: string) => `${prefix}-${now}-${i}`;
  const texts = PUZZLE_TEXTS[kind];
  const prompt = (values: Record<string, string | number>) => `${intro} ${say(texts.prompt, values)}`;
  const hint = say(texts.hint);

  switch (kind) {
    case "math_flash": {
      const p = 4 + (i % 22);
      const q = 3 + (Math.floor(i / 4) % 19);
      const op = ["+", "-", "x"][i % 3]!;
      const answer = op === "+" ? p + q : op === "-" ? Math.max(p, q) - Math.min(p, q) : p * q;
      const [a, c] = op === "-" ? [Math.max(p, q), Math.min(p, q)] : [p, q];
      return {
        ...base,
        id: id("math"),
        kind,
        answer_type: "number",
        prompt: prompt({ a, op, c }),
        hint,
        expected_answers: [String(answer)],
        reward_energy: u,
        reward_xp: x,
        reward_bond: b,
      };
    }
    case "sequence_lock": {
      const s = 2 + (i % 9);
      const k = 2 + (Math.floor(i / 8) % 7);
      const terms = [s, s + k, s + 2 * k, s + 3 * k].join(", ");
      return {
        ...base,
        id: id("seq"),
        kind,
        answer_type: "number",
        prompt: prompt({ terms }),
        hint,
        expected_answers: [String(s + 4 * k)],
        reward_energy: u,
        reward_xp: x + 4,
        reward_bond: b,
      };
    }
    case "reverse_word": {
      const w = CHALLENGE_WORDS[lang][i % 10]!;
      return {
        ...base,
        id: id("rev"),
        kind,
        answer_type: "text",
        prompt: prompt({ word: w }),
        hint,
        expected_answers: [Array.from(w).reverse().join("").toLowerCase()],
        reward_energy: u,
        reward_xp: x,
        reward_bond: b + 1,
      };
    }
    case "odd_even": {
      const n = 12 + (i % 87);
      const odd = n % 2 === 1;
      return {
        ...base,
        id: id("parity"),
        kind,
        answer_type: "text",
        prompt: prompt({ n }),
        hint,
        expected_answers: odd ? ["odd", "ganjil"] : ["even", "genap"],
        reward_energy: u,
        reward_xp: x - 2,
        reward_bond: b,
      };
    }
    case "unscramble": {
      const w = CHALLENGE_WORDS[lang][(i + 3) % 10]!;
      const puzzle = scrambleWord(w, i + 111, random);
      return {
        ...base,
        id: id("unscramble"),
        kind,
        answer_type: "text",
        prompt: prompt({ puzzle }),
        hint,
        expected_answers: [w.toLowerCase()],
        reward_energy: u + 1,
        reward_xp: x + 2,
        reward_bond: b + 1,
      };
    }
    case "echo_code": {
      const c = 100 + (i % 899);
      const riddle = RIDDLES[lang][i % 2]!;
      if (random.next() < 0.3) {
        return {
          ...base,
          id: id("riddle"),
          kind,
          answer_type: "text",
          prompt: `${intro} ${riddle.prompt}`,
          hint: riddle.hint,
          expected_answers: [...riddle.answers],
          reward_energy: u + 2,
          reward_xp: x + 4,
          reward_bond: b + 1,
        };
      }
      return {
        ...base,
        id: id("echo"),
        kind,
        answer_type: "text",
        prompt: prompt({ code: c }),
        hint,
        expected_answers: [`beep bop ${c}`],
        reward_energy: u + 2,
        reward_xp: x + 2,
        reward_bond: b,
      };
    }
  }
}

export function normalizeChallengeText(text: string): string {
  return String(text ?? "")
    .toLowerCase()
    .replace(/[`'"~_*()[\]{}<>]/g, " ")
    .replace(/[.,!?;:/\\|-]+/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

export function isChallengeAnswerCorrect(challenge: Pick<RandomChallenge, "answer_type" | "expected_answers">, text: string): boolean {
  const n = normalizeChallengeText(text);
  if (n === "") return false;
  if (challenge.answer_type === "number") {
    const digits = /\d+/.exec(n);
    if (!digits) return false;
    const value = Number.parseInt(digits[0], 10);
    return challenge.expected_answers.some((e) => /^\s*\d+\s*$/.test(e) && Number.parseInt(e, 10) === value);
  }
  return challenge.expected_answers.some((e) => {
    const t = normalizeChallengeText(e);
    if (t === "") return false;
    return n === t || n.startsWith(`${t} `) || n.endsWith(` ${t}`) || n.includes(` ${t} `);
  });
}

export function isChallengeSkip(language: string, text: string): boolean {
  const n = normalizeChallengeText(text);
  if (n === "") return false;
  const phrases = CHALLENGE_SKIP_PHRASES[lineLanguage(language)];
  return phrases.some((p) => n.includes(normalizeChallengeText(p)));
}
