// The companion's faces, in their fixed order. `blink` exists only in the page.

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

export function isAvatarEmotion(value: unknown): value is AvatarEmotion {
  return typeof value === "string" && (AVATAR_EMOTIONS as readonly string[]).includes(value);
}

/** The profile's activity states; anything unknown draws as idle. */
export type ActivityState = "idle" | "feeding" | "resting" | "forced_sleep";
