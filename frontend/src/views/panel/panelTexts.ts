// The panel's own texts (Indonesian / English pairs).
import type { TextPair } from "../../lines/shellTexts";

export type TextPairLike = TextPair;

export const ONLINE_PILL: TextPair = ["Online", "Online"];
export const OFFLINE_PILL: TextPair = ["Offline (Terbatas)", "Offline (Limited)"];
export const TAGLINE = "YOUR LIVING AI FRIEND ON DESKTOP";
export const YOU: TextPair = ["Kamu", "You"];
export const COMPANION_NAME_TILE: TextPair = ["Nama Tavizo", "Tavizo Name"];
export const AGE: TextPair = ["Umur", "Age"];
export const AGE_DAYS: TextPair = ["{days} hari", "{days} days"];
export const BOND: TextPair = ["Ikatan", "Bond"];
export const LEVEL: TextPair = ["Level", "Level"];
export const TIER: TextPair = ["Tier", "Tier"];
export const XP_PROGRESS: TextPair = ["Progress XP", "XP Progress"];
export const NEXT_UPGRADE: TextPair = ["Upgrade berikutnya Lv", "Next upgrade Lv"];

export const BTN_SOCIAL: TextPair = ["Teman Online", "Online Friends"];
export const BTN_LEADERBOARD: TextPair = ["Leaderboard", "Leaderboard"];
export const BTN_GAMES: TextPair = ["Mini Game", "Mini Game"];
export const BTN_SETTINGS: TextPair = ["Pengaturan", "Settings"];
export const BTN_CLOSE: TextPair = ["Tutup", "Close"];

export const MOOD: TextPair = ["Mood", "Mood"];
export const HUNGER: TextPair = ["Lapar", "Hunger"];
export const ENERGY: TextPair = ["Energi", "Energy"];
export const MOOD_RESTING: TextPair = ["Istirahat", "Resting"];
export const MOOD_EATING: TextPair = ["Makan", "Eating"];
export const MOOD_SLEEPING: TextPair = ["Tidur", "Sleeping"];

export const OFFLINE_BANNER: TextPair = [
  "{companion} wajib online. Saat ini fitur chat AI, suara, dan analisis file dibatasi sampai koneksi internet kembali.",
  "{companion} requires internet. AI chat, voice, and file analysis are limited until your connection is back.",
];

export const CARE_FEED: TextPair = ["Makan", "Feed"];
export const CARE_REST: TextPair = ["Istirahat", "Rest"];
export const CARE_PLAY: TextPair = ["Main", "Play"];
export const CARE_GAME: TextPair = ["Game", "Games"];

export const RESIZE = "Resize panel";

export const SOCIAL_NO_CLOUD: TextPair = [
  "Cloud belum aktif, jadi fitur teman belum tersedia.",
  "Cloud is not enabled yet, so social features are unavailable.",
];
export const SOCIAL_LOGIN_FIRST: TextPair = [
  "Login akun cloud dulu biar bisa cari teman dan chat sesama user Tavizo.",
  "Please login to your cloud account first to find friends and chat with other Tavizo users.",
];
export const SAVING_CHANGES: TextPair = ["Menyimpan perubahan...", "Saving changes..."];
export const CHANGES_SAVED: TextPair = ["Perubahan tersimpan", "Changes saved"];

// The chat room.
export const EMPTY_CHAT: TextPair = [
  "Halo, aku {companion}. Aku baru lahir dan siap nemenin kamu dari diskusi sampai tugas harian.",
  "Hi, I am {companion}. I was just born and I am ready to support you from deep discussions to daily tasks.",
];
export const THINKING: TextPair = ["{companion} sedang mikir...", "{companion} is thinking..."];
export const COPY_MESSAGE: TextPair = ["Salin pesan", "Copy message"];
export const COPY_FAILED: TextPair = ["Gagal copy teks. Coba lagi.", "Failed to copy text. Please try again."];
export const SEARCH_RESULT_ALT = "search result";

export const KIND_IMAGE: TextPair = ["Gambar", "Image"];
export const KIND_VIDEO: TextPair = ["Video", "Video"];
export const KIND_FILE: TextPair = ["File", "File"];
export const OPEN: TextPair = ["Buka", "Open"];
export const OPEN_ATTACHMENT: TextPair = ["Buka lampiran", "Open attachment"];
export const REMOVE_ATTACHMENT: TextPair = ["Hapus lampiran", "Remove attachment"];
export const LIMITS_LINE: TextPair = [
  "Lampiran: maks {max} file • gambar {image} • video {video} • file {file} • total {total} (bisa drag & drop)",
  "Attachments: max {max} files • image {image} • video {video} • file {file} • total {total} (drag & drop supported)",
];
export const HOLD_TO_TALK: TextPair = ["Tahan untuk bicara", "Hold to talk"];
export const ATTACH_TITLE: TextPair = ["Lampirkan file/gambar/video", "Attach file/image/video"];
export const ATTACH_BUSY_TITLE: TextPair = ["Memproses lampiran...", "Processing attachment..."];
export const ATTACH_LABEL: TextPair = ["Lampirkan", "Attach"];
export const ATTACH_BUSY_LABEL: TextPair = ["Memproses lampiran", "Processing attachment"];
export const SEND: TextPair = ["Kirim", "Send"];

export const PLACEHOLDER_FRIEND: TextPair = ["Kirim pesan ke {friend}...", "Send a message to {friend}..."];
export const FRIEND_FALLBACK: TextPair = ["teman", "your friend"];
export const PLACEHOLDER_OFFLINE: TextPair = [
  "Koneksi internet terputus. {companion} menunggu online lagi...",
  "Internet connection is down. {companion} is waiting to be online again...",
];
export const PLACEHOLDER_TALK: TextPair = ["Ketik atau tahan ikon mic untuk bicara...", "Type or hold the mic icon to talk..."];
export const PLACEHOLDER_AUTO_MIC: TextPair = [
  "Mic auto aktif, bicara saja seperti ngobrol biasa...",
  "Auto mic is on, just talk naturally...",
];
export const PLACEHOLDER_DEFAULT: TextPair = ["Ngobrol sama {companion}...", "Talk with {companion}..."];
export const DROP_UNREADABLE: TextPair = [
  "File tidak terbaca dari drag-drop. Coba drop lagi langsung di area input bawah atau pakai tombol Lampirkan.",
  "Dropped file could not be read. Try dropping again directly on the bottom input area or use Attach button.",
];

// Friend tabs.
export const FRIEND_PROFILE: TextPair = ["Lihat profil teman", "View friend profile"];
export const CLOSE_FRIEND_TAB: TextPair = ["Tutup tab teman", "Close friend tab"];
export const NO_FRIEND: TextPair = [
  "Teman belum tersedia. Pilih dari Tavizo Social dulu ya.",
  "No friend selected yet. Pick one from Tavizo Social first.",
];
export const FRIEND_LOADING: TextPair = ["Memuat chat teman...", "Loading friend chat..."];
export const FRIEND_EMPTY: TextPair = [
  "Belum ada chat. Mulai kirim pesan pertama ke temanmu.",
  "No chat yet. Send your first message to your friend.",
];
