// Values recomputed from the state whenever their inputs change.
import { nearest } from "../core/num";
import { activityProgress } from "./activity";
import { displayedFace, labelledEmotion, statusChipText, type AvatarEmotion } from "./emotion";
import { activityOf, type ShellState } from "./shellState";

export function clampedScale(s: ShellState): number {
  const scale = s.settings?.scale;
  const value = typeof scale === "number" && Number.isFinite(scale) ? scale : 1;
  return Math.min(1.8, Math.max(0.55, value));
}

export function characterSize(s: ShellState): number {
  return nearest(188 * clampedScale(s));
}

export function alwaysOnTop(s: ShellState): boolean {
  return s.settings ? s.settings.always_on_top : true;
}

const PERFORMANCE_CLASSES: Record<string, string> = {
  spin: "kesto-spin",
  trick_show: "kesto-show",
  dance: "kesto-dance-lg",
  sing_dance: "kesto-dance-lg",
  sing: "kesto-sing-lg",
};
const IDLE_MOTION_CLASSES: Record<string, string> = {
  zigzag: "kesto-idle-zigzag",
  diagonal: "kesto-idle-diagonal",
  bounce: "kesto-idle-bounce",
  tilt: "kesto-idle-tilt",
  orbit: "kesto-idle-orbit",
};

export function motionClass(s: Pick<ShellState, "performance" | "idleMotion" | "profile">): string {
  if (s.performance && PERFORMANCE_CLASSES[s.performance]) return PERFORMANCE_CLASSES[s.performance]!;
  if (s.idleMotion && IDLE_MOTION_CLASSES[s.idleMotion]) return IDLE_MOTION_CLASSES[s.idleMotion]!;
  const activity = activityOf(s.profile);
  if (activity === "feeding") return "kesto-feed";
  if (activity === "resting" || activity === "forced_sleep") return "kesto-rest";
  return "kesto-float";
}

/**
 * Whether the shown face is the one the companion rests with: its own idle
 * face or a face its blink loop flashes; nothing (a reaction, a line, a
 * show, a question, an activity) brought it.
 */
export function restingFaceOf(s: ShellState): boolean {
  if (s.performance !== null || s.chatPending || s.listening || s.voicePlaying) return false;
  if (activityOf(s.profile) !== "idle") return false;
  // A face the blink loop flashes now and then is the companion resting too.
  return s.emotion === "idle" || s.emotion === "blink" || s.emotion === s.flashFace;
}

export function faceOf(s: ShellState): AvatarEmotion {
  return displayedFace({
    emotion: s.emotion,
    mood: s.profile?.mood,
    activity: activityOf(s.profile),
    performance: s.performance !== null,
    chatPending: s.chatPending,
    listening: s.listening,
  });
}

export function progressOf(s: ShellState): number | null {
  return activityProgress(s.profile, s.clock);
}

export function chipTextOf(s: ShellState): string {
  const progress = progressOf(s);
  return statusChipText({
    status: s.statusChip,
    activity: activityOf(s.profile),
    progressPercent: progress,
    labelled: labelledEmotion(s.emotion, s.profile?.mood, s.chatPending),
    language: s.config.language,
  });
}

export function feedingBadgeVisible(s: ShellState): boolean {
  return activityOf(s.profile) === "feeding" || s.statusChip === "feeding";
}

/**
 * Top of the progress bar below the character's bottom edge, in px. While the
 * feeding badge shows (24 px below online, 52 offline, 17 px high) the bar
 * goes under it instead of over it; it still ends above the quick-chat field.
 */
export function progressOffset(s: ShellState): number {
  if (feedingBadgeVisible(s)) return s.online ? 44 : 72;
  return s.online ? 32 : 58;
}

/** Top of the quick-chat field below the character's bottom edge, in px. */
export function quickChatOffset(s: ShellState): number {
  const progress = progressOf(s) !== null;
  if (progress) return s.online ? 58 : 84;
  return s.online ? 34 : 62;
}

export function quickChatWidth(s: ShellState): number {
  return nearest(Math.max(142, Math.min(220, characterSize(s) - 24)));
}
