// The rules of the chat pipeline that decide without side effects: how
// soothing a message is, the busy companion's tone and lock, the wait text,
// the performance a message asks for, whether it reads as a desktop command,
// and which failure text a refusal becomes.
import type { Random } from "../core/random";
import type { PerformanceKind } from "../presentation/performanceKinds";
import type { AvatarEmotion } from "./emotion";
import type { BusyActivity, BusyTone } from "./chatLines";

const SOOTHE_GROUPS: ReadonlyArray<{ points: number; phrases: readonly string[] }> = [
  { points: 1, phrases: ["maaf", "sorry", "sori", "tolong", "please", "pls"] },
  {
    points: 1,
    phrases: [
      "jangan marah",
      "jangan ngambek",
      "jangan kesal",
      "tenang ya",
      "calm down",
      "dont be angry",
      "don't be angry",
      "dont be upset",
      "don't be upset",
      "peluk",
      "hug",
      "aku sayang kamu",
      "love you",
    ],
  },
  {
    points: 2,
    phrases: ["aku kasih makan", "aku feed", "aku kasih istirahat", "silakan tidur", "rest dulu", "take your rest", "you can rest", "i will feed you"],
  },
  { points: 1, phrases: ["semangat", "kamu hebat", "good job", "you are great", "you got this"] },
];

/** 0..5: the points of every group with at least one phrase in the message. */
export function soothePower(text: string): number {
  const lower = text.toLowerCase();
  return SOOTHE_GROUPS.reduce((sum, g) => sum + (g.phrases.some((p) => lower.includes(p)) ? g.points : 0), 0);
}

/** The wait text of a number of seconds: whole minutes, at least one. */
export function formatBusyEta(seconds: number, language: string): string {
  const s = Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : 0;
  const minutes = Math.max(1, Math.ceil(s / 60));
  if (language === "en") return minutes <= 1 ? "1 minute" : `${minutes} minutes`;
  return minutes <= 1 ? "1 menit" : `${minutes} menit`;
}

export interface BusyTracker {
  activity: string;
  count: number;
  lastAt: number;
  grumpyUntil: number;
  lastPenaltyAt: number;
}

export const idleTracker = (): BusyTracker => ({ activity: "idle", count: 0, lastAt: 0, grumpyUntil: 0, lastPenaltyAt: 0 });

const BUSY_RESET_GAP_MS = 36_000;
const PENALTY_GAP_MS = 16_000;

export interface BusyOutcome {
  tracker: BusyTracker;
  tone: BusyTone;
  face: AvatarEmotion;
  power: number;
  /** Seconds the wait text is made from. */
  waitSec: number;
  /** Seconds the companion stays grumpy (0 when not). */
  grumpySec: number;
  /** The bond change to send, or null for none. */
  penalty: -1 | -2 | null;
}

const secondsUntil = (until: number, now: number) => Math.ceil((until - now) / 1000);

/** One message to a busy companion: the tracker's next value, the tone, face, wait and penalty. */
export function busyStep(
  previous: BusyTracker,
  activity: BusyActivity,
  text: string,
  now: number,
  activityEnd: number | null,
  random: Random,
): BusyOutcome {
  let t: BusyTracker = { ...previous };
  if (t.activity !== activity || now - t.lastAt > BUSY_RESET_GAP_MS) {
    t = { activity, count: 0, lastAt: t.lastAt, grumpyUntil: 0, lastPenaltyAt: 0 };
  }
  t.lastAt = now;
  const power = soothePower(text);
  const soothing = power > 0;
  const remaining = activityEnd === null ? 0 : Math.max(0, secondsUntil(activityEnd, now));
  const grumpyBefore = secondsUntil(t.grumpyUntil, now) > 0;
  const sleepy = activity !== "feeding";
  let tone: BusyTone = "busy";
  let face: AvatarEmotion = sleepy ? "sleepy" : "happy";

  if (grumpyBefore && soothing) {
    if (random.next() < Math.min(0.96, 0.32 + 0.22 * power)) {
      tone = "soothed";
      face = "calm";
      t.grumpyUntil = 0;
      t.count = Math.max(0, t.count - 2);
    } else {
      tone = "grumpy";
      face = "angry";
    }
  } else if (grumpyBefore) {
    tone = "grumpy";
    face = "angry";
    t.count += 1;
  } else if (soothing) {
    tone = "soothed";
    face = "calm";
    t.count = Math.max(0, t.count - 1);
  } else {
    t.count += 1;
    const forced = activity === "forced_sleep";
    const threshold = forced ? 2 : 3;
    const chance = forced ? 0.86 : 0.68;
    if (t.count >= threshold && random.next() < chance) {
      const lockEnd = now + (forced ? 82_000 : 58_000) + Math.min(44_000, 6_000 * t.count);
      t.grumpyUntil = Math.max(now + 14_000, Math.min(lockEnd, activityEnd ?? lockEnd));
      tone = "grumpy";
      face = "angry";
    }
  }

  const grumpySec = Math.max(0, secondsUntil(t.grumpyUntil, now));
  const waitSec = tone === "grumpy" ? Math.max(remaining, grumpySec) : Math.max(1, remaining);
  let penalty: -1 | -2 | null = null;
  if (tone === "grumpy" && !soothing && now - t.lastPenaltyAt >= PENALTY_GAP_MS) {
    t.lastPenaltyAt = now;
    penalty = grumpyBefore ? -2 : -1;
  }
  return { tracker: t, tone, face, power, waitSec, grumpySec, penalty };
}

const WORD = "[\\p{L}\\p{N}_]";
const wholeWords = (words: readonly string[]) =>
  new RegExp(`(?<!${WORD})(?:${words.join("|")})(?!${WORD})`, "u");

const SHOW_WORDS = ["atraksi", "showtime", "stunt", "trik", "akrobat", "acrobat", "freestyle", "aksi heboh"];
const SPIN = wholeWords(["spin", "spinning", "berputar", "putar", "muter", "mutar", "360"]);
const DANCE = wholeWords(["dance", "dancing", "menari", "tarian", "joget", "ngedance", "nge[ -]dance"]);
const SING = wholeWords(["sing", "song", "nyanyi", "bernyanyi", "nyanyiin", "nembang"]);

/** The performance a text asks for, or null. */
export function detectPerformanceIntent(text: string): PerformanceKind | null {
  const lower = text.toLowerCase();
  if (SHOW_WORDS.some((w) => lower.includes(w))) return "trick_show";
  if (SPIN.test(lower)) return "spin";
  const dance = DANCE.test(lower);
  const sing = SING.test(lower);
  if (dance && sing) return "sing_dance";
  if (dance) return "dance";
  if (sing) return "sing";
  return null;
}

const DESKTOP_PHRASES = [
  "spotify", "putar lagu", "puterin lagu", "putarin lagu", "putarkan lagu", "mainkan lagu", "mainin lagu", "play lagu",
  "play song", "play music", "judulnya ", "judul lagu", "lagunya ", "artist ", "artis ", "penyanyi ", "playlist ", "track ",
  "buka ", "bukain ", "bukakan ", "open ", "launch ", "jalankan ", "nyalain ", "nyalakan ", "calendar", "kalender",
  "browser", "chrome", "firefox", "edge", "safari", "note", "notes", "catat ", "catetin ", "catatkan ", "tulisin ",
  "tuliskan ", "write ", "copy ", "salin ", "file ", "folder ", "path ", "jadwal", "schedule",
];

/** Whether a text reads as a desktop command (then no performance starts). */
export function looksLikeDesktopCommand(text: string): boolean {
  const lower = text.trim().toLowerCase();
  if (lower === "") return false;
  if (lower.startsWith("/control ") || lower.startsWith("control:")) return true;
  if (lower.includes("http://") || lower.includes("https://") || lower.includes("www.")) return true;
  return DESKTOP_PHRASES.some((p) => lower.includes(p));
}

const CONFIRMATIONS = new Set([
  "boleh", "iya", "ya", "yap", "gas", "lanjut", "ok", "oke", "okey", "siap", "yes", "yep", "sure", "go", "go ahead", "lets go", "let s go",
]);

export function isShortConfirmation(text: string): boolean {
  const cleaned = text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s]/gu, " ")
    .replace(/\s+/g, " ")
    .trim();
  return cleaned !== "" && cleaned.split(" ").length <= 5 && CONFIRMATIONS.has(cleaned);
}

const OFFER_WORDS = ["mau", "pengen", "ingin", "boleh", "lihat", "lanjut", "should i", "want me to", "would you like", "if yes", "wanna", "ready"];

/** Whether a companion line offers a performance. */
export function offersPerformance(line: string): boolean {
  if (detectPerformanceIntent(line) === null) return false;
  const lower = line.toLowerCase();
  return OFFER_WORDS.some((w) => lower.includes(w));
}

/** The intent of a sent message: its own, else a confirmed offer of the previous companion line. */
export function chatIntent(text: string, previousLine: string | null): { kind: PerformanceKind | null; own: boolean } {
  const own = looksLikeDesktopCommand(text) ? null : detectPerformanceIntent(text);
  if (own) return { kind: own, own: true };
  if (previousLine !== null && isShortConfirmation(text) && offersPerformance(previousLine)) {
    return { kind: detectPerformanceIntent(previousLine), own: false };
  }
  return { kind: null, own: false };
}

export type FailureClass = "too_long" | "attachment" | "permission" | "connection";

export function classifyChatFailure(failure: string): FailureClass {
  const lower = failure.toLowerCase();
  if (lower.startsWith("message is too long")) return "too_long";
  if (["attachment", "lampiran", "size limit", "too many"].some((w) => lower.includes(w))) return "attachment";
  if (["permission", "not authorized", "automation", "microphone"].some((w) => lower.includes(w))) return "permission";
  return "connection";
}
