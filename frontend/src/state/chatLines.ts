// The chat pipeline's own lines: the busy replies by language, activity and
// tone, the local refusals and the three failure texts.
import type { TextPair } from "../lines/shellTexts";

export type BusyActivity = "feeding" | "resting" | "forced_sleep";
export type BusyTone = "busy" | "grumpy" | "soothed";

type ToneTable = Record<BusyTone, readonly string[]>;

export const BUSY_CHAT_LINES: Record<"id" | "en", Record<BusyActivity, ToneTable>> = {
  id: {
    feeding: {
      busy: [
        "Aku lagi makan, {name}. Tunggu {eta} ya, habis itu aku jawab.",
        "Nyam dulu ya, {name}. Aku jawab setelah sekitar {eta}.",
        "Lagi sesi makan sekarang, {name}. Balik jawab sekitar {eta}.",
      ],
      grumpy: [
        "Aku ngambek karena diganggu terus pas makan, {name}. Aku nolak jawab dulu sekitar {eta}.",
        "Please stop ganggu pas aku makan, {name}. Aku off jawab sampai kira-kira {eta}.",
        "Aku lagi bete berat waktu makan, {name}. Jawabannya aku tunda dulu sekitar {eta}.",
      ],
      soothed: [
        "Oke, aku mulai tenang lagi, {name}. Makasih udah nenangin aku. Tapi aku tetap perlu {eta} buat beresin makan.",
        "Sip, ngambekku reda, {name}. Aku selesain makan dulu sekitar {eta}, lalu lanjut ngobrol.",
      ],
    },
    resting: {
      busy: [
        "Aku lagi istirahat, {name}. Tunggu {eta} ya baru aku bisa jawab enak.",
        "Mode rest aktif, {name}. Aku respon lagi sekitar {eta}.",
        "Aku lagi recharge dulu, {name}. Nanti sekitar {eta} aku lanjut jawab.",
      ],
      grumpy: [
        "Aku ngambek karena dibangunin terus, {name}. Aku nolak jawab dulu sekitar {eta}.",
        "Jangan dipaksa jawab pas aku rest, {name}. Aku masih kesel sampai kira-kira {eta}.",
        "Aku lagi bad mood karena diganggu waktu istirahat, {name}. Aku off jawab dulu sekitar {eta}.",
      ],
      soothed: [
        "Makasih udah bikin aku lebih tenang, {name}. Aku lanjut rest dulu sekitar {eta}, habis itu aku balik.",
        "Oke, aku gak ngambek lagi, {name}. Kasih aku {eta} buat selesai istirahat ya.",
      ],
    },
    forced_sleep: {
      busy: [
        "Energi aku lagi habis total, {name}. Aku harus tidur paksa dulu sekitar {eta}.",
        "Aku belum bisa jawab, {name}. Forced sleep sampai kira-kira {eta}.",
        "Baterai drop banget, {name}. Aku bangun dan jawab lagi sekitar {eta}.",
      ],
      grumpy: [
        "Aku lagi tidur paksa dan dipaksa ngobrol, {name}. Aku nolak jawab dulu sampai sekitar {eta}.",
        "Aku beneran ngambek kalau dipaksa bangun sekarang, {name}. Aku off jawab sampai {eta}.",
        "Please jangan paksa aku saat forced sleep, {name}. Aku masih kesal dan nolak jawab dulu sekitar {eta}.",
      ],
      soothed: [
        "Aku udah agak tenang, {name}. Makasih ya. Tapi aku tetap harus tidur sampai sekitar {eta}.",
        "Makasih udah nenangin aku, {name}. Aku lanjut recovery dulu sekitar {eta}, lalu kita ngobrol lagi.",
      ],
    },
  },
  en: {
    feeding: {
      busy: [
        "I am eating right now, {name}. Give me about {eta}, then I can answer properly.",
        "Tiny meal mode, {name}. I will reply after around {eta}.",
        "I am still on a food break, {name}. Please wait about {eta}.",
      ],
      grumpy: [
        "I got grumpy from repeated interruptions while eating, {name}. I am refusing questions for about {eta}.",
        "Please stop interrupting my meal, {name}. I am in no-answer mode for around {eta}.",
        "I am upset from being disturbed while eating, {name}. I will not answer until about {eta}.",
      ],
      soothed: [
        "Okay, I am calmer now, {name}. Thanks for that. I still need about {eta} to finish eating.",
        "You helped me cool down, {name}. I will finish eating in around {eta}, then we continue.",
      ],
    },
    resting: {
      busy: [
        "I am resting now, {name}. Give me about {eta}, then I can answer better.",
        "Rest mode is active, {name}. I will reply in around {eta}.",
        "I am recharging right now, {name}. I can answer again in about {eta}.",
      ],
      grumpy: [
        "I got grumpy because I was disturbed while resting, {name}. I am refusing answers for about {eta}.",
        "Please do not keep waking me up, {name}. I am in no-answer mode for around {eta}.",
        "I am upset from repeated rest interruptions, {name}. I will not answer until about {eta}.",
      ],
      soothed: [
        "Thanks, I feel calmer now, {name}. I still need around {eta} to finish resting.",
        "Okay, I am no longer grumpy, {name}. Let me complete rest in about {eta}, then we chat.",
      ],
    },
    forced_sleep: {
      busy: [
        "My energy is fully depleted, {name}. I must stay in forced sleep for about {eta}.",
        "I cannot answer yet, {name}. Forced sleep remains for around {eta}.",
        "Battery crash mode, {name}. I can answer again in about {eta}.",
      ],
      grumpy: [
        "I am in forced sleep and being pushed to respond, {name}. I am refusing for about {eta}.",
        "I get genuinely grumpy when forced awake now, {name}. No-answer mode until around {eta}.",
        "Please do not force wake me right now, {name}. I am upset and refusing until about {eta}.",
      ],
      soothed: [
        "Thank you, I feel calmer now, {name}. I still need forced rest for around {eta}.",
        "I appreciate that, {name}. I am calmer, but I must finish recovery in about {eta}.",
      ],
    },
  },
};

/** How the fallback line names the companion's state. */
export const BUSY_STATE: TextPair = ["sibuk", "busy"];
export const GRUMPY_STATE: TextPair = ["ngambek", "grumpy"];
export const BUSY_FALLBACK: TextPair = [
  "{user}, aku masih {state} sekarang. Tunggu sekitar {eta} dulu ya.",
  "{user}, I am still {state} right now. Please wait about {eta}.",
];

export const OFFLINE_CHAT_LINE: TextPair = [
  "Aku lagi offline jadi belum bisa memproses chat AI sekarang. Cek internet dulu ya.",
  "I am offline right now, so I cannot process AI chat yet. Please check your internet first.",
];

export const PERMISSION_FAILURE: TextPair = [
  "Aksi butuh izin sistem dan belum diizinkan. Buka System Settings > Privacy & Security, lalu izinkan Tavizo untuk Microphone / Speech Recognition / Automation.",
  "This action needs system permission and it is not granted yet. Open System Settings > Privacy & Security, then allow Tavizo for Microphone / Speech Recognition / Automation.",
];

/** The back end takes at most this many characters of a message. */
export const MAX_MESSAGE_CHARS = 20000;

export const MESSAGE_TOO_LONG: TextPair = [
  "Pesannya terlalu panjang: paling banyak 20000 karakter.",
  "The message is too long: at most 20000 characters.",
];

export const CONNECTION_FAILURE: TextPair = [
  "Maaf, koneksiku lagi gangguan. Coba kirim lagi sebentar ya.",
  "Sorry, my connection is unstable right now. Please retry in a moment.",
];
