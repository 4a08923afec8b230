// The social and leaderboard views' own texts (Indonesian / English pairs).
import type { TextPair } from "../../lines/shellTexts";

export type { TextPair };

export const LOGIN_FIRST: TextPair = ["Login cloud dulu untuk fitur sosial.", "Please login to cloud first for social features."];
export const REFRESH_FAILED: TextPair = ["Gagal refresh data sosial.", "Failed to refresh social data."];
export const REQUEST_AUTO_ACCEPTED: TextPair = [
  "Permintaan masuk otomatis diterima. Kalian sekarang berteman.",
  "Incoming request auto-accepted. You are now friends.",
];
export const REQUEST_SENT: TextPair = ["Permintaan pertemanan terkirim.", "Friend request sent."];
export const REQUEST_ACCEPTED: TextPair = ["Permintaan diterima. Kalian resmi berteman.", "Request accepted. You are now friends."];
export const REQUEST_REJECTED: TextPair = ["Permintaan ditolak.", "Request rejected."];
export const REMOVE_CONFIRM: TextPair = ["Hapus teman ini dari friend list?", "Remove this friend from your friend list?"];
export const FRIEND_REMOVED: TextPair = ["Teman berhasil dihapus.", "Friend removed."];

export const TAB_ONLINE: TextPair = ["Online", "Online"];
export const TAB_REQUESTS: TextPair = ["Request", "Requests"];
export const TAB_FRIENDS: TextPair = ["Friend", "Friends"];
export const TAB_ACTIVITY: TextPair = ["Aktivitas", "Activity"];
export const VIEW_FRIEND_PROFILE: TextPair = ["Lihat profil teman", "View friend profile"];

export const EMPTY_ONLINE: TextPair = ["Belum ada user online yang cocok.", "No matching online users yet."];
export const EMPTY_REQUESTS: TextPair = ["Belum ada request masuk.", "No incoming requests."];
export const EMPTY_FRIENDS: TextPair = ["Belum ada teman. Tambah dari daftar online.", "No friends yet. Add one from online users."];
export const EMPTY_ACTIVITY: TextPair = ["Belum ada aktivitas sosial terbaru.", "No recent social activity yet."];

export const ACCEPT: TextPair = ["Terima", "Accept"];
export const PENDING: TextPair = ["Menunggu", "Pending"];
export const ADD: TextPair = ["Tambah", "Add"];
export const REJECT: TextPair = ["Tolak", "Reject"];
export const OPEN: TextPair = ["Buka", "Open"];
export const REMOVE: TextPair = ["Hapus", "Remove"];

export const OUTGOING_ACTIVE: TextPair = ["Request keluar aktif: {count}", "Outgoing requests active: {count}"];
export const FOOT_ACTIVITY: TextPair = ["Feed aktivitas user (tanpa chat Tavizo).", "User activity feed (without Tavizo conversations)."];
export const FOOT_TABS: TextPair = ["Gunakan tab untuk buka/tutup daftar sosial.", "Use tabs to open/close social lists."];
export const SOCIAL_SUBTITLE: TextPair = ["Teman Online, Friend List, Activity, dan Chat", "Online Users, Friend List, Activity, and Chat"];
export const SEARCH_SOCIAL: TextPair = ["Cari user/teman...", "Search users/friends..."];
export const REFRESHING: TextPair = ["Refresh...", "Refreshing..."];
export const CLOSE: TextPair = ["Tutup", "Close"];
export const NEEDS_LOGIN: TextPair = [
  "Fitur sosial butuh login cloud + koneksi internet aktif.",
  "Social feature requires cloud login + active internet connection.",
];
export const CHAT_MERGED_NOTE: TextPair = [
  "Chat teman sekarang menyatu di room chat utama. Buka teman dari tab Friend lalu tab chat akan muncul di atas room utama (maks 5 tab teman aktif).",
  "Friend chat is now merged into the main chat room. Open a friend from the Friend tab and a chat tab will appear at the top of the main room (max 5 active friend tabs).",
];

// The friend chat.
export const NO_MESSAGES: TextPair = ["Belum ada pesan.", "No messages yet."];
export const BACK: TextPair = ["Kembali", "Back"];
export const MESSAGE_TO: TextPair = ["Pesan ke {name}...", "Message {name}..."];
export const SEND: TextPair = ["Kirim", "Send"];

// The friend's profile card.
export const FRIEND_PROFILE: TextPair = ["Profil Teman", "Friend Profile"];
export const OPEN_CHAT: TextPair = ["Buka Chat", "Open Chat"];
export const AGE: TextPair = ["Umur", "Age"];
export const AGE_DAYS: TextPair = ["{days} hari", "{days} days"];
export const BOND: TextPair = ["Ikatan", "Bond"];
export const ACTIVE_DAYS: TextPair = ["Hari Aktif", "Active Days"];
export const XP_PROGRESS: TextPair = ["Progress XP", "XP Progress"];
export const LAST_ACTIVE: TextPair = ["Terakhir aktif", "Last active"];
export const COMPANION_BORN: TextPair = ["{companion} lahir", "{companion} born"];

// The leaderboard.
export const VIEW_USER_PROGRESS: TextPair = ["Lihat detail progres user", "View user progress details"];
export const TOP_COMPANION: TextPair = ["{companion} Tertinggi", "Top {companion}"];
export const SEARCH_LEADERBOARD: TextPair = ["Cari nama user/tavizo/level/rank...", "Search user/tavizo/level/rank..."];
export const ITEM_COUNT: TextPair = ["{count} data", "{count} items"];
export { BOND_OF_100 } from "../../cloud/socialTexts";
export const PAGE_OF: TextPair = ["Halaman {page}/{pages}", "Page {page}/{pages}"];
