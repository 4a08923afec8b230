// The companion's life between conversations: naps, idle chatter, the
// long-online reminder, lines when it is dragged or clicked, idle motions and
// spontaneous shows. Nothing here calls the back end or speaks aloud.
import { pick } from "../core/random";
import { busyClickLines, clickLineParts, type BusyActivity } from "../lines/clickLines";
import { chatterLines, chatterParts } from "../lines/chatterLines";
import {
  idleMotionLines,
  idleMotionPool,
  idleMotionTimings,
  longOnlineLines,
  movedLineParts,
  type IdleMotionKind,
  type MotionOrPerformance,
} from "../lines/companionLines";
import { companionName, fill, lineLanguage, userName, type LineLanguage } from "../lines/language";
import { drawFresh, joinParts, lineKey, LineMemory } from "../lines/memory";
import { parseInstant } from "../core/clock";
import { text } from "../lines/shellTexts";
import type { AppConfig } from "../records";
import { isPerformanceKind, type PerformanceKind } from "../presentation/performanceKinds";
import { activityDuration } from "../state/activity";
import { normalizeAvatarEmotion, type AvatarEmotion } from "../state/emotion";
import type { LoopSpec } from "../state/loops";
import { activityOf, type ShellState } from "../state/shellState";
import { appendLocal, chance, frontMessage, lastDigits, playSound, randInt, type PlayContext } from "./context";
import type { Stage } from "./stage";
import { BUSY_CLICK, CHECK_IN, FUN_MODE, GAME_FOCUS, GAME_MODE, LONG_ONLINE, MOVED_WITH_YOU, NAP_INTERRUPTED, NAP_START, NAP_WOKE, PROGRESS_SUFFIX, SLIDE_BIG, SLIDE_NICE, SLIDE_TINY } from "./texts";
import { COMMUNICATION_STYLES, PERSONALITY_STYLES } from "../core/backendValues";

const NAP_MS = 12_000;
const CHATTER_MS = 65_000;
const LONG_ONLINE_MS = 30_000;
const IDLE_MOTION_MS = 19_000;
const NAP_QUIET_MS = 240_000;
const IDLE_MOTION_QUIET_MS = 85_000;
const LONG_ONLINE_AFTER_MS = 7_200_000;

const storedName = (c: AppConfig) => (typeof c.kesto_name === "string" && c.kesto_name !== "" ? c.kesto_name : "Tavizo");
const langOf = (c: AppConfig): LineLanguage => lineLanguage(c.language);
const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The distance phrase of a drag of d CSS pixels. */
export function distancePhrase(d: number, language: string): string {
  return text(d >= 240 ? SLIDE_BIG : d >= 120 ? SLIDE_NICE : SLIDE_TINY, language);
}

/** Whole hours a long-online reminder names: at least 2. */
export function longOnlineHours(now: number, onlineSince: number): number {
  return Math.max(2, Math.floor((now - onlineSince) / 3_600_000));
}

/** The pool of idle motions and shows for a tier and the evolution factors. */
export function idlePool(tier: number, variety: number, intensity: number): MotionOrPerformance[] {
  const pool: MotionOrPerformance[] = [...idleMotionPool];
  if (tier >= 1) pool.push("spin", "dance");
  if (tier >= 2) pool.push("trick_show", "sing");
  if (tier >= 4) pool.push("spin", "orbit", "bounce", "dance", "sing_dance");
  if (tier >= 7) pool.push("trick_show", "diagonal", "zigzag", "sing", "sing_dance");
  if (tier >= 10 || variety >= 1.8) pool.push("spin", "trick_show", "sing_dance", "orbit", "bounce");
  if (tier >= 15 || variety >= 2.6) pool.push("spin", "spin", "trick_show", "sing_dance", "dance", "sing");
  if (intensity >= 2.2) pool.push("spin", "trick_show");
  return pool;
}

export interface IdleHooks {
  /** Sets the last interaction time (a nap's end counts as one). */
  touch(now: number): void;
  lastInteraction(): number;
  sparks?(kind: "soft" | "lively"): void;
}

export interface Idle {
  /** Called by markInteraction: an early wake, a stopped idle motion. */
  onInteraction(now: number): void;
  clickLine(): void;
  movedLine(distance: number): void;
  napping(): boolean;
  loops(): LoopSpec<ShellState>[];
  stop(): void;
}

export function createIdle(ctx: PlayContext, stage: Stage, hooks: IdleHooks): Idle {
  const { store, clock, random, faces, bubble, chip } = ctx;
  let napUntil = 0;
  let nextNapAt = 0;
  let nextIdleMotionAt = 0;
  let lastMotionKind: MotionOrPerformance | null = null;
  let lastMotionLine: string | null = null;
  let onlineSince: number | null = null;
  let lastLongOnlineAt: number | null = null;
  let busyStreak = { activity: "idle", count: 0, lastAt: 0 };
  let lastChatterEmotion: AvatarEmotion | null = null;
  const memories = {
    click: new LineMemory(2400),
    busy: new LineMemory(1200),
    moved: new LineMemory(1400),
    chatter: new LineMemory(8000),
    longOnline: new LineMemory(320),
  };

  const cfg = () => store.get().config;
  const draw = <T>(list: readonly T[]) => pick(random, list) as T;

  // ---- naps ----
  const napTick = (s: ShellState) => {
    const now = clock.now();
    const c = s.config;
    if (napUntil > 0 && now >= napUntil) {
      napUntil = 0;
      faces.set("happy");
      bubble.show(text(NAP_WOKE, c.language, { companion: storedName(c) }), 3400);
      hooks.touch(now);
      return;
    }
    if (napUntil > now) {
      if (!s.chatPending && !s.listening && s.emotion !== "speaking") faces.set("sleepy");
      return;
    }
    if (s.miniGameOpen || s.alwaysOnMic || s.panelOpen || s.chatPending || s.listening || s.bubbleText !== null) return;
    if (s.emotion === "speaking" || activityOf(s.profile) !== "idle" || now < nextNapAt) return;
    if (now - hooks.lastInteraction() < NAP_QUIET_MS) return;
    if (random.next() > 0.28) return;
    const length = 70_000 + randInt(random, 90_000);
    napUntil = now + length;
    nextNapAt = now + length + 180_000;
    faces.set("sleepy");
    bubble.show(text(NAP_START, c.language, { companion: storedName(c) }), 3400);
  };

  // ---- chatter ----
  const chatterTick = (s: ShellState) => {
    if (s.panelOpen || s.chatPending || s.listening || s.bubbleText !== null || activityOf(s.profile) !== "idle") return;
    if (random.next() > 0.58) return;
    const c = s.config;
    const lang = langOf(c);
    const parts = chatterParts[lang];
    let line = "";
    for (let i = 0; i < 640 && line === ""; i++) {
      const w = draw(chatterLines[lang]);
      const opener = draw(parts.openers);
      const vibe = draw(parts.vibes);
      const closer = draw(parts.closers);
      const sparkle = draw(parts.sparkles);
      const lead = chance(random, 0.42);
      const tail = chance(random, 0.54);
      const candidate = joinParts([lead ? w : null, opener, vibe, closer, tail ? `(${sparkle})` : null]);
      if (Array.from(candidate).length > 220) continue;
      const key = lineKey(["idle", lang], candidate);
      if (memories.chatter.has(key)) continue;
      memories.chatter.add(key);
      line = candidate;
    }
    if (line === "") {
      const digits = lastDigits(clock.now());
      line = text(CHECK_IN, c.language, { companion: companionName(c), user: userName(c), digits });
      memories.chatter.add(lineKey(["idle", lang, digits], line));
    }
    bubble.show(line, 5200);
    const list: AvatarEmotion[] = ["curious", "calm", "playful", "happy", "proud", "excited", "surprised", "confused"];
    let index = randInt(random, list.length);
    if (list[index] === lastChatterEmotion) index = (index + 1 + randInt(random, 7)) % list.length;
    const emotion = list[index]!;
    lastChatterEmotion = emotion;
    faces.showSpeakingFace(line, emotion, c.speech_rate);
  };

  // ---- long online ----
  const longOnlineTick = (s: ShellState) => {
    const now = clock.now();
    if (!s.online) {
      onlineSince = null;
      lastLongOnlineAt = null;
      return;
    }
    if (onlineSince === null) onlineSince = now;
    const base = lastLongOnlineAt ?? onlineSince;
    if (now - base < LONG_ONLINE_AFTER_MS) return;
    if (s.chatPending || s.listening || s.emotion === "speaking" || s.performance !== null || activityOf(s.profile) !== "idle") return;
    const c = s.config;
    const lang = langOf(c);
    const h = longOnlineHours(now, onlineSince);
    let line = "";
    for (let i = 0; i < 120 && line === ""; i++) {
      const candidate = joinParts([fill(draw(longOnlineLines[lang]), { name: userName(c), companion: companionName(c), hours: h })]);
      if (candidate === "") continue;
      const key = lineKey(["long-online", lang], candidate);
      if (memories.longOnline.has(key)) continue;
      memories.longOnline.add(key);
      line = candidate;
    }
    if (line === "") {
      const digits = lastDigits(now);
      line = text(LONG_ONLINE, c.language, { user: userName(c), hours: h, digits });
      memories.longOnline.add(`long-online:${lang}:${digits}`);
    }
    const emotion: AvatarEmotion = chance(random, 0.55) ? "calm" : "focused";
    appendLocal(store, [frontMessage(now + randInt(random, 999), "assistant", line, emotion, now)]);
    faces.set(emotion);
    bubble.show(line, 6400);
    playSound(ctx, "receive", 0.82);
    lastLongOnlineAt = now;
    ctx.track("long_online_reminder_triggered", { hours_online: h, language: lang });
  };

  // ---- idle motions and spontaneous shows ----
  const motionTick = (s: ShellState) => {
    const now = clock.now();
    if (now < nextIdleMotionAt || s.miniGameOpen || s.alwaysOnMic || s.panelOpen || s.chatPending || s.listening) return;
    if (s.bubbleText !== null || s.emotion === "speaking" || s.performance !== null || s.idleMotion !== null) return;
    if (activityOf(s.profile) !== "idle" || napUntil > now || now - hooks.lastInteraction() < IDLE_MOTION_QUIET_MS) return;
    if (random.next() > 0.36) return;
    const look = stage.look();
    const f = num(look.performance.flamboyance, 0);
    const a = clamp(num(look.performance.activityIntensity, 1), 1, 3.4);
    const v = clamp(num(look.performance.actionVarietyBoost, 0), 0, 4.2);
    const pool = idlePool(look.tier, v, a);
    const fresh = pool.filter((k) => k !== lastMotionKind);
    const kind = draw(fresh.length > 0 ? fresh : pool);
    const c = s.config;
    const lines = idleMotionLines[langOf(c)][kind];
    let index = randInt(random, lines.length);
    const lineAt = (i: number) => fill(lines[i]!, { name: companionName(c) });
    if (lines.length > 1 && lineAt(index) === lastMotionLine) index = (index + 1 + randInt(random, lines.length - 1)) % lines.length;
    const line = lineAt(index);
    lastMotionLine = line;
    lastMotionKind = kind;
    if (isPerformanceKind(kind)) {
      bubble.show(line, 4200);
      playSound(ctx, "mood_shift");
      nextIdleMotionAt =
        kind === "sing_dance" || kind === "trick_show"
          ? now + Math.round((46_000 + randInt(random, 34_000)) / Math.max(1, 0.85 + 0.08 * a))
          : now + Math.round((36_000 + randInt(random, 24_000)) / Math.max(1, 0.88 + 0.07 * a));
      stage.startPerformance(kind as PerformanceKind);
      return;
    }
    const timing = idleMotionTimings[kind as IdleMotionKind];
    const p = Math.round((timing.minDurationMs + randInt(random, timing.maxDurationMs - timing.minDurationMs + 1)) * (1 + 0.42 * f + 0.1 * Math.max(0, a - 1)));
    const emotion = (timing.emotionPool.length > 0 ? draw(timing.emotionPool) : "playful") as AvatarEmotion;
    stage.startIdleMotion(kind, p, () => {
      const st = store.get();
      if (st.emotion === emotion) faces.set(normalizeAvatarEmotion(st.profile?.mood ?? "idle"));
    });
    chip.set("performing", p + 500);
    faces.set(emotion);
    bubble.show(line, Math.max(4200, p - 300));
    playSound(ctx, "mood_shift");
    nextIdleMotionAt = now + p + Math.round((16_000 + randInt(random, 11_000)) / Math.max(1, 0.9 + 0.08 * a));
  };

  // A running idle motion stops when the companion gets something else to do.
  const unsubscribe = store.subscribe((s, prev) => {
    if (s.idleMotion === null) return;
    const started =
      (s.miniGameOpen && !prev.miniGameOpen) ||
      (s.panelOpen && !prev.panelOpen) ||
      (s.onboarding && !prev.onboarding) ||
      (s.chatPending && !prev.chatPending) ||
      (s.listening && !prev.listening) ||
      (s.performance !== null && prev.performance === null) ||
      activityOf(s.profile) !== "idle";
    if (started) stage.stopIdleMotion();
  });

  // ---- pointer lines ----
  const clickLine = () => {
    const s = store.get();
    const c = s.config;
    const lang = langOf(c);
    const now = clock.now();
    if (s.miniGameOpen) {
      const line = text(GAME_FOCUS, c.language, { companion: storedName(c) });
      bubble.show(line, 3600);
      faces.showSpeakingFace(line, "playful", c.speech_rate);
      return;
    }
    const activity = activityOf(s.profile);
    if (activity === "feeding" || activity === "resting" || activity === "forced_sleep") {
      if (busyStreak.activity !== activity || now - busyStreak.lastAt > 22_000) busyStreak = { activity, count: 1, lastAt: now };
      else busyStreak = { activity, count: busyStreak.count + 1, lastAt: now };
      const count = busyStreak.count;
      const base = activity === "forced_sleep" ? 0.64 : 0.46;
      const extra = count >= 5 ? 0.42 : count >= 3 ? 0.3 : count >= 2 ? 0.22 : 0;
      const angry = count >= 6 || random.next() < Math.min(0.95, base + extra);
      let suffix = "";
      const L = activityDuration(activity);
      const U = parseInstant(s.profile?.activity_until);
      if (U !== null && L > 0) {
        const p = clamp(Math.round(((now - (U - L)) / L) * 100), 0, 100);
        if (p > 0 && p < 100 && chance(random, 0.4)) suffix = text(PROGRESS_SUFFIX, c.language, { percent: p });
      }
      const table = busyClickLines[lang][activity as BusyActivity];
      const digits = lastDigits(now);
      const fallback = text(BUSY_CLICK, c.language, { user: userName(c), companion: companionName(c), digits });
      let line = drawFresh(() => `${draw(angry ? table.angry : table.calm)}${suffix}`.replace(/ {2}/g, " ").trim(), {
        attempts: 160,
        maxLength: 166,
        memory: memories.busy,
        keyParts: ["busy", lang, activity],
        fallback: "",
      });
      if (line === "") {
        line = fallback;
        memories.busy.add(lineKey(["busy", lang, activity, digits], line));
      }
      bubble.show(line, 6200);
      playSound(ctx, angry ? "error" : "tap");
      faces.showSpeakingFace(line, angry ? "angry" : activity === "feeding" ? "happy" : "sleepy", c.speech_rate);
      return;
    }
    const parts = clickLineParts[lang];
    const mood = s.profile?.mood;
    const hint =
      mood === "worried" || mood === "sad" || mood === "sleepy" ? parts.moodHints[mood] : mood === "angry" ? parts.moodHints.worried : null;
    const style = PERSONALITY_STYLES.find((k) => k === c.personality_style) ?? "balance";
    const comm = COMMUNICATION_STYLES.find((k) => k === c.communication_style) ?? "casual";
    const companion = companionName(c);
    const keyParts = [lang, style, comm];
    let spark = false;
    let line = "";
    for (let i = 0; i < 180 && line === ""; i++) {
      const prefix = draw(parts.communicationPrefixes[comm]);
      const opener = draw(parts.openers).replace(/Tavizo/g, companion);
      const action = draw(parts.styleActions[style]).replace(/Tavizo/g, companion);
      const sparkFlag = chance(random, 0.56);
      const candidate = joinParts([`${prefix} ${opener}, ${userName(c)}. ${action}.`, hint]);
      if (Array.from(candidate).length > 154) continue;
      const key = lineKey(keyParts, candidate);
      if (memories.click.has(key)) continue;
      memories.click.add(key);
      line = candidate;
      spark = sparkFlag;
    }
    if (line === "") {
      line = text(FUN_MODE, c.language, { user: userName(c), companion });
      memories.click.add(lineKey(keyParts, line));
      spark = true;
    }
    bubble.show(line, 6400);
    if (spark) hooks.sparks?.("soft");
    playSound(ctx, "tap");
    const pool: AvatarEmotion[] =
      style === "work"
        ? ["focused", "calm", "happy", "curious", "proud"]
        : style === "heart"
          ? ["happy", "playful", "calm", "curious", "excited"]
          : ["happy", "curious", "playful", "excited", "calm", "proud"];
    faces.showSpeakingFace(line, draw(pool), c.speech_rate);
  };

  const movedLine = (distance: number) => {
    const s = store.get();
    if (s.onboarding) return;
    const c = s.config;
    const lang = langOf(c);
    if (s.miniGameOpen) {
      bubble.show(text(GAME_MODE, c.language, { companion: storedName(c) }), 3200);
      return;
    }
    const d = Math.round(distance);
    const phrase = distancePhrase(d, c.language);
    const activity = activityOf(s.profile);
    const parts = movedLineParts[lang];
    const hint = activity === "feeding" || activity === "resting" || activity === "forced_sleep" ? parts.activeHints[activity] : "";
    let lively = false;
    let line = "";
    for (let i = 0; i < 220 && line === ""; i++) {
      const opener = draw(parts.openers);
      const motion = draw(parts.motions);
      const closer = draw(parts.closers);
      const livelyFlag = chance(random, 0.62);
      const withPhrase = chance(random, 0.7);
      const candidate = joinParts([opener, motion, closer, withPhrase ? phrase : null, hint]);
      if (Array.from(candidate).length > 184) continue;
      const key = lineKey(["drag", lang, activity], candidate);
      if (memories.moved.has(key)) continue;
      memories.moved.add(key);
      line = candidate;
      lively = livelyFlag;
    }
    if (line === "") {
      line = text(MOVED_WITH_YOU, c.language, { companion: companionName(c), user: userName(c) });
      memories.moved.add(lineKey(["drag", lang, activity], line));
      lively = true;
    }
    const pool: AvatarEmotion[] =
      activity === "feeding"
        ? ["happy", "playful", "proud", "calm"]
        : activity === "resting" || activity === "forced_sleep"
          ? ["sleepy", "calm", "curious"]
          : ["playful", "curious", "happy", "proud", "excited", "calm"];
    const emotion = draw(pool);
    bubble.show(line, 5000);
    if (lively) hooks.sparks?.("lively");
    playSound(ctx, "tap", 0.9);
    faces.showSpeakingFace(line, emotion, c.speech_rate);
  };

  const names = (s: ShellState) => [s.config.language, s.config.kesto_name, s.config.user_name];
  const common = (s: ShellState) => [s.onboarding, s.miniGameOpen, s.panelOpen, s.chatPending, s.listening, s.bubbleText !== null, activityOf(s.profile)];

  const loops = (): LoopSpec<ShellState>[] => [
    {
      name: "nap",
      inputs: (s) => [...common(s), s.alwaysOnMic, ...names(s)],
      period: (s) => (s.onboarding ? null : NAP_MS),
      run: napTick,
    },
    {
      name: "chatter",
      inputs: (s) => [...common(s), ...names(s), s.config.speech_rate],
      period: (s) => (s.onboarding ? null : CHATTER_MS),
      run: chatterTick,
    },
    {
      name: "long-online",
      inputs: (s) => [s.onboarding, s.online, s.chatPending, s.listening, s.performance, activityOf(s.profile), ...names(s)],
      period: (s) => (s.onboarding ? null : LONG_ONLINE_MS),
      run: longOnlineTick,
    },
    {
      name: "idle-motion",
      inputs: (s) => [...common(s), s.alwaysOnMic, s.performance, s.idleMotion, s.profile?.level ?? null, s.profile?.created_at ?? null, ...names(s)],
      period: (s) => (s.onboarding ? null : IDLE_MOTION_MS),
      run: motionTick,
    },
  ];

  return {
    onInteraction(now) {
      const wasNapping = napUntil > now;
      napUntil = 0;
      if (wasNapping) {
        const c = cfg();
        faces.set("happy");
        bubble.show(text(NAP_INTERRUPTED, c.language, { companion: storedName(c) }), 3000);
      }
      stage.stopIdleMotion();
    },
    clickLine,
    movedLine,
    napping: () => napUntil > clock.now(),
    loops,
    stop: unsubscribe,
  };
}
