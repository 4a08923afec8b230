// The fixed texts of the companion's own life (Indonesian, English).
import type { TextPair } from "../lines/shellTexts";

// Naps.
export const NAP_WOKE: TextPair = ["{companion} bangun dari tidur kecil. Kangen ngobrol lagi.", "{companion} woke up from a tiny nap. I am ready to chat again."];
export const NAP_START: TextPair = ["{companion} ngantuk, tidur sebentar ya...", "{companion} feels sleepy, taking a short nap..."];
export const NAP_INTERRUPTED: TextPair = ["{companion} bangun lagi. Halo, aku balik ya.", "{companion} is awake again. Hey, I am back."];

// Idle chatter and the pointer's lines.
export const CHECK_IN: TextPair = [
  "{companion} masih di sini nemenin kamu, {user}. Mode cek kecil aktif. ({digits})",
  "{companion} is still here with you, {user}. Tiny check-in mode. ({digits})",
];
export const LONG_ONLINE: TextPair = [
  "{user}, kamu sudah online {hours} jam. Ambil jeda 2 menit dulu ya. ({digits})",
  "{user}, {hours} hour(s) online now. Take a short 2-minute break first. ({digits})",
];
export const GAME_FOCUS: TextPair = [
  "{companion} lagi fokus mini game dulu. Klik Mulai dan selesaikan rondenya ya!",
  "{companion} is focusing on mini game mode. Press Start and finish the round first!",
];
export const BUSY_CLICK: TextPair = [
  "{user}, {companion} lagi sibuk sekarang. Tolong jangan ganggu sebentar ({digits}).",
  "{user}, {companion} is busy right now. Please do not disturb for a moment ({digits}).",
];
export const PROGRESS_SUFFIX: TextPair = [" ({percent}% selesai)", " ({percent}% done)"];
export const FUN_MODE: TextPair = ["Hei {user}, {companion} ada di sini. Mode seru mini sekarang?", "Hey {user}, {companion} is right here. Tiny fun mode now?"];
export const GAME_MODE: TextPair = ["{companion} lagi mode game, jadi fokus main dulu ya.", "{companion} is in game mode right now, so let us focus on playing first."];
export const MOVED_WITH_YOU: TextPair = [
  "{companion} ikut geser bareng kamu, {user}. Spot baru terkonfirmasi.",
  "{companion} moved with you, {user}. New spot confirmed.",
];
export const SLIDE_BIG: TextPair = ["Geser jauhnya dapet.", "Big slide detected."];
export const SLIDE_NICE: TextPair = ["Gesernya mulus.", "Nice glide."];
export const SLIDE_TINY: TextPair = ["Geser kecil diterima.", "Tiny nudge accepted."];

/** The user's name when none is set. */
export const FRIEND: TextPair = ["teman", "friend"];
