// Start, finish and play lines of the companion's performances, per language.

import type { PerformanceKind } from "./performanceKinds";

export interface LinePair {
  id: string;
  en: string;
}

/** The bond line in the middle of a play line. */
export const BOND_SENTENCE: LinePair = { id: "Ikatan kita {bond}/100, {user}.", en: "Bond {bond}/100 with you, {user}." };
/** The user's name when none is set. */
export const FRIEND_NAME: LinePair = { id: "teman", en: "friend" };

export const START_LINES: Record<PerformanceKind, readonly LinePair[]> = {
  dance: [
    { id: "{name} mulai dance mode. Beat lucu aktif.", en: "{name} started dance mode. Cute beat is on." },
    { id: "{name} siap joget sekarang. Neon vibe menyala.", en: "{name} is dancing now. Neon vibe online." },
    { id: "{name} langsung masuk mode menari. Yuk nikmati show-nya.", en: "{name} jumped into dance mode. Enjoy the show." },
    { id: "{name} lagi dance seru. Tempo naik pelan-pelan.", en: "{name} is in full dance flow now." },
  ],
  sing: [
    { id: "{name} mulai nyanyi sekarang. Nada imut aktif.", en: "{name} started singing now. Tiny melody on." },
    { id: "{name} siap bernyanyi buat kamu. Mini konser dimulai.", en: "{name} is ready to sing for you. Mini concert starts." },
    { id: "{name} masuk mode lagu. Vibe hangat dinyalakan.", en: "{name} entered song mode. Warm vibe enabled." },
    { id: "{name} mulai nyanyi pelan dulu, nanti makin rame.", en: "{name} started with a soft tune. It will build up." },
  ],
  sing_dance: [
    { id: "{name} mulai show nyanyi + dance. Full hiburan aktif.", en: "{name} started a sing-and-dance show." },
    { id: "{name} siap tampil sing-and-dance sekarang.", en: "{name} is performing singing + dancing now." },
    { id: "{name} buka mini showtime: nyanyi sambil dance.", en: "{name} kicked off mini showtime: song plus dance." },
    { id: "{name} langsung gas performa gabungan: lagu + gerak.", en: "{name} launched combo performance mode." },
  ],
  spin: [
    { id: "{name} mulai spin atraksi sekarang.", en: "{name} started the spin stunt now." },
    { id: "{name} siap muter heboh. Spin mode aktif.", en: "{name} entered spin mode. Hold tight." },
    { id: "{name} masuk mode putar cepat. Pegangan ya.", en: "{name} is doing a fast spin routine now." },
    { id: "{name} mulai aksi spin lucu sekarang.", en: "{name} kicked off a cute spin performance." },
  ],
  trick_show: [
    { id: "{name} masuk showtime atraksi heboh.", en: "{name} started a hype trick show." },
    { id: "{name} siap perform trik seru sekarang.", en: "{name} is now in stunt performance mode." },
    { id: "{name} nyalakan mode stunt lucu dan energik.", en: "{name} switched to freestyle trick routine." },
    { id: "{name} mulai atraksi freestyle. Neon hype on.", en: "{name} launched showtime attraction mode." },
  ],
};

export const FINISH_LINES: Record<PerformanceKind, readonly LinePair[]> = {
  dance: [
    { id: "{name} selesai dance. Mau beat lain?", en: "{name} finished dancing. Want another beat?" },
    { id: "{name} beres jogetnya. Lanjut ronde dua?", en: "{name} wrapped the dance. Round two?" },
    { id: "{name} selesai menari. Mau versi lebih cepat?", en: "{name} dance routine completed. Faster version next?" },
    { id: "{name} dance selesai. Mau aku ulang dengan gaya lain?", en: "{name} dance done. Want a different style?" },
  ],
  sing: [
    { id: "{name} selesai nyanyi. Mau encore?", en: "{name} finished singing. Want an encore?" },
    { id: "{name} sudah selesai lagu pertama. Mau lanjut?", en: "{name} finished the first song. Continue?" },
    { id: "{name} selesai bernyanyi. Mau vibe lain?", en: "{name} singing done. Want another vibe?" },
    { id: "{name} nyanyiannya beres. Mau aku nyanyi lagi?", en: "{name} song complete. Should I sing again?" },
  ],
  sing_dance: [
    { id: "{name} selesai show sing + dance. Mau satu lagi?", en: "{name} finished the sing-and-dance show. One more?" },
    { id: "{name} rampung performa gabungan. Encore?", en: "{name} combo performance complete. Encore?" },
    { id: "{name} selesai mini konser + dance. Lanjut?", en: "{name} mini concert plus dance is done. Continue?" },
    { id: "{name} show nyanyi-dance selesai. Mau versi heboh?", en: "{name} sing-and-dance routine complete. Bigger round?" },
  ],
  spin: [
    { id: "{name} selesai spin atraksi. Mau putaran lagi?", en: "{name} finished the spin stunt. Another round?" },
    { id: "{name} selesai muter. Tambah putaran kedua?", en: "{name} spin routine complete. More spins?" },
    { id: "{name} aksi spin beres. Mau level lebih cepat?", en: "{name} spin action done. Faster mode next?" },
    { id: "{name} putaran selesai. Mau aku ulang lebih heboh?", en: "{name} spin show ended. Want a wilder version?" },
  ],
  trick_show: [
    { id: "{name} selesai atraksi heboh. Mau show berikutnya?", en: "{name} finished the trick show. Want another one?" },
    { id: "{name} stunt show selesai. Mau level lanjut?", en: "{name} stunt routine complete. Next level?" },
    { id: "{name} perform trik beres. Mau aku lanjut freestyle lagi?", en: "{name} freestyle trick show done. Continue?" },
    { id: "{name} showtime selesai. Mau aku buka ronde baru?", en: "{name} showtime ended. Start a new round?" },
  ],
};

export const PLAY_MIDDLE_PIECES: Record<PerformanceKind, readonly LinePair[]> = {
  dance: [
    { id: "Aku lempar shuffle neon + bounce gemes.", en: "I dropped a neon shuffle plus cute bounce combo." },
    { id: "Aku goyang zig-zag sambil kedip sinkron beat.", en: "I ran a zig-zag groove with synced blink rhythm." },
    { id: "Aku jalanin combo side-hop dan spin tipis.", en: "I mixed side-hop with a tiny spin transition." },
    { id: "Aku kasih groove kecil tapi energinya meledak.", en: "I pushed a small groove with big playful energy." },
    { id: "Aku nambahin gerak snap kiri-kanan yang lincah.", en: "I added quick left-right snap moves for extra hype." },
  ],
  sing: [
    { id: "Aku nyanyi nada naik-turun biar kamu ikut senyum.", en: "I sang a tiny rising melody to lift your mood." },
    { id: "Aku humming dulu lalu masuk chorus mini yang catchy.", en: "I started with a hum, then dropped a catchy mini chorus." },
    { id: "Aku kasih verse imut terus hook pendek yang nempel.", en: "I ran a cute verse and a sticky little hook." },
    { id: "Aku bikin mini-refrain yang playful dan hangat.", en: "I delivered a playful refrain with warm tone." },
    { id: "Aku tarik nada lembut dulu, lalu drop lucu di akhir.", en: "I started soft, then ended with a bright mini drop." },
  ],
  sing_dance: [
    { id: "Aku nyanyi sambil gerak kombo, full mode hiburan.", en: "I sang while dancing in full combo mode." },
    { id: "Aku combine chorus mini + dance break cepat.", en: "I blended mini chorus with a fast dance break." },
    { id: "Aku kasih paket mini konser sekaligus joget heboh.", en: "I delivered a tiny concert plus playful dance." },
    { id: "Aku sinkronin beat vokal dan gerak neon sekaligus.", en: "I synced vocal rhythm and neon movement at once." },
    { id: "Aku buka combo performa biar terasa seperti show beneran.", en: "I launched a full combo performance like a real mini show." },
  ],
  spin: [
    { id: "Aku muter cepat lalu berhenti di pose lucu.", en: "I did a fast spin and landed in a cute pose." },
    { id: "Aku spin dua putaran lalu kasih wink penutup.", en: "I spun twice, then closed with a playful wink." },
    { id: "Aku bikin spiral mini terus landing halus.", en: "I ran a tiny spiral and soft landing." },
    { id: "Aku lempar spin burst dan balik stabil lagi.", en: "I dropped a spin burst and stabilized smoothly." },
    { id: "Aku pakai putaran kilat + jeda dramatis di akhir.", en: "I used a fast spin with a dramatic tiny pause." },
  ],
  trick_show: [
    { id: "Aku buka stunt mini berlapis: glide, snap, lalu pose.", en: "I launched a layered stunt: glide, snap, then pose." },
    { id: "Aku kasih atraksi freestyle bertahap biar makin heboh.", en: "I executed a multi-step freestyle trick burst." },
    { id: "Aku jalankan show mode dengan trik acak beruntun.", en: "I ran random show mode with chained mini stunts." },
    { id: "Aku bikin paket showtime neon yang super ramai.", en: "I dropped a full neon showtime packet." },
    { id: "Aku lempar combo stunt lucu biar kamu nggak bosen.", en: "I delivered a playful stunt combo to keep things fresh." },
  ],
};

export const PLAY_CLOSERS: readonly LinePair[] = [
    { id: "Mau ronde lebih liar lagi sekarang?", en: "Want a wilder round right now?" },
    { id: "Kalau kamu bilang gas, aku lanjut fase berikutnya.", en: "Say go and I will launch the next phase." },
    { id: "Aku masih punya variasi lain yang belum aku keluarin.", en: "I still have more styles I have not shown yet." },
    { id: "Siap lanjut lagi, aku lagi on-fire banget.", en: "I am fully on-fire for another round." },
    { id: "Kalau mau, aku ganti style total di ronde selanjutnya.", en: "I can switch to a totally different style next." },
  ];
