// The Mini Game Center: fifteen short timed games inside the panel. Every win
// asks the panel's app for the `play` pet action; everything else is local
// to the view and ends with it.
import "./games.css";
import { useEffect, useMemo, useState } from "preact/hooks";
import { companionName } from "../../lines/language";
import * as G from "../../play/miniGames";
import type { PanelModalProps } from "../panel/modal";
import { useSelect } from "../useStore";

const monotonic = () => (typeof performance !== "undefined" ? performance.now() : Date.now());
const COLOUR_TINTS = ["#22d3ee", "#e879f9", "#34d399", "#fbbf24", "#a78bfa"];

export function MiniGameView({ app, onClose, showNotice }: PanelModalProps) {
  const config = useSelect(app.store, (s) => s.config);
  const busy = useSelect(app.store, (s) => s.petActionPending || s.chatPending);
  const lang = config.language;
  const en = lang === "en";
  const t = (id: string, english: string) => (en ? english : id);
  const companion = companionName(config);
  const random = app.play.random;

  const [selected, setSelected] = useState<G.GameKey>("guess_number");
  const [round, setRound] = useState<G.Round>(G.firstRound);
  const { active, secondsLeft, wins, streak, message } = round;
  const [questions, setQuestions] = useState<G.Questions>(() => G.drawAll(random, lang, monotonic()));
  const [fields, setFields] = useState<Partial<Record<G.GameKey, string>>>({});
  const info = useMemo(() => G.GAMES.find((g) => g.key === selected)!, [selected]);

  // The round's countdown, one second at a time on the shell's clock. The
  // tick names its round, so one that fires after a switch or a restart
  // (before this effect is cleaned up) does nothing.
  useEffect(() => {
    if (!active) return;
    const serial = round.serial;
    const timer = app.clock.setTimeout(() => setRound((r) => G.tickRound(r, serial, lang)), 1000);
    return () => app.clock.clearTimeout(timer);
  }, [active, secondsLeft, round.serial]);

  // The memory sequence hides a while after it was drawn in a running round.
  const memory = questions.memory_glow;
  useEffect(() => {
    if (!active || !memory.showing) return;
    const timer = app.clock.setTimeout(() => {
      setQuestions((q) => (q.memory_glow === memory ? { ...q, memory_glow: { ...memory, showing: false } } : q));
    }, G.memoryShowMs(memory));
    return () => app.clock.clearTimeout(timer);
  }, [active, memory]);

  const setField = (key: G.GameKey, value: string) => setFields((f) => ({ ...f, [key]: value }));

  const start = () => {
    const key = selected;
    if (key !== "robot_rps") {
      const k = key as keyof G.Questions;
      setQuestions((q) => ({ ...q, [k]: G.drawFor(k, random, lang, monotonic()) }));
    }
    setField(key, "");
    setRound((r) => G.startRound(r, info.seconds, lang));
  };

  const select = (key: G.GameKey) => {
    setSelected(key);
    setRound((r) => G.switchRound(r, lang));
  };

  function apply<K extends keyof G.Questions>(key: K, judged: G.Judged<G.Questions[K]>): void;
  function apply(key: "robot_rps", judged: G.Judged<null>): void;
  function apply(key: G.GameKey, judged: G.Judged<unknown>) {
    if (judged.result === "ignored") return;
    if (key !== "robot_rps") setQuestions((q) => ({ ...q, [key]: judged.question }));
    if (judged.clearField) setField(key, "");
    if (judged.result === "win") {
      setRound((r) => G.winRound(r, judged.text, lang));
      void app.play.onPetAction("play");
      showNotice(judged.text, 3200);
    } else if (judged.result === "loss") {
      setRound((r) => G.lossRound(r, judged.text));
    } else setRound((r) => G.hintRound(r, judged.text));
  }

  const locked = busy || !active;
  const field = fields[selected] ?? "";
  const button = (label: string, onClick: () => void, extra: Record<string, unknown> = {}) => (
    <button type="button" class="tavizo-game-answer" disabled={locked} onClick={onClick} {...extra}>
      {label}
    </button>
  );
  const input = (type: "number" | "text", onEnter: () => void, extra: Record<string, unknown> = {}) => (
    <input
      class="tavizo-game-field"
      type={type}
      value={field}
      data-testid="game-field"
      onInput={(e) => setField(selected, (e.target as HTMLInputElement).value)}
      onKeyDown={(e) => {
        if (e.key === "Enter" && !locked) onEnter();
      }}
      {...extra}
    />
  );
  const numberGame = (prompt: string, bold: string | null, hint: string | null, label: string, judge: () => void) => (
    <div class="tavizo-game-area">
      {prompt && <p>{prompt}</p>}
      {bold && <p class="tavizo-game-bold" data-testid="game-question">{bold}</p>}
      {hint && <p class="tavizo-game-hint">{hint}</p>}
      <div class="tavizo-game-row">
        {input("number", judge)}
        {button(label, judge, { "data-testid": "game-submit" })}
      </div>
    </div>
  );

  const q = questions;
  const area = (() => {
    switch (selected) {
      case "guess_number":
        return numberGame(t(`Tebak angka 1-20. Sisa percobaan: ${q.guess_number.attempts}.`, `Guess a number from 1-20. Attempts left: ${q.guess_number.attempts}.`), null, null, t("Coba", "Try"), () =>
          apply("guess_number", G.judgeGuess(q.guess_number, field, lang, random)),
        );
      case "robot_rps":
        return (
          <div class="tavizo-game-area">
            <p>{t("Pilih batu/kertas/gunting untuk lawan Tavizo.", "Choose rock/paper/scissors against Tavizo.")}</p>
            <div class="tavizo-game-row">
              {(["rock", "paper", "scissors"] as const).map((m) =>
                button({ rock: t("Batu", "Rock"), paper: t("Kertas", "Paper"), scissors: t("Gunting", "Scissors") }[m], () => apply("robot_rps", G.judgeRps(m, lang, random, companion)), { key: m, "data-testid": `game-rps-${m}` }),
              )}
            </div>
          </div>
        );
      case "quick_math":
        return numberGame(t("Jawab cepat:", "Solve quickly:"), `${q.quick_math.a} ${q.quick_math.op} ${q.quick_math.b} = ?`, null, t("Jawab", "Answer"), () =>
          apply("quick_math", G.judgeMath(q.quick_math, field, lang, random)),
        );
      case "memory_glow":
        return (
          <div class="tavizo-game-area">
            <p data-testid="game-question">{G.memoryText(q.memory_glow, lang)}</p>
            <div class="tavizo-game-row">
              {G.COLOURS.map((c, i) =>
                button(c, () => apply("memory_glow", G.judgeMemory(q.memory_glow, i, lang, random)), { key: c, style: { borderColor: COLOUR_TINTS[i], color: COLOUR_TINTS[i] } }),
              )}
            </div>
          </div>
        );
      case "mood_match":
        return (
          <div class="tavizo-game-area">
            <p>{t(`${companion} lagi vibe apa? Pilih mood yang paling cocok.`, `What vibe is ${companion} in? Pick the closest mood.`)}</p>
            <div class="tavizo-game-grid2">
              {q.mood_match.options.map((m) => button(m, () => apply("mood_match", G.judgeMood(q.mood_match, m, lang, random)), { key: m }))}
            </div>
          </div>
        );
      case "pattern_lock":
        return numberGame("", q.pattern_lock.terms.join(" • ") + " • ?", q.pattern_lock.hint, "Unlock", () => apply("pattern_lock", G.judgePattern(q.pattern_lock, field, lang, random)));
      case "reaction_pulse":
        return (
          <div class="tavizo-game-area">
            <p>{t(`Tap saat merasa sudah ${q.reaction_pulse.target}ms sejak ronde dimulai.`, `Tap when you feel ${q.reaction_pulse.target}ms has passed.`)}</p>
            {button(t("Tap Sekarang", "Tap Now"), () => apply("reaction_pulse", G.judgePulse(q.reaction_pulse, monotonic(), lang, random)))}
          </div>
        );
      case "color_hunt":
        return (
          <div class="tavizo-game-area">
            <p>{t(`Target warna: ${q.color_hunt}`, `Target color: ${q.color_hunt}`)}</p>
            <div class="tavizo-game-row">{G.COLOURS.map((c) => button(c, () => apply("color_hunt", G.judgeColour(q.color_hunt, c, lang, random)), { key: c }))}</div>
          </div>
        );
      case "word_scramble":
        return (
          <div class="tavizo-game-area">
            <p>{t("Susun kata ini:", "Unscramble this word:")}</p>
            <p class="tavizo-game-bold" data-testid="game-question">{q.word_scramble.scramble}</p>
            <div class="tavizo-game-row">
              {input("text", () => apply("word_scramble", G.judgeScramble(q.word_scramble, field, lang, random)))}
              {button(t("Kirim", "Submit"), () => apply("word_scramble", G.judgeScramble(q.word_scramble, field, lang, random)))}
            </div>
          </div>
        );
      case "logic_gate":
        return (
          <div class="tavizo-game-area">
            <p>{q.logic_gate.statement}</p>
            <div class="tavizo-game-row">
              {button(t("Benar", "True"), () => apply("logic_gate", G.judgeLogic(q.logic_gate, true, lang, random)), { class: "tavizo-game-answer tavizo-game-yes" })}
              {button(t("Salah", "False"), () => apply("logic_gate", G.judgeLogic(q.logic_gate, false, lang, random)), { class: "tavizo-game-answer tavizo-game-no" })}
            </div>
          </div>
        );
      case "sequence_next":
        return numberGame(t("Lanjutkan urutan:", "Continue the sequence:"), q.sequence_next.terms.join(", ") + ", ?", q.sequence_next.hint, t("Cek", "Check"), () =>
          apply("sequence_next", G.judgeSequence(q.sequence_next, field, lang, random)),
        );
      case "odd_one_out":
        return (
          <div class="tavizo-game-area">
            <p>{q.odd_one_out.prompt}</p>
            <div class="tavizo-game-grid2">{q.odd_one_out.options.map((o) => button(o, () => apply("odd_one_out", G.judgeOdd(q.odd_one_out, o, lang, random)), { key: o }))}</div>
          </div>
        );
      case "cipher_decode":
        return (
          <div class="tavizo-game-area">
            <p>{t("Decode kata ini:", "Decode this word:")}</p>
            <p class="tavizo-game-bold" data-testid="game-question">{q.cipher_decode.code}</p>
            <p class="tavizo-game-hint">{`Hint: Caesar shift +${q.cipher_decode.shift}.`}</p>
            <div class="tavizo-game-row">
              {input("text", () => apply("cipher_decode", G.judgeCipher(q.cipher_decode, field, lang, random)))}
              {button("Decode", () => apply("cipher_decode", G.judgeCipher(q.cipher_decode, field, lang, random)))}
            </div>
          </div>
        );
      case "prime_scan":
        return (
          <div class="tavizo-game-area">
            <p>{t("Apakah angka ini prima?", "Is this number prime?")}</p>
            <p class="tavizo-game-bold" data-testid="game-question">{q.prime_scan}</p>
            <div class="tavizo-game-row">
              {button(t("Prima", "Prime"), () => apply("prime_scan", G.judgePrime(q.prime_scan, true, lang, random)), { class: "tavizo-game-answer tavizo-game-yes" })}
              {button(t("Bukan", "Not Prime"), () => apply("prime_scan", G.judgePrime(q.prime_scan, false, lang, random)), { class: "tavizo-game-answer tavizo-game-no" })}
            </div>
          </div>
        );
      case "focus_grid":
        return (
          <div class="tavizo-game-area">
            <p data-testid="game-question">{q.focus_grid.clue}</p>
            <div class="tavizo-game-grid3">{G.GRID_CELLS.map((c) => button(c, () => apply("focus_grid", G.judgeGrid(q.focus_grid, c, lang, random)), { key: c, "data-testid": `game-cell-${c}` }))}</div>
          </div>
        );
    }
  })();

  return (
    <section class="tavizo-games" data-testid="mini-games">
      <header class="tavizo-games-header">
        <div>
          <h2>Mini Game Center</h2>
          <p>{t(`Main Bareng ${companion}`, `Play with ${companion}`)}</p>
        </div>
        <button type="button" class="tavizo-games-close" onClick={onClose} data-testid="games-close">
          {t("Tutup", "Close")}
        </button>
      </header>
      <div class="tavizo-games-tiles">
        <div>
          <span>{t("Menang", "Wins")}</span>
          <strong data-testid="game-wins">{wins}</strong>
        </div>
        <div>
          <span>Streak</span>
          <strong data-testid="game-streak">{streak}</strong>
        </div>
        <div>
          <span>Reward</span>
          <strong>{t("Bonus XP & Ikatan", "Bonus XP & Bond")}</strong>
        </div>
      </div>
      <div class="tavizo-games-status">
        <span data-testid="game-status">
          {active ? t(`Ronde aktif • sisa waktu ${secondsLeft} detik`, `Round active • ${secondsLeft}s left`) : t(`Belum mulai • durasi ronde ${info.seconds} detik`, `Not started • round duration ${info.seconds}s`)}
        </span>
        <button type="button" class="tavizo-games-start" disabled={busy} onClick={start} data-testid="game-start">
          {active ? t("Mulai Ulang", "Restart") : t("Mulai", "Start")}
        </button>
      </div>
      <div class="tavizo-games-list">
        {G.GAMES.map((g) => (
          <button
            type="button"
            key={g.key}
            class={`tavizo-games-tile${g.key === selected ? " tavizo-games-tile-selected" : ""}`}
            onClick={() => select(g.key)}
            data-testid={`game-tile-${g.key}`}
          >
            <span class="tavizo-games-tile-title">{en ? g.title[1] : g.title[0]}</span>
            <span class="tavizo-games-tile-description">{en ? g.description[1] : g.description[0]}</span>
          </button>
        ))}
      </div>
      {area}
      <p class="tavizo-games-message" data-testid="game-message">
        {message ?? t("Menangkan ronde untuk bonus XP, ikatan, dan level Tavizo.", "Win rounds to gain bonus XP, bond, and Tavizo level progression.")}
      </p>
    </section>
  );
}
