// The companion's faces: which face any emotion text maps to, which face the
// figure finally shows when activity, mood and flags compete, the idle flash,
// the speaking face's length and the status chip's text.
import type { Random } from "../core/random";

export const AVATAR_EMOTIONS = [
  "idle",
  "blink",
  "listening",
  "thinking",
  "speaking",
  "angry",
  "happy",
  "confused",
  "sleepy",
  "excited",
  "sad",
  "calm",
  "curious",
  "playful",
  "focused",
  "surprised",
  "worried",
  "proud",
] as const;

export type AvatarEmotion = (typeof AVATAR_EMOTIONS)[number];

const EMOTION_SET: ReadonlySet<string> = new Set(AVATAR_EMOTIONS);

function isAvatarEmotion(text: unknown): text is AvatarEmotion {
  return typeof text === "string" && EMOTION_SET.has(text);
}

// Tested in this order; the first group with an entry inside the lower-cased
// text gives the face.
const TEXT_GROUPS: ReadonlyArray<readonly [AvatarEmotion, readonly string[]]> = [
  ["proud", ["bangga", "proud", "great job", "good job", "hebat banget"]],
  ["happy", ["senang", "mantap", "great", "awesome", "happy", "love", "terima kasih", "thank"]],
  ["surprised", ["kaget", "surprised", "serius?", "no way", "wah"]],
  ["confused", ["bingung", "confused", "gak paham", "tidak paham", "hmm"]],
  ["worried", ["khawatir", "worry", "worried", "cemas", "anxious"]],
  ["angry", ["kesal", "marah", "jengkel", "annoyed", "angry", "upset", "sebel"]],
  ["sleepy", ["cape", "lelah", "ngantuk", "sleep", "tidur"]],
  ["calm", ["tenang", "calm", "pelan", "slow down", "santai"]],
  ["sad", ["sedih", "sad", "down", "kesepian", "mellow"]],
  ["curious", ["penasaran", "curious", "why", "kenapa", "gimana kalau"]],
  ["focused", ["fokus", "focus", "prioritas", "plan", "langkah", "todo"]],
  ["playful", ["main", "play", "seru", "fun", "joke", "jokes", "bercanda"]],
  ["excited", ["wow", "excited", "semangat", "lets go", "gas"]],
  ["listening", ["dengar", "listen", "listening"]],
  ["thinking", ["thinking", "mikir", "pikir", "analisa"]],
];

export function emotionFromText(text: unknown): AvatarEmotion {
  if (typeof text !== "string" || text === "") return "idle";
  const lower = text.toLowerCase();
  for (const [face, entries] of TEXT_GROUPS) {
    if (entries.some((entry) => lower.includes(entry))) return face;
  }
  return "idle";
}

/** Exactly one of the 18 ids stays; anything else is mapped by the word groups. */
export function normalizeAvatarEmotion(text: unknown): AvatarEmotion {
  return isAvatarEmotion(text) ? text : emotionFromText(text);
}

const LABELS: Record<AvatarEmotion, readonly [id: string, en: string]> = {
  idle: ["Diam", "Idle"],
  blink: ["Kedip", "Blink"],
  listening: ["Mendengar", "Listening"],
  thinking: ["Berpikir", "Thinking"],
  speaking: ["Berbicara", "Speaking"],
  angry: ["Kesal", "Angry"],
  happy: ["Senang", "Happy"],
  confused: ["Bingung", "Confused"],
  sleepy: ["Mengantuk", "Sleepy"],
  excited: ["Antusias", "Excited"],
  sad: ["Sedih", "Sad"],
  calm: ["Tenang", "Calm"],
  curious: ["Penasaran", "Curious"],
  playful: ["Gembira", "Playful"],
  focused: ["Fokus", "Focused"],
  surprised: ["Terkejut", "Surprised"],
  worried: ["Khawatir", "Worried"],
  proud: ["Bangga", "Proud"],
};

export function emotionLabel(face: unknown, language: string): string {
  const row = isAvatarEmotion(face) ? LABELS[face] : LABELS.idle;
  return language === "en" ? row[1] : row[0];
}

export interface FaceInputs {
  emotion: AvatarEmotion;
  mood: string | null | undefined;
  activity: string;
  performance: boolean;
  chatPending: boolean;
  listening: boolean;
}

/** The face handed to the figure. */
export function displayedFace(i: FaceInputs): AvatarEmotion {
  const e = i.emotion;
  if (i.performance || i.chatPending || i.listening || e === "speaking") return e;
  if (i.activity !== "idle" && (e === "angry" || e === "worried" || e === "sad")) return e;
  if (i.activity === "feeding") return "happy";
  if (i.activity === "resting" || i.activity === "forced_sleep") return "sleepy";
  if (e === "idle" || e === "blink") {
    const mood = normalizeAvatarEmotion(i.mood ?? "idle");
    if (mood !== "idle") return mood;
  }
  return e;
}

/** The small random face of an idle companion, by the mood as stored. */
export function idleFlashFor(mood: string | null | undefined, random: Random): AvatarEmotion {
  const r = random.next();
  switch (mood) {
    case "worried":
    case "sad":
      return r < 0.38 ? "worried" : r < 0.7 ? "curious" : "idle";
    case "angry":
      return r < 0.44 ? "angry" : r < 0.67 ? "focused" : "idle";
    case "sleepy":
    case "calm":
      return r < 0.33 ? "calm" : r < 0.57 ? "sleepy" : "idle";
    case "happy":
    case "playful":
      return r < 0.27 ? "playful" : r < 0.49 ? "proud" : r < 0.67 ? "happy" : "idle";
    case "excited":
    case "surprised":
      return r < 0.25 ? "excited" : r < 0.45 ? "surprised" : r < 0.62 ? "curious" : "idle";
    default:
      return r < 0.18 ? "curious" : r < 0.31 ? "calm" : r < 0.42 ? "focused" : "idle";
  }
}

/** How long a line spoken without audio keeps the speaking face. */
export function speakingFaceMs(line: string, rate: unknown = 1): number {
  const trimmed = typeof line === "string" ? line.trim() : "";
  const words = trimmed === "" ? 0 : trimmed.split(/\s+/u).length;
  const r = typeof rate === "number" && Number.isFinite(rate) ? Math.min(2.4, Math.max(0.75, rate)) : 1;
  return Math.min(5600, Math.max(650, Math.round(((words / 2.7) * 1000) / r)));
}

/** The emotion the status chip names. */
export function labelledEmotion(emotion: AvatarEmotion, mood: string | null | undefined, chatPending: boolean): string {
  if (chatPending) return "thinking";
  if (emotion === "idle" || emotion === "blink") return mood ?? "idle";
  return emotion;
}

const STATUS_TEXTS: Record<string, readonly [id: string, en: string]> = {
  singing: ["Bernyanyi", "Singing"],
  dancing: ["Menari", "Dancing"],
  spinning: ["Berputar", "Spinning"],
  showtime: ["Showtime", "Showtime"],
  performing: ["Performa", "Performing"],
};
/** Statuses that show their progress; any other status reads "Playing". */
const PROGRESS_STATUS_TEXTS: Record<string, readonly [id: string, en: string]> = {
  feeding: ["Makan", "Feeding"],
  resting: ["Istirahat", "Resting"],
};
const PLAYING_TEXT = ["Main", "Playing"] as const;
/** Activities named (with their progress) when no status shows. */
const ACTIVITY_TEXTS: Record<string, readonly [id: string, en: string]> = {
  resting: ["Istirahat", "Resting"],
  feeding: ["Makan", "Eating"],
  forced_sleep: ["Tidur", "Sleeping"],
};
const rowOf = (table: Record<string, readonly [id: string, en: string]>, key: string) => (Object.hasOwn(table, key) ? table[key] : undefined);

export interface ChipInputs {
  status: string | null;
  activity: string;
  /** The rounded progress percent while it shows, else null. */
  progressPercent: number | null;
  labelled: string;
  language: string;
}

export function statusChipText(i: ChipInputs): string {
  const pick = (row: readonly [id: string, en: string]) => (i.language === "en" ? row[1] : row[0]);
  const p = i.progressPercent === null ? "" : ` ${Math.round(i.progressPercent)}%`;
  if (i.status) {
    const fixed = rowOf(STATUS_TEXTS, i.status);
    if (fixed) return pick(fixed);
    const progressing = rowOf(PROGRESS_STATUS_TEXTS, i.status);
    return progressing ? pick(progressing) + p : pick(PLAYING_TEXT);
  }
  const doing = rowOf(ACTIVITY_TEXTS, i.activity);
  return doing ? pick(doing) + p : emotionLabel(i.labelled, i.language);
}
