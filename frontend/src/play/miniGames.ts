// The Mini Game Center's fifteen games: what each question is, how it is
// drawn and how an answer is judged. Pure functions over the injected random
// source; the view keeps the round, the wins and the streak.
import { randInt, type Random } from "../core/random";

export type GameKey =
  | "guess_number"
  | "robot_rps"
  | "quick_math"
  | "memory_glow"
  | "mood_match"
  | "pattern_lock"
  | "reaction_pulse"
  | "color_hunt"
  | "word_scramble"
  | "logic_gate"
  | "sequence_next"
  | "odd_one_out"
  | "cipher_decode"
  | "prime_scan"
  | "focus_grid";

export interface GameInfo {
  key: GameKey;
  seconds: number;
  title: [id: string, en: string];
  description: [id: string, en: string];
}

export const GAMES: readonly GameInfo[] = [
  { key: "guess_number", seconds: 45, title: ["Tebak Angka", "Guess Number"], description: ["Tebak angka 1-20 dalam 6 percobaan.", "Guess 1-20 in 6 attempts."] },
  { key: "robot_rps", seconds: 25, title: ["Suit Robot", "Robot RPS"], description: ["Batu-kertas-gunting lawan Tavizo.", "Rock-paper-scissors vs Tavizo."] },
  { key: "quick_math", seconds: 35, title: ["Math Blitz", "Math Blitz"], description: ["Jawab hitungan cepat.", "Solve quick arithmetic rounds."] },
  { key: "memory_glow", seconds: 45, title: ["Memory Glow", "Memory Glow"], description: ["Ingat urutan warna.", "Memorize the color order."] },
  { key: "mood_match", seconds: 30, title: ["Mood Match", "Mood Match"], description: ["Tebak mood paling pas.", "Pick the closest mood."] },
  { key: "pattern_lock", seconds: 35, title: ["Pattern Lock", "Pattern Lock"], description: ["Pecahkan pola angka.", "Crack the number pattern."] },
  { key: "reaction_pulse", seconds: 20, title: ["Reaction Pulse", "Reaction Pulse"], description: ["Tap sepresisi mungkin.", "Tap at the perfect timing."] },
  { key: "color_hunt", seconds: 28, title: ["Color Hunt", "Color Hunt"], description: ["Cari warna target cepat.", "Find target color quickly."] },
  { key: "word_scramble", seconds: 45, title: ["Word Scramble", "Word Scramble"], description: ["Susun ulang kata acak.", "Unscramble the shuffled word."] },
  { key: "logic_gate", seconds: 30, title: ["Logic Gate", "Logic Gate"], description: ["Tebak benar atau salah.", "Answer true or false."] },
  { key: "sequence_next", seconds: 38, title: ["Sequence Next", "Sequence Next"], description: ["Tentukan angka berikut.", "Find the next number."] },
  { key: "odd_one_out", seconds: 36, title: ["Odd One Out", "Odd One Out"], description: ["Pilih item yang berbeda.", "Pick the odd item."] },
  { key: "cipher_decode", seconds: 48, title: ["Cipher Decode", "Cipher Decode"], description: ["Pecahkan sandi huruf.", "Decode the letter cipher."] },
  { key: "prime_scan", seconds: 32, title: ["Prime Scan", "Prime Scan"], description: ["Deteksi bilangan prima.", "Detect prime numbers."] },
  { key: "focus_grid", seconds: 24, title: ["Focus Grid", "Focus Grid"], description: ["Klik koordinat target.", "Tap the target coordinate."] },
];

export const COLOURS = ["Cyan", "Pink", "Green", "Gold", "Violet"] as const;
const MOODS = ["Happy", "Sad", "Curious", "Playful", "Calm", "Excited", "Proud", "Focused"] as const;
export const GRID_CELLS = ["A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"] as const;
const WORDS = {
  id: ["angkasa", "neon", "tavizo", "teman", "fokus", "pikiran", "gembira", "ritme", "pelangi", "eksplorasi"],
  en: ["galaxy", "neon", "tavizo", "friend", "focus", "spark", "joyful", "rhythm", "imagine", "upgrade"],
} as const;
const STATEMENTS: ReadonlyArray<{ id: string; en: string; truth: boolean }> = [
  { id: "Semua robot punya baterai.", en: "All robots have the same battery.", truth: false },
  { id: "2 + 2 = 4.", en: "2 + 2 = 4.", truth: true },
  { id: "Air membeku saat sangat dingin.", en: "Water freezes when cold enough.", truth: true },
  { id: "Matahari terbit dari barat.", en: "The sun rises in the west.", truth: false },
  { id: "1 menit = 60 detik.", en: "1 minute = 60 seconds.", truth: true },
];
const ODD_SETS: ReadonlyArray<{ prompt: [string, string]; id: string[]; en: string[] }> = [
  { prompt: ["Pilih yang beda kategori.", "Pick the odd category."], id: ["Apel", "Mangga", "Jeruk", "Kereta"], en: ["Apple", "Mango", "Orange", "Train"] },
  { prompt: ["Pilih yang bukan alat musik.", "Pick the non-instrument."], id: ["Gitar", "Piano", "Drum", "Bantal"], en: ["Guitar", "Piano", "Drum", "Pillow"] },
  { prompt: ["Pilih yang bukan warna.", "Pick the non-color."], id: ["Merah", "Biru", "Hijau", "Laptop"], en: ["Red", "Blue", "Green", "Laptop"] },
  { prompt: ["Pilih yang bukan hewan.", "Pick the non-animal."], id: ["Kucing", "Anjing", "Burung", "Kulkas"], en: ["Cat", "Dog", "Bird", "Fridge"] },
];

export type RpsMove = "rock" | "paper" | "scissors";
const RPS: readonly RpsMove[] = ["rock", "paper", "scissors"];

const en = (lang: string) => lang === "en";
const tx = (lang: string, id: string, english: string) => (en(lang) ? english : id);
const rnd = (random: Random, n: number) => (n < 1 ? 0 : randInt(random, n));
const pickOf = <T>(random: Random, list: readonly T[]): T => list[rnd(random, list.length)]!;

function shuffle<T>(random: Random, list: readonly T[]): T[] {
  const out = [...list];
  for (let i = out.length - 1; i > 0; i--) {
    const j = rnd(random, i + 1);
    [out[i], out[j]] = [out[j]!, out[i]!];
  }
  return out;
}

/** What an answer did: a win, a loss, a hint, or nothing (an ignored press). */
export interface Judged<Q> {
  result: "win" | "loss" | "hint" | "ignored";
  text: string;
  question: Q;
  clearField?: boolean;
}

/** A whole number typed in a field, or null (empty, not a number). */
function readNumber(field: string): number | null {
  const t = String(field ?? "").trim();
  if (t === "") return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

// ---- guess_number ----
export interface GuessQ { target: number; attempts: number }
export const drawGuess = (random: Random): GuessQ => ({ target: rnd(random, 20) + 1, attempts: 6 });
export function judgeGuess(q: GuessQ, field: string, lang: string, random: Random): Judged<GuessQ> {
  const n = readNumber(field);
  if (n === null || n < 1 || n > 20) return { result: "hint", text: tx(lang, "Masukkan angka 1-20 ya.", "Please enter a number between 1 and 20."), question: q };
  if (n === q.target) return { result: "win", text: tx(lang, `Benar! Targetnya ${q.target}.`, `Correct! Target was ${q.target}.`), question: drawGuess(random), clearField: true };
  const left = q.attempts - 1;
  if (left <= 0) {
    return { result: "loss", text: tx(lang, `Kesempatan habis. Angka yang benar ${q.target}.`, `No attempts left. Correct number was ${q.target}.`), question: drawGuess(random), clearField: true };
  }
  const text = n < q.target ? tx(lang, `Terlalu kecil. Sisa ${left} percobaan.`, `Too low. ${left} attempt(s) left.`) : tx(lang, `Terlalu besar. Sisa ${left} percobaan.`, `Too high. ${left} attempt(s) left.`);
  return { result: "hint", text, question: { ...q, attempts: left }, clearField: true };
}

// ---- robot_rps ----
export function judgeRps(user: RpsMove, lang: string, random: Random, companion: string): Judged<null> {
  const robot = pickOf(random, RPS);
  if (robot === user) return { result: "hint", text: tx(lang, `Seri! Kalian sama-sama ${user}.`, `Draw! Both picked ${user}.`), question: null };
  const wins = (user === "rock" && robot === "scissors") || (user === "scissors" && robot === "paper") || (user === "paper" && robot === "rock");
  if (wins) return { result: "win", text: tx(lang, `Menang! Kamu ${user} vs ${companion} ${robot}.`, `You win! You played ${user} vs ${companion} ${robot}.`), question: null };
  return { result: "loss", text: tx(lang, `Kalah tipis. Kamu ${user}, ${companion} ${robot}.`, `Close one. You played ${user}, ${companion} played ${robot}.`), question: null };
}

// ---- quick_math ----
export interface MathQ { a: number; op: "+" | "-"; b: number; answer: number }
export function drawMath(random: Random): MathQ {
  if (random.next() < 0.55) {
    const a = 6 + rnd(random, 34);
    const b = 4 + rnd(random, 25);
    return { a, op: "+", b, answer: a + b };
  }
  const a = 12 + rnd(random, 36);
  const b = 4 + rnd(random, Math.max(5, a - 3));
  return { a, op: "-", b, answer: a - b };
}
export function judgeMath(q: MathQ, field: string, lang: string, random: Random): Judged<MathQ> {
  const n = readNumber(field);
  if (n === null) return { result: "hint", text: tx(lang, "Isi jawaban angka dulu.", "Enter a numeric answer first."), question: q, clearField: true };
  if (n === q.answer) return { result: "win", text: tx(lang, `Jawaban tepat! ${q.a} ${q.op} ${q.b} = ${q.answer}.`, `Correct! ${q.a} ${q.op} ${q.b} = ${q.answer}.`), question: drawMath(random), clearField: true };
  return { result: "loss", text: tx(lang, "Belum tepat, coba lagi.", "Not quite right, try again."), question: q, clearField: true };
}

// ---- memory_glow ----
export interface MemoryQ { sequence: number[]; step: number; showing: boolean }
const MEMORY_MAX = 9;
export const drawMemory = (random: Random, length: number): MemoryQ => ({
  sequence: Array.from({ length: Math.min(MEMORY_MAX, Math.max(1, length)) }, () => rnd(random, COLOURS.length)),
  step: 0,
  showing: true,
});
/** How long a sequence shows before it is hidden. */
export const memoryShowMs = (q: MemoryQ) => 1500 + 280 * q.sequence.length;
export function memoryText(q: MemoryQ, lang: string): string {
  if (q.showing) {
    const names = q.sequence.map((i) => COLOURS[i]).join(" • ");
    return tx(lang, `Hafalkan urutan: ${names}`, `Memorize sequence: ${names}`);
  }
  return tx(lang, `Ulangi urutan warna (${q.step + 1}/${q.sequence.length}).`, `Repeat sequence (${q.step + 1}/${q.sequence.length}).`);
}
export function judgeMemory(q: MemoryQ, colour: number, lang: string, random: Random): Judged<MemoryQ> {
  if (q.showing) return { result: "ignored", text: "", question: q };
  const length = q.sequence.length;
  if (q.sequence[q.step] !== colour) {
    return { result: "loss", text: tx(lang, "Urutannya belum cocok. Ronde diulang.", "Sequence mismatch. Round restarted."), question: drawMemory(random, length) };
  }
  if (q.step + 1 < length) {
    const next = q.step + 2;
    return { result: "hint", text: tx(lang, `Bagus, lanjut langkah ${next}/${length}.`, `Good, continue step ${next}/${length}.`), question: { ...q, step: q.step + 1 } };
  }
  return {
    result: "win",
    text: tx(lang, `Mantap! Memory ${length} langkah berhasil.`, `Nice! You cleared ${length}-step memory sequence.`),
    question: drawMemory(random, Math.min(MEMORY_MAX, length + 1)),
  };
}

// ---- mood_match ----
export interface MoodQ { answer: string; options: string[] }
export function drawMood(random: Random): MoodQ {
  const answer = pickOf(random, MOODS);
  const others = shuffle(random, MOODS.filter((m) => m !== answer)).slice(0, 3);
  return { answer, options: shuffle(random, [answer, ...others]) };
}
export function judgeMood(q: MoodQ, choice: string, lang: string, random: Random): Judged<MoodQ> {
  if (choice === q.answer) return { result: "win", text: tx(lang, `Tepat! Mood yang pas: ${q.answer}.`, `Correct! Matching mood was: ${q.answer}.`), question: drawMood(random) };
  return { result: "loss", text: tx(lang, `Belum pas. Jawaban benar: ${q.answer}.`, `Not this one. Correct answer: ${q.answer}.`), question: drawMood(random) };
}

// ---- pattern_lock ----
export interface SeriesQ { terms: [number, number, number]; answer: number; hint: string }
export function drawPattern(random: Random, lang: string): SeriesQ {
  if (random.next() < 0.4) {
    const t = 2 + rnd(random, 6);
    const r = 2 + rnd(random, 2);
    return { terms: [t, t * r, t * r * r], answer: t * r * r * r, hint: tx(lang, "Pola perkalian tetap.", "Constant multiplication pattern.") };
  }
  const t = 3 + rnd(random, 10);
  const d = 2 + rnd(random, 7);
  return { terms: [t, t + d, t + 2 * d], answer: t + 3 * d, hint: tx(lang, "Pola tambah konstan.", "Constant addition pattern.") };
}
export function judgePattern(q: SeriesQ, field: string, lang: string, random: Random): Judged<SeriesQ> {
  const n = readNumber(field);
  if (n === null) return { result: "hint", text: tx(lang, "Masukkan angka jawaban.", "Enter a numeric answer."), question: q };
  const next = drawPattern(random, lang);
  if (n === q.answer) return { result: "win", text: tx(lang, `Pattern lock kebuka! Jawaban ${q.answer} benar.`, `Pattern unlocked! ${q.answer} is correct.`), question: next, clearField: true };
  return { result: "loss", text: tx(lang, "Pattern miss. Coba pola baru.", "Pattern miss. Try a new sequence."), question: next, clearField: true };
}

// ---- reaction_pulse ----
export interface PulseQ { target: number; startedAt: number }
export const drawPulse = (random: Random, now: number): PulseQ => ({ target: 850 + rnd(random, 1100), startedAt: now });
export function judgePulse(q: PulseQ, now: number, lang: string, random: Random): Judged<PulseQ> {
  const elapsed = Math.round(now - q.startedAt);
  const off = Math.abs(elapsed - q.target);
  const next = drawPulse(random, now);
  if (off <= 120) return { result: "win", text: tx(lang, `Perfect pulse! Selisih cuma ${off}ms.`, `Perfect pulse! Only ${off}ms off.`), question: next };
  if (off <= 220) return { result: "win", text: tx(lang, `Nyaris sempurna! Selisih ${off}ms.`, `Almost perfect! ${off}ms off.`), question: next };
  return { result: "loss", text: tx(lang, `Miss tempo. Target ${q.target}ms, kamu ${elapsed}ms.`, `Tempo miss. Target ${q.target}ms, you hit ${elapsed}ms.`), question: next };
}

// ---- color_hunt ----
const drawColour = (random: Random): string => pickOf(random, COLOURS);
export function judgeColour(target: string, choice: string, lang: string, random: Random): Judged<string> {
  const next = drawColour(random);
  if (choice === target) return { result: "win", text: tx(lang, `Target warna ${target} ketemu!`, `Target color ${target} found!`), question: next };
  return { result: "loss", text: tx(lang, `Belum tepat. Targetnya ${target}.`, `Not this one. Target was ${target}.`), question: next };
}

// ---- word_scramble ----
export interface ScrambleQ { word: string; scramble: string }
export function drawScramble(random: Random, lang: string): ScrambleQ {
  const word = pickOf(random, WORDS[en(lang) ? "en" : "id"]);
  const letters = Array.from(word);
  if (letters.length <= 3) return { word, scramble: word };
  let scramble: string = word;
  for (let i = 0; i < 10 && scramble === word; i++) scramble = shuffle(random, letters).join("");
  return { word, scramble };
}
export function judgeScramble(q: ScrambleQ, field: string, lang: string, random: Random): Judged<ScrambleQ> {
  const t = String(field ?? "").trim().toLowerCase();
  if (t === "") return { result: "hint", text: tx(lang, "Isi jawaban kata dulu.", "Enter your word answer."), question: q };
  const next = drawScramble(random, lang);
  if (t === q.word.toLowerCase()) return { result: "win", text: tx(lang, `Kata benar: ${q.word}.`, `Correct word: ${q.word}.`), question: next, clearField: true };
  return { result: "loss", text: tx(lang, `Belum pas. Kata yang benar: ${q.word}.`, `Not quite. Correct word: ${q.word}.`), question: next, clearField: true };
}

// ---- logic_gate ----
export interface LogicQ { statement: string; truth: boolean }
function drawLogic(random: Random, lang: string): LogicQ {
  const s = pickOf(random, STATEMENTS);
  return { statement: en(lang) ? s.en : s.id, truth: s.truth };
}
export function judgeLogic(q: LogicQ, choice: boolean, lang: string, random: Random): Judged<LogicQ> {
  const next = drawLogic(random, lang);
  if (choice === q.truth) return { result: "win", text: tx(lang, "Logika tepat!", "Logic check passed!"), question: next };
  return { result: "loss", text: tx(lang, "Belum tepat.", "Not correct this time."), question: next };
}

// ---- sequence_next ----
export function drawSequence(random: Random, lang: string): SeriesQ {
  const kind = rnd(random, 3);
  if (kind === 0) {
    const t = 4 + rnd(random, 8);
    const d = 3 + rnd(random, 5);
    return { terms: [t, t + d, t + 2 * d], answer: t + 3 * d, hint: tx(lang, "Setiap angka naik dengan selisih tetap.", "Each number increases by a fixed gap.") };
  }
  if (kind === 1) {
    const t = 2 + rnd(random, 4);
    return { terms: [t, 2 * t, 4 * t], answer: 8 * t, hint: tx(lang, "Setiap angka dikali pola yang sama.", "Each number is multiplied by the same factor.") };
  }
  const a = 1 + rnd(random, 4);
  const b = a + 2 + rnd(random, 3);
  return { terms: [a, b, a + b], answer: b + (a + b), hint: tx(lang, "Angka berikut = jumlah dua angka sebelumnya.", "Next number is sum of previous two.") };
}
export function judgeSequence(q: SeriesQ, field: string, lang: string, random: Random): Judged<SeriesQ> {
  const n = readNumber(field);
  if (n === null) return { result: "hint", text: tx(lang, "Masukkan angka jawaban.", "Enter a numeric answer."), question: q };
  const next = drawSequence(random, lang);
  if (n === q.answer) return { result: "win", text: tx(lang, `Sequence benar! Lanjutan angkanya ${q.answer}.`, `Correct sequence! Next number is ${q.answer}.`), question: next, clearField: true };
  return { result: "loss", text: tx(lang, `Belum tepat. Jawaban benar ${q.answer}.`, `Not yet. Correct answer is ${q.answer}.`), question: next, clearField: true };
}

// ---- odd_one_out ----
export interface OddQ { prompt: string; options: string[]; answer: string }
export function drawOdd(random: Random, lang: string): OddQ {
  const set = pickOf(random, ODD_SETS);
  const options = en(lang) ? set.en : set.id;
  return { prompt: en(lang) ? set.prompt[1] : set.prompt[0], options: shuffle(random, options), answer: options[options.length - 1]! };
}
export function judgeOdd(q: OddQ, choice: string, lang: string, random: Random): Judged<OddQ> {
  const next = drawOdd(random, lang);
  if (choice === q.answer) return { result: "win", text: tx(lang, "Nice! Kamu nemu item yang beda.", "Nice! You found the odd item."), question: next };
  return { result: "loss", text: tx(lang, `Belum tepat. Yang benar: ${q.answer}.`, `Not this one. Correct answer: ${q.answer}.`), question: next };
}

// ---- cipher_decode ----
export interface CipherQ { word: string; shift: number; code: string }
export function caesar(word: string, k: number): string {
  return word.replace(/[a-z]/gi, (ch) => {
    const base = ch <= "Z" ? 65 : 97;
    return String.fromCharCode(((ch.charCodeAt(0) - base + k) % 26) + base);
  });
}
export function drawCipher(random: Random, lang: string): CipherQ {
  const word = pickOf(random, WORDS[en(lang) ? "en" : "id"]).toLowerCase();
  const shift = 1 + rnd(random, 3);
  return { word, shift, code: caesar(word, shift) };
}
export function judgeCipher(q: CipherQ, field: string, lang: string, random: Random): Judged<CipherQ> {
  const t = String(field ?? "").trim().toLowerCase();
  if (t === "") return { result: "hint", text: tx(lang, "Masukkan hasil decode dulu.", "Enter the decoded text first."), question: q };
  const next = drawCipher(random, lang);
  if (t === q.word) return { result: "win", text: tx(lang, `Decode sukses! Shift ${q.shift} terpecahkan.`, `Decode success! Shift ${q.shift} solved.`), question: next, clearField: true };
  return { result: "loss", text: tx(lang, `Decode miss. Jawaban: ${q.word}.`, `Decode miss. Correct answer: ${q.word}.`), question: next, clearField: true };
}

// ---- prime_scan ----
export function isPrime(n: number): boolean {
  if (n === 2) return true;
  if (n < 3 || n % 2 === 0) return false;
  for (let d = 3; d <= Math.floor(Math.sqrt(n)); d += 2) if (n % d === 0) return false;
  return true;
}
export const drawPrime = (random: Random): number => 11 + rnd(random, 80);
export function judgePrime(n: number, saysPrime: boolean, lang: string, random: Random): Judged<number> {
  const next = drawPrime(random);
  const prime = isPrime(n);
  if (saysPrime === prime) return { result: "win", text: tx(lang, `${n} terdeteksi dengan tepat.`, `${n} detected correctly.`), question: next };
  const truth = prime ? tx(lang, "prima", "prime") : tx(lang, "bukan prima", "not prime");
  return { result: "loss", text: tx(lang, `${n} ternyata ${truth}.`, `${n} is actually ${truth}.`), question: next };
}

// ---- focus_grid ----
export interface GridQ { cell: string; clue: string }
function drawGrid(random: Random, lang: string): GridQ {
  const cell = pickOf(random, GRID_CELLS);
  return { cell, clue: tx(lang, `Cari sel ${cell} secepat mungkin.`, `Find cell ${cell} as fast as possible.`) };
}
export function judgeGrid(q: GridQ, choice: string, lang: string, random: Random): Judged<GridQ> {
  const next = drawGrid(random, lang);
  if (choice === q.cell) return { result: "win", text: tx(lang, `Target ${q.cell} kena! Fokus kamu tajam.`, `Target ${q.cell} locked! Sharp focus.`), question: next };
  return { result: "loss", text: tx(lang, `Miss target. Harusnya ${q.cell}.`, `Missed target. It was ${q.cell}.`), question: next };
}

/** Every game's question, drawn when the view opens. */
export interface Questions {
  guess_number: GuessQ;
  quick_math: MathQ;
  memory_glow: MemoryQ;
  mood_match: MoodQ;
  pattern_lock: SeriesQ;
  reaction_pulse: PulseQ;
  color_hunt: string;
  word_scramble: ScrambleQ;
  logic_gate: LogicQ;
  sequence_next: SeriesQ;
  odd_one_out: OddQ;
  cipher_decode: CipherQ;
  prime_scan: number;
  focus_grid: GridQ;
}

export function drawAll(random: Random, lang: string, now: number): Questions {
  return {
    guess_number: drawGuess(random),
    quick_math: drawMath(random),
    memory_glow: drawMemory(random, 3),
    mood_match: drawMood(random),
    pattern_lock: drawPattern(random, lang),
    reaction_pulse: { target: 1000, startedAt: now },
    color_hunt: drawColour(random),
    word_scramble: drawScramble(random, lang),
    logic_gate: drawLogic(random, lang),
    sequence_next: drawSequence(random, lang),
    odd_one_out: drawOdd(random, lang),
    cipher_decode: drawCipher(random, lang),
    prime_scan: drawPrime(random),
    focus_grid: drawGrid(random, lang),
  };
}

/** Start draws the selected game's question anew (the memory sequence back to 3 steps). */
export function drawFor<K extends keyof Questions>(key: K, random: Random, lang: string, now: number): Questions[K] {
  const table: { [P in keyof Questions]: () => Questions[P] } = {
    guess_number: () => drawGuess(random),
    quick_math: () => drawMath(random),
    memory_glow: () => drawMemory(random, 3),
    mood_match: () => drawMood(random),
    pattern_lock: () => drawPattern(random, lang),
    reaction_pulse: () => drawPulse(random, now),
    color_hunt: () => drawColour(random),
    word_scramble: () => drawScramble(random, lang),
    logic_gate: () => drawLogic(random, lang),
    sequence_next: () => drawSequence(random, lang),
    odd_one_out: () => drawOdd(random, lang),
    cipher_decode: () => drawCipher(random, lang),
    prime_scan: () => drawPrime(random),
    focus_grid: () => drawGrid(random, lang),
  };
  return table[key]();
}

/**
 * The round shared by every game: the countdown, the wins and the streak and
 * the message line, changed only through the steps below so that a late
 * countdown tick can never end a round that a start or a tile switch has
 * already replaced (each of those begins a new serial).
 */
export interface Round {
  active: boolean;
  secondsLeft: number;
  wins: number;
  streak: number;
  message: string | null;
  serial: number;
}

const ROUND_TEXTS = {
  started: ["Ronde dimulai. Fokus, menangkan game, dan naikkan level Tavizo.", "Round started. Focus, win the game, and boost Tavizo level."],
  timeUp: ["Waktu habis. Klik Mulai lagi untuk ronde baru.", "Time is up. Press Start to begin a new round."],
  switched: ["Ganti game terdeteksi. Klik Mulai untuk ronde baru.", "Game switched. Press Start for a new round."],
} as const;

const roundText = (pair: readonly [string, string], lang: string) => (lang === "en" ? pair[1] : pair[0]);

export const firstRound = (): Round => ({ active: false, secondsLeft: 0, wins: 0, streak: 0, message: null, serial: 0 });

export function startRound(r: Round, seconds: number, lang: string): Round {
  return { ...r, active: true, secondsLeft: seconds, message: roundText(ROUND_TEXTS.started, lang), serial: r.serial + 1 };
}

/** A tile was pressed: the round ends with nothing left on the clock; wins and streak stay. */
export function switchRound(r: Round, lang: string): Round {
  return { ...r, active: false, secondsLeft: 0, message: roundText(ROUND_TEXTS.switched, lang), serial: r.serial + 1 };
}

/** One second of the round `serial`; a tick of an ended or replaced round changes nothing. */
export function tickRound(r: Round, serial: number, lang: string): Round {
  if (!r.active || r.serial !== serial) return r;
  const secondsLeft = Math.max(0, r.secondsLeft - 1);
  if (secondsLeft > 0) return { ...r, secondsLeft };
  return { ...r, active: false, secondsLeft: 0, streak: 0, message: roundText(ROUND_TEXTS.timeUp, lang) };
}

export function winRound(r: Round, win: string, lang: string): Round {
  const s = Math.max(0, r.secondsLeft);
  const message = lang === "en" ? `${win} ${s}s remaining.` : `${win} Waktu sisa ${s} detik.`;
  return { ...r, wins: r.wins + 1, streak: r.streak + 1, message };
}

export const lossRound = (r: Round, loss: string): Round => ({ ...r, streak: 0, message: loss });
export const hintRound = (r: Round, hint: string): Round => ({ ...r, message: hint });
