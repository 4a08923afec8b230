// The fixed texts of the backup, reset and update flows (Indonesian, English).
import type { TextPair } from "../lines/shellTexts";

export const EXPORT_BUSY: TextPair = ["Proses backup masih berjalan.", "Backup is still in progress."];
export const SAVE_TITLE: TextPair = ["Simpan Backup Tavizo", "Save Tavizo Backup"];
export const SAVE_CANCELED: TextPair = ["Penyimpanan backup dibatalkan.", "Backup save was canceled."];
export const SAVED_TO: TextPair = ["Backup berhasil disimpan ke:\n{path}", "Backup saved successfully to:\n{path}"];
export const DOWNLOADED: TextPair = [
  "Backup berhasil diunduh. Pilih folder tujuan di prompt browser/device kamu.",
  "Backup downloaded. Choose destination folder in your browser/device prompt.",
];
export const EXPORT_FAILED: TextPair = ["Gagal menyimpan backup. Coba lagi sebentar.", "Failed to save backup. Please try again."];

export const IMPORT_BUSY: TextPair = ["Proses restore masih berjalan.", "Restore is still in progress."];
export const IMPORT_TOO_LARGE: TextPair = ["Ukuran file backup terlalu besar (maks 24 MB).", "Backup file is too large (max 24 MB)."];
export const IMPORTED: TextPair = [
  "Backup berhasil dimuat. Progress dan memori sudah dipulihkan.",
  "Backup loaded successfully. Progress and memory have been restored.",
];
export const IMPORT_FAILED: TextPair = [
  "Gagal memuat backup. Pastikan file backup Tavizo valid.",
  "Failed to load backup. Please make sure this is a valid Tavizo backup file.",
];

export const RESET_BUSY: TextPair = ["Proses reset akun masih berjalan.", "Account reset is already in progress."];
export const RESET_CONFIRM: TextPair = [
  "Reset account akan menghapus data lokal dan cloud akun ini. Lanjutkan?",
  "Reset account will delete this account local and cloud data. Continue?",
];
export const RESET_CANCELED: TextPair = ["Reset akun dibatalkan.", "Account reset canceled."];
export const RESET_CLOUD_FAILED: TextPair = ["Gagal reset data cloud. Coba lagi sebentar.", "Failed to reset cloud data. Please try again shortly."];
export const RESET_DONE: TextPair = [
  "Akun berhasil direset. Yuk mulai lagi dari perkenalan awal.",
  "Account reset complete. Let us start again from onboarding.",
];
export const RESET_FAILED: TextPair = ["Reset akun gagal. Coba lagi sebentar.", "Failed to reset account. Please try again shortly."];

export const UPDATE_CHECKING: TextPair = ["Mengecek update terbaru...", "Checking for latest update..."];
export const UPDATE_LATEST: TextPair = ["Kamu sudah di versi terbaru ({version}).", "You are already on the latest version ({version})."];
export const UPDATE_FOUND: TextPair = [
  "Update {version} ditemukan. Sedang mengunduh dan memasang...",
  "Update {version} found. Downloading and installing...",
];
export const UPDATE_FOUND_BUBBLE: TextPair = [
  "Update Tavizo {version} ditemukan. Menginstal otomatis...",
  "Tavizo {version} update found. Installing automatically...",
];
export const UPDATE_DOWNLOADING_BUBBLE: TextPair = ["Mengunduh update {version}...", "Downloading update {version}..."];
export const UPDATE_INSTALLED: TextPair = [
  "Update {version} selesai. Aplikasi akan restart otomatis.",
  "Update {version} installed. App will restart automatically.",
];
export const UPDATE_INSTALLED_BUBBLE: TextPair = ["Update selesai. Tavizo akan restart otomatis.", "Update installed. Tavizo will restart now."];
export const UPDATE_FAILED: TextPair = ["Gagal cek update. Coba lagi sebentar.", "Failed to check update. Please try again shortly."];

// Labels of the settings view's blocks.
export const UPDATE_HEADING: TextPair = ["Pembaruan Aplikasi", "App Update"];
export const CURRENT_VERSION_LABEL: TextPair = ["Versi sekarang", "Current version"];
export const LATEST_VERSION_LABEL: TextPair = ["Versi terbaru", "Latest version"];
export const NOT_CHECKED: TextPair = ["Belum dicek", "Not checked yet"];
export const CHECK_BUTTON: TextPair = ["Cek update sekarang", "Check update now"];
export const CHECKING_BUTTON: TextPair = ["Mengecek...", "Checking..."];

export const BACKUP_HEADING = "Backup & Restore Progress";
// The file is encoded, not encrypted: anyone holding it can read the chats and
// memories in it, so the text says so rather than promising secrecy.
export const BACKUP_TEXT: TextPair = [
  "Simpan seluruh progres dan memori ke file lokal, lalu load lagi di perangkat lain. File ini hanya dienkode, bukan dienkripsi: simpan di tempat yang privat.",
  "Save full progress and memory into a local file, then load it again on another device. The file is only encoded, not encrypted: keep it somewhere private.",
];
export const SAVE_BUTTON: TextPair = ["Simpan File Backup", "Save Backup File"];
export const LOAD_BUTTON: TextPair = ["Load File Backup", "Load Backup File"];
export const PROCESSING: TextPair = ["Memproses...", "Processing..."];
export const RESET_HEADING = "Reset Account";
export const RESET_TEXT: TextPair = [
  "Hapus semua data lokal + cloud akun ini lalu mulai dari onboarding awal lagi.",
  "Delete all local + cloud data for this account and restart from first onboarding.",
];
export const RESET_BUTTON: TextPair = ["Reset Account Sekarang", "Reset Account Now"];
export const RESETTING: TextPair = ["Memproses reset...", "Resetting..."];
