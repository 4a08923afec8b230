// Fixed texts of the shell itself (English / Indonesian pairs).
import { fill } from "./language";

export type TextPair = readonly [id: string, en: string];

export const OFFLINE_TEXT: TextPair = [
  "{companion} perlu internet. Saat offline, chat AI, suara, dan analisis file dibatasi sampai koneksi kembali.",
  "{companion} needs internet. While offline, AI chat, voice, and file analysis are limited until connection returns.",
];
export const BACK_ONLINE_TEXT: TextPair = [
  "Koneksi kembali normal. {companion} online lagi.",
  "Connection is back. {companion} is online again.",
];
export const LIMITED_TEXT: TextPair = [
  "{companion} sedang dibatasi dari backend. Coba lagi sebentar.",
  "{companion} is temporarily limited by backend. Please try again shortly.",
];
export const EVOLVED_TEXT: TextPair = [
  "{companion} naik ke tier evolusi {tier}. Style, animasi, bentuk, dan pola aktivitas baru terbuka.",
  "{companion} evolved to tier {tier}. New style, motion, and activity patterns unlocked.",
];
export const OFFLINE_BADGE: TextPair = ["Offline • Mode Terbatas", "Offline • Limited Mode"];
export const FEEDING_BADGE_LONG: TextPair = ["Nyam..Nyam..", "Yum..Yum.."];
export const FEEDING_BADGE_SHORT: TextPair = ["Nyam...", "Yum..."];
export const QUICK_CHAT_PLACEHOLDER: TextPair = ["Chat cepat ke {name}...", "Quick chat to {name}..."];
/** Shown when a preference save did not reach the store. */
export const SAVE_FAILED_NOTICE: TextPair = ["Perubahan belum tersimpan. Coba lagi ya.", "That change was not saved. Please try again."];

export function text(pair: TextPair, language: string, values: Record<string, string | number> = {}): string {
  return fill(language === "en" ? pair[1] : pair[0], values);
}
