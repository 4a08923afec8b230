// Texts of voice input, voice output and the audio devices (Indonesian, English).
import type { TextPair } from "../lines/shellTexts";

export const LISTENING: TextPair = ["Aku mendengarkan kamu...", "I am listening to you..."];
export const MIC_GONE_SAVED: TextPair = [
  "Mic yang dipilih sudah tidak tersedia. Aku pakai default sistem.",
  "Selected mic is no longer available. I switched to system default.",
];
export const RECORDING_FAILED: TextPair = ["Rekaman suara gagal.", "Voice recording failed."];
export const NOT_CAUGHT: TextPair = [
  "Aku belum menangkap suaramu. Coba ulangi lebih dekat ke mic ya.",
  "I could not catch your voice. Please try again closer to the mic.",
];
/** A recording that holds no audio: the microphone delivered nothing. */
export const NO_AUDIO: TextPair = ["Aku belum dengar suara. Coba bicara lebih dekat ke mic.", "I did not hear your voice. Please speak closer to the mic."];
export const TRANSCRIPTION_FAILED: TextPair = [
  "Transkripsi suara gagal. Cek OPENAI_API_KEY, koneksi internet, lalu coba lagi.",
  "Voice transcription failed. Check OPENAI_API_KEY, internet connection, then try again.",
];
/** The always-on microphone stops after a transcription failure that would only repeat. */
export const HANDS_FREE_STOPPED_NO_KEY: TextPair = [
  "Mic selalu aktif aku matikan: transkripsi suara butuh OPENAI_API_KEY, dan belum ada yang diatur.",
  "I switched the always-on mic off: voice transcription needs an OPENAI_API_KEY, and none is set.",
];
export const HANDS_FREE_STOPPED_REFUSED: TextPair = [
  "Mic selalu aktif aku matikan: kunci OpenAI ditolak ({reason}). Periksa OPENAI_API_KEY lalu nyalakan lagi.",
  "I switched the always-on mic off: the OpenAI key was refused ({reason}). Check OPENAI_API_KEY, then switch it on again.",
];
export const LOCAL_FALLBACK_ACTIVE: TextPair = ["Fallback ke mic lokal aktif.", "Local mic fallback is active."];
export const CLOUD_RECORDING_UNAVAILABLE: TextPair = [
  "Rekaman cloud tidak tersedia. Aku pakai fallback mic lokal.",
  "Cloud recording is unavailable. Switching to local mic fallback.",
];
export const STT_UNAVAILABLE: TextPair = [
  "Speech-to-text tidak tersedia di device ini.",
  "Speech-to-text is not available on this device.",
];
export const RECOGNITION_DENIED: TextPair = [
  "Izin microphone ditolak. Aktifkan akses mic untuk Tavizo dulu ya.",
  "Microphone permission is denied. Please enable mic access for Tavizo.",
];
export const RECOGNITION_NO_DEVICE: TextPair = [
  "Mic tidak terdeteksi atau sedang dipakai aplikasi lain.",
  "Microphone is not detected or currently used by another app.",
];
export const RECOGNITION_NO_SPEECH: TextPair = [
  "Aku belum dengar suara. Coba bicara lebih dekat ke mic.",
  "I did not hear your voice. Please speak closer to the mic.",
];
export const RECOGNITION_OTHER: TextPair = ["Maaf, aku belum bisa menangkap suara.", "Sorry, I could not catch the voice input."];

// Voice output.
export const PREVIEW_LINE: TextPair = [
  "Halo, aku {companion}. Ini contoh suara Bahasa Indonesia.",
  "Hi, I am {companion}. This is your English voice preview.",
];
export const PREVIEW_PLAYING_BUBBLE: TextPair = ["Memutar preview suara {companion}...", "Playing {companion} voice preview..."];
export const PREVIEW_PLAYING_NOTICE: TextPair = ["Memutar preview suara...", "Playing voice preview..."];
export const PREVIEW_PLAYED_NOTICE: TextPair = ["Preview suara diputar", "Voice preview played"];
export const VOICE_DISABLED_NOTICE: TextPair = [
  "Output suara sedang dimatikan sementara dari backend.",
  "Voice output is temporarily disabled by backend.",
];

/** The onboarding preview line of each voice; "other" covers robot_x1 and any other profile. */
export const VOICE_PREVIEW_LINES: Record<string, TextPair> = {
  robot_f1: [
    "Halo, aku robot cewek imut A. Suaraku kecil, gemas, dan gembira.",
    "Hi, I am cute robot girl A. Tiny, cheerful, and super fun.",
  ],
  robot_f2: [
    "Halo, aku robot cewek imut B. Suaraku kecil, lembut, manis, dan menenangkan.",
    "Hi, I am cute robot girl B. Tiny, soft, sweet, and cozy.",
  ],
  robot_m1: [
    "Halo, aku robot cowok imut A. Suaraku kecil, hangat, ramah, dan santai.",
    "Hi, I am cute robot boy A. Tiny, warm, friendly, and easygoing.",
  ],
  robot_m2: [
    "Halo, aku robot cowok imut B. Suaraku kecil, aktif, playful, dan penuh semangat.",
    "Hi, I am cute robot boy B. Tiny, playful, energetic, and lively.",
  ],
  other: ["Halo, aku robot netral. Suaraku kecil, lucu, dan playful.", "Hi, I am robot neutral. Tiny, playful, and adorable."],
};

// Audio devices.
export const MIC_MISSING_VIEW: TextPair = [
  "Mic yang dipilih tidak terdeteksi lagi. Aku ganti ke default sistem.",
  "Selected mic is no longer available. I switched to system default.",
];
export const SPEAKER_MISSING_VIEW: TextPair = [
  "Output speaker yang dipilih tidak terdeteksi lagi. Aku ganti ke default sistem.",
  "Selected speaker output is no longer available. I switched to system default.",
];
export const MIC_DEFAULT: TextPair = ["Mic: default sistem dipakai.", "Mic: using system default."];
export const MIC_UPDATED: TextPair = ["Mic input berhasil diperbarui.", "Mic input updated successfully."];
export const SPEAKER_DEFAULT: TextPair = ["Speaker: default sistem dipakai.", "Speaker: using system default."];
export const SPEAKER_UNSUPPORTED: TextPair = [
  "Browser/Webview ini belum mendukung pemilihan output speaker. Tetap pakai default sistem.",
  "This browser/webview does not support selecting speaker output. Using system default.",
];
export const SPEAKER_UPDATED: TextPair = ["Output speaker berhasil diperbarui.", "Speaker output updated successfully."];
export const SPEAKER_FAILED: TextPair = [
  "Output speaker tidak bisa dipakai. Coba pilih device lain atau gunakan default sistem.",
  "Speaker output cannot be used. Please choose another device or use system default.",
];
export const MIC_ACCESS_UNSUPPORTED: TextPair = [
  "Akses mic tidak didukung di device ini.",
  "Microphone access is not supported on this device.",
];
export const MIC_PERMISSION_OK: TextPair = [
  "Izin microphone aktif. Daftar perangkat sudah diperbarui.",
  "Microphone permission is active. Device list has been refreshed.",
];
export const MIC_PERMISSION_HINT: TextPair = [
  "Jika prompt tidak muncul, buka System Settings > Privacy & Security > Microphone lalu aktifkan Tavizo.",
  "If no prompt appears, open System Settings > Privacy & Security > Microphone and allow Tavizo.",
];
export const ALWAYS_ON_ENABLED: TextPair = ["Mic selalu aktif berhasil dinyalakan.", "Always-on mic is now enabled."];
export const MIC_FALLBACK_NAME: TextPair = ["Mikrofon {n}", "Microphone {n}"];
export const SPEAKER_FALLBACK_NAME: TextPair = ["Speaker {n}", "Speaker {n}"];

export const MIC_ERRORS = {
  denied: [
    "Izin microphone ditolak. Aktifkan akses mic untuk Tavizo di pengaturan sistem/browser.",
    "Microphone permission is denied. Enable mic access for Tavizo in system/browser settings.",
  ],
  notFoundChosen: [
    "Mic yang dipilih tidak ditemukan. Aku ganti ke default sistem ya.",
    "Selected microphone was not found. I will switch to system default.",
  ],
  notFound: ["Tidak ada perangkat microphone yang terdeteksi.", "No microphone device was detected."],
  busy: [
    "Mic sedang dipakai aplikasi lain atau tidak siap. Tutup aplikasi lain yang memakai mic lalu coba lagi.",
    "Microphone is busy or unavailable. Close other apps using the mic and try again.",
  ],
  constraints: [
    "Konfigurasi mic tidak cocok dengan device yang dipilih. Coba pilih device lain.",
    "Mic constraints do not match the selected device. Please choose another one.",
  ],
  otherChosen: [
    "Mic yang dipilih tidak bisa diakses. Coba pilih device mic lain.",
    "Selected microphone is not accessible. Please choose another mic device.",
  ],
  other: [
    "Mic tidak bisa diakses. Periksa izin microphone dan coba lagi.",
    "Microphone is not accessible. Check microphone permission and try again.",
  ],
} satisfies Record<string, TextPair>;
