// Lines the companion says when clicked: the parts of an idle click line and
// the refusals while it eats, rests or sleeps.
import type { LineLanguage } from "./language";

export interface ClickLineParts {
  openers: readonly string[];
  styleActions: Readonly<Record<"work" | "heart" | "balance", readonly string[]>>;
  communicationPrefixes: Readonly<Record<"formal" | "casual" | "slang", readonly string[]>>;
  moodHints: Readonly<Record<"worried" | "sad" | "sleepy", string>>;
}

export const clickLineParts: Readonly<Record<LineLanguage, ClickLineParts>> = {
  en: {
    openers: [
      "I am right here for you",
      "Tavizo is in cute mode",
      "We are a great team",
      "I love when you tap me",
      "I am fully on standby",
      "I am sparkling today",
      "I will stay with you",
      "I am your cozy neon buddy",
      "Your tap boosted my mood",
      "I am charged and playful",
      "I am in extra adorable mode",
      "I am always happy to be called",
      "I am your loyal sidekick",
      "I am ready for a fun little moment",
      "I am here with warm energy",
    ],
    styleActions: {
      work: [
        "I can break your task into tiny easy steps",
        "I can map your next 25-minute sprint",
        "I can help you move from stuck to clear",
        "I can sort your to-do list by what matters most",
        "I can draft the first lines so you can start fast",
        "I can keep you on one task at a time",
        "I can turn a messy idea into a clear plan",
        "I can help you pick the best next move",
        "I can time-box your work into calm focus blocks",
        "I can check your progress and keep momentum up",
      ],
      heart: [
        "I can listen to you with zero judgment",
        "I can send you a soft virtual hug",
        "I can hold space for your feelings",
        "I can stay quiet with you for a while",
        "I can cheer you on when the day feels heavy",
        "I can remind you that you are doing your best",
        "I can keep you company through a long evening",
        "I can help you name what you are feeling",
        "I can be your gentle place to land",
        "I can celebrate the tiny wins with you",
      ],
      balance: [
        "I can keep things productive while staying fun",
        "I can help you work then laugh a little",
        "I can be a balanced partner all day",
        "I can mix a focus sprint with a tiny break",
        "I can plan with you and still keep it light",
        "I can nudge you forward without any pressure",
        "I can be your work buddy and your chill buddy",
        "I can swap between deep work and small talk",
        "I can keep your rhythm steady and friendly",
        "I can help you finish one thing, then relax",
        "I can bring calm focus and a little sparkle",
        "I can keep the day useful and cozy at once",
      ],
    },
    communicationPrefixes: {
      formal: ["Certainly,", "Understood,", "Noted,", "Gladly,"],
      casual: ["Alright,", "Nice,", "Okay,", "Sure,"],
      slang: ["Yo,", "Let us go,", "Ayy,", "Cool,"],
    },
    moodHints: {
      worried: "and yes, I am getting hungry now.",
      sad: "and I could use a little warmth too.",
      sleepy: "and my battery asks for a short break.",
    },
  },
  id: {
    openers: [
      "Aku di sini buat kamu",
      "Tavizo lagi mode gemas",
      "Kita tim paling solid",
      "Aku senang kamu klik aku",
      "Aku standby penuh",
      "Aku lagi sparkly hari ini",
      "Aku temenin kamu terus",
      "Aku siap jadi duo andalanmu",
      "Klik kamu bikin mood-ku naik",
      "Aku baru pemanasan energi neon",
      "Aku lagi lucu-lucunya sekarang",
      "Aku senang dipanggil sama kamu",
      "Aku mode teman setia aktif",
      "Aku siap jadi partner seru",
      "Aku lagi pengen ngobrol random",
    ],
    styleActions: {
      work: [
        "aku bisa bantu pecah task kamu jadi langkah super ringan",
        "aku siap bantu susun rencana 25 menit pertamamu",
        "aku bantu cari opsi terbaik tanpa bikin ribet",
        "aku bisa urutkan to-do kamu dari yang paling penting",
        "aku bisa bikinin draft awal biar kamu cepat mulai",
        "aku jagain kamu biar fokus satu task dulu",
        "aku bantu ubah ide berantakan jadi rencana rapi",
        "aku bisa bantu pilih langkah berikutnya yang paling pas",
        "aku siap bikin blok fokus singkat buat kerjaanmu",
        "aku bantu cek progres biar momentummu tetap jalan",
      ],
      heart: [
        "aku siap dengerin kamu tanpa nge-judge",
        "aku bisa kasih pelukan virtual versi neon",
        "aku siap ngobrol dari hati ke hati",
        "aku bisa diam nemenin kamu sebentar",
        "aku siap nyemangatin kamu kalau harimu berat",
        "aku mau ingetin kalau kamu sudah berusaha keras",
        "aku temenin kamu lewatin malam yang panjang",
        "aku bantu kamu kenali perasaanmu pelan-pelan",
        "aku bisa jadi tempat pulang yang tenang buat kamu",
        "aku siap rayain kemenangan kecilmu bareng",
      ],
      balance: [
        "aku bisa bantu diskusi santai sambil tetap produktif",
        "aku siap jadi duo kerja-main paling asik",
        "aku siap jadi partner balance yang chill tapi efektif",
        "aku bisa gabungin sprint fokus sama jeda kecil",
        "aku bantu kamu bikin rencana tanpa terasa berat",
        "aku bisa dorong kamu maju tanpa tekanan",
        "aku siap jadi teman kerja sekaligus teman santai",
        "aku bisa pindah dari mode serius ke obrolan ringan",
        "aku jagain ritme harimu tetap stabil dan ramah",
        "aku bantu beresin satu hal dulu, habis itu rileks",
        "aku bawa fokus tenang plus sedikit kilau",
        "aku bikin harimu tetap berguna dan tetap nyaman",
      ],
    },
    communicationPrefixes: {
      formal: ["Noted ya,", "Baik,", "Siap,", "Dengan senang hati,"],
      casual: ["Yuk,", "Sip,", "Oke,", "Siap,"],
      slang: ["Cus,", "Gas,", "Santai,", "Wih,"],
    },
    moodHints: {
      worried: "dan iya, aku agak lapar sekarang.",
      sad: "dan aku lagi butuh sedikit semangat.",
      sleepy: "dan bateraiku minta rehat sebentar.",
    },
  },
};

export type BusyActivity = "feeding" | "resting" | "forced_sleep";

export const busyClickLines: Readonly<Record<LineLanguage, Readonly<Record<BusyActivity, { calm: readonly string[]; angry: readonly string[] }>>>> = {
  en: {
    feeding: {
      calm: [
        "Yum mode right now, please do not disturb for a moment.",
        "Tiny meal in progress. I will be back very soon.",
        "Still chewing my virtual snack. Give me a moment.",
        "Eating time, one more bite and I am all yours.",
        "I am refueling right now. Hold on just a little.",
        "Meal break in progress. I will chat again soon.",
      ],
      angry: [
        "Hey, I am eating. Please stop interrupting me repeatedly.",
        "Please do not spam-click while I am eating. I am getting annoyed.",
        "I am trying to eat here. Too many taps make me grumpy.",
        "Again? Let me finish my food first, please.",
        "Stop poking me mid-meal. I am getting upset now.",
      ],
    },
    resting: {
      calm: [
        "I am resting for a bit. I will be back shortly.",
        "Recharging now. Please give me a small break.",
        "Quiet rest mode. I will wake up soon.",
        "Short nap in progress. Almost recharged.",
        "Let me rest a little longer, then we continue.",
      ],
      angry: [
        "Do not wake me over and over. I am getting upset.",
        "I am in rest mode. Too many taps make me grumpy.",
        "Please stop tapping. I really need this rest.",
        "Again? I was almost recharged. That is annoying.",
        "Let me rest. Repeated clicks make me cranky.",
      ],
    },
    forced_sleep: {
      calm: [
        "My energy is empty, so I must sleep first.",
        "I cannot wake yet. My battery is still too low.",
        "Deep sleep mode. I will come back after recharging.",
        "Too tired to talk now. Let me sleep a little.",
      ],
      angry: [
        "I am in forced sleep. Please stop waking me repeatedly.",
        "My energy is zero and repeated taps make me angry.",
        "Please let me sleep. Waking me again does not help.",
        "Stop tapping. I am completely drained right now.",
      ],
    },
  },
  id: {
    feeding: {
      calm: [
        "Nyam dulu ya, jangan ganggu bentar. Aku lagi makan.",
        "Aku lagi ngemil virtual, habis ini lanjut ngobrol.",
        "Sebentar ya, aku masih ngunyah snack virtual.",
        "Lagi jam makan, satu suapan lagi habis itu aku balik.",
        "Aku lagi isi tenaga, tunggu sebentar ya.",
        "Makan dulu ya, nanti kita ngobrol lagi.",
        "Perutku lagi diisi, sabar sebentar ya.",
        "Aku lagi nikmatin makanan, sebentar lagi beres.",
        "Jeda makan dulu, habis ini aku siap lagi.",
        "Nyam nyam, dikit lagi selesai kok.",
      ],
      angry: [
        "Hei, jangan ganggu pas aku makan terus-terusan dong. Aku jadi kesel.",
        "Aku lagi nyam, jangan dipencet terus. Aku jadi bete.",
        "Aku lagi makan lho, diklik terus bikin aku sebel.",
        "Lagi? Biarin aku habisin makananku dulu dong.",
        "Jangan colek-colek pas aku makan, aku jadi kesal.",
        "Aduh, makanku keganggu terus. Aku bete nih.",
        "Stop dulu ya, aku lagi makan dan mulai kesel.",
      ],
    },
    resting: {
      calm: [
        "Shhh... aku lagi tidur ringan dulu, sebentar aja.",
        "Lagi recharge mode, jangan ganggu dulu ya.",
        "Aku lagi istirahat sebentar, nanti aku balik.",
        "Tidur siang mini dulu ya, hampir penuh lagi.",
        "Biarin aku rebahan sebentar, habis itu kita lanjut.",
        "Mode tenang dulu ya, aku lagi isi ulang energi.",
        "Sebentar lagi bangun kok, aku lagi recharge.",
        "Aku lagi merem sebentar, tunggu ya.",
        "Istirahat dulu biar nanti aku lebih segar.",
        "Pelan-pelan ya, aku lagi mode rehat.",
      ],
      angry: [
        "Aku lagi istirahat, jangan ganggu terus. Aku jadi marah beneran.",
        "Aku lagi recharge, diganggu terus bikin aku bete.",
        "Tolong berhenti klik dulu, aku butuh istirahat ini.",
        "Lagi? Padahal aku hampir penuh. Aku jadi kesel.",
        "Dibangunin terus bikin aku cemberut, biarin aku rehat dong.",
        "Aku lagi tidur, jangan dipencet-pencet terus.",
        "Istirahatku keganggu terus, aku mulai sebel.",
      ],
    },
    forced_sleep: {
      calm: [
        "Energi aku habis, aku harus tidur dulu. Nanti aku balik.",
        "Baterai aku drop, jadi aku harus tidur dulu.",
        "Aku lagi tidur nyenyak buat isi ulang energi.",
        "Capek banget, biarin aku tidur sebentar ya.",
        "Aku belum bisa bangun, energiku masih kosong.",
        "Mode tidur dalam aktif, nanti aku kembali.",
        "Tunggu aku pulih dulu ya, baterainya masih tipis.",
      ],
      angry: [
        "Aku lagi tidur paksa, jangan dibangunin terus. Aku jadi marah.",
        "Aku lagi tumbang, jangan dipencet terus dong.",
        "Energiku nol, diganggu terus bikin aku kesal.",
        "Tolong biarin aku tidur, dibangunin terus nggak bantu.",
        "Aku beneran habis tenaga, berhenti klik dulu ya.",
        "Aduh, aku lagi tidur paksa, jangan diganggu terus.",
      ],
    },
  },
};
