// The social service's texts shown on the page: refusals and feed lines
// (Indonesian / English pairs).
import type { TextPair } from "../lines/shellTexts";

const SESSION_EXPIRED: TextPair = ["Sesi akun cloud berakhir. Login lagi ya.", "Cloud session expired. Please login again."];
const INVALID_REQUEST: TextPair = ["Permintaan tidak valid.", "Request is invalid."];
/** Refusals by error code; any other code gets SOCIAL_FAILED. */
export const SOCIAL_ERRORS: Readonly<Record<string, TextPair>> = {
  auth_required: SESSION_EXPIRED,
  auth_invalid: SESSION_EXPIRED,
  conflict: ["Aksi bentrok dengan status pertemanan saat ini.", "Action conflicts with current friendship state."],
  not_found: ["User atau data sosial tidak ditemukan.", "User or social data was not found."],
  forbidden: ["Aksi ini belum diizinkan.", "This action is not allowed yet."],
  bad_request: INVALID_REQUEST,
  invalid_request: INVALID_REQUEST,
};
export const SOCIAL_FAILED: TextPair = ["Aksi sosial gagal. Coba lagi.", "Social action failed. Please try again."];

export const YOU: TextPair = ["Kamu", "You"];
export const BOND_OF_100: TextPair = ["Ikatan {bond}/100", "Bond {bond}/100"];
/** Feed lines by activity type; {suffix} is the level and bond part. */
export const ACTIVITY_LINES: Record<string, TextPair> = {
  feed: ["{actor} ngasih makan {companion}.{suffix}", "{actor} fed {companion}.{suffix}"],
  rest: ["{actor} ngasih {companion} istirahat.{suffix}", "{actor} let {companion} rest.{suffix}"],
  play: ["{actor} ngajak {companion} main.{suffix}", "{actor} played with {companion}.{suffix}"],
  challenge_win: ["{actor} menang challenge bareng {companion}.{suffix}", "{actor} won a challenge with {companion}.{suffix}"],
  challenge_fail: [
    "{actor} gagal challenge bareng {companion}, tapi tetap lanjut.{suffix}",
    "{actor} missed a challenge with {companion}, but kept going.{suffix}",
  ],
};
export const ACTIVITY_OTHER: TextPair = [
  "{actor} punya update aktivitas baru untuk {companion}.{suffix}",
  "{actor} has a new {companion} activity update.{suffix}",
];
export const UNKNOWN_TIME: TextPair = ["Tidak diketahui", "Unknown"];
