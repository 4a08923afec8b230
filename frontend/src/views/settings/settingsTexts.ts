// The account, feedback and feature-status blocks' texts (Indonesian /
// English pairs); the backup and update blocks use the flows' own.
import type { TextPair } from "../../lines/shellTexts";

export type { TextPair };

// The cloud account.
export const USERNAME_INVALID: TextPair = [
  "Username harus 3-24 karakter (huruf/angka/titik/underscore).",
  "Username must be 3-24 chars (letters/numbers/dot/underscore).",
];
export const PASSWORD_SHORT: TextPair = ["Password minimal 8 karakter.", "Password must be at least 8 characters."];
export const REGISTERED: TextPair = [
  "Pendaftaran akun berhasil. Sekarang aktif sebagai @{who}.",
  "Account registration succeeded. You are now active as @{who}.",
];
export const CREDENTIALS_MISSING: TextPair = ["Isi username dan password dulu.", "Please enter username and password first."];
export const LOGGED_IN: TextPair = ["Login berhasil. Sinkronisasi aktif untuk @{who}.", "Login successful. Sync is now active for @{who}."];
export const CLOUD_OFF_LINE: TextPair = [
  "Cloud belum aktif di build ini. Isi TAVIZO_CLOUD_API_BASE_URL dan TAVIZO_CLOUD_API_KEY di file .env, build ulang, lalu restart aplikasi.",
  "Cloud is not enabled in this build. Set TAVIZO_CLOUD_API_BASE_URL and TAVIZO_CLOUD_API_KEY in the .env file, rebuild and restart the app.",
];
export const SIGNED_IN_LINE: TextPair = ["Login sebagai @{name}. Progress lintas device aktif.", "Logged in as @{name}. Cross-device progress is active."];
export const SIGNED_OUT_LINE: TextPair = [
  "Login agar progress bisa otomatis lanjut di laptop lain tanpa save/load manual.",
  "Login to continue progress automatically on another laptop without manual save/load.",
];
export const ACCOUNT_HEADING: TextPair = ["Akun Cloud (Username)", "Cloud Account (Username)"];
export const STATUS_SIGNED_IN: TextPair = ["Status: Login aktif (@{name})", "Status: Logged in (@{name})"];
export const STATUS_SIGNED_OUT: TextPair = ["Status: Belum login", "Status: Not logged in"];
export const PROCESSING: TextPair = ["Memproses...", "Processing..."];
export const REGISTER_MODE: TextPair = ["Buat Akun", "Register"];
export const REGISTER_SUBMIT: TextPair = ["Daftar", "Register"];
export const USERNAME_EXAMPLE: TextPair = ["contoh: ruvo_neon", "example: ruvo_neon"];
export const PASSWORD_HINT: TextPair = ["minimal 8 karakter", "at least 8 chars"];

// The feedback form.
export const FEEDBACK_CATEGORIES: ReadonlyArray<readonly [value: string, label: TextPair]> = [
  ["general", ["Umum", "General"]],
  ["bug", ["Bug", "Bug"]],
  ["feature", ["Fitur Baru", "Feature Request"]],
  ["ux", ["UI/UX", "UI/UX"]],
  ["voice", ["Voice/TTS", "Voice/TTS"]],
];
export const FEEDBACK_SHORT: TextPair = ["Masukan minimal 5 karakter.", "Feedback must be at least 5 characters."];
export const FEEDBACK_SENDING: TextPair = ["Mengirim masukan...", "Sending feedback..."];
export const FEEDBACK_SENT: TextPair = ["Masukan terkirim, terima kasih.", "Feedback sent, thank you."];
export const FEEDBACK_FAILED: TextPair = ["Gagal mengirim masukan. Coba lagi sebentar.", "Failed to send feedback. Please try again shortly."];
export const FEEDBACK_HEADING: TextPair = ["Masukan ke Developer", "Feedback to Developer"];
export const CATEGORY: TextPair = ["Kategori", "Category"];
export const MESSAGE: TextPair = ["Pesan", "Message"];
export const FEEDBACK_EXAMPLE: TextPair = [
  "Contoh: mood transisi terlalu cepat saat mode rest, tolong dibuat lebih halus.",
  "Example: mood transition is too fast during rest mode, please make it smoother.",
];
export const SENDING: TextPair = ["Mengirim...", "Sending..."];
export const SEND_FEEDBACK: TextPair = ["Kirim Masukan", "Send Feedback"];

// The feature status and patch notes.
export const FEATURE_ON: TextPair = ["Aktif", "Active"];
export const FEATURE_OFF: TextPair = ["Nonaktif", "Disabled"];
export const FEATURE_HEADING: TextPair = ["Status Fitur Global", "Global Feature Status"];
export const BACKEND_LIMITED: TextPair = ["Ada pembatasan sementara dari backend.", "There is a temporary backend limitation."];
export const NO_PATCH_NOTES: TextPair = ["Belum ada patch note.", "No patch notes yet."];
