// The back end the page carries for itself outside the desktop shell. Every
// operation loads the state from Web Storage, applies the companion's rules
// in their simplified browser form and saves before it returns, so
// operations never interleave.
import { isoAt, parseInstant, systemClock, type Clock } from "../core/clock";
import { clampVolume } from "../core/num";
import { systemRandom, type Random } from "../core/random";
import type {
  AppConfig,
  BootstrapPayload,
  ChatMessage,
  CommandArgs,
  EngineCommands,
  PreferenceArgs,
  PreferenceKey,
  VoxaProfile,
} from "../records";
import { preferenceValuesOf, type ChatAttachmentInput } from "../records";
import { CommandError } from "../host/host";
import { FILE_LIMIT, IMAGE_LIMIT, MAX_ATTACHMENTS, TOTAL_LIMIT, VIDEO_LIMIT } from "../state/attachments";
import { MAX_MESSAGE_CHARS } from "../state/chatLines";
import { decodeFallbackBackup, encodeFallbackBackup, BACKUP_FORMAT } from "./codec";
import {
  acceptedPlayLines,
  CALM_ROW,
  CELEBRATION_SPAN_DAYS,
  CELEBRATION_SPAN_FIRST,
  CELEBRATION_TEXTS,
  EXHAUSTED_LINE,
  FEED_LINES,
  FEED_OFFSET,
  FIRST_COMMUNICATION,
  FIRST_CONTEXT,
  FIRST_MESSAGE,
  FIRST_PERSONALITY,
  FIRST_VOICE,
  HABIT_ROWS,
  HOUR17_ROW,
  HOUR18_ROW,
  HOUR_ROWS,
  HUNGRY_ROW,
  LOW_ENERGY_ROW,
  LOW_FOOD_LINE,
  REFUSED_PLAY,
  REFUSED_PLAY_OFFSET,
  REST_LINES,
  REST_OFFSET,
  SNACK_ROW,
  STORY_PROMPT_ROW,
  VOICE_LABEL_OTHER,
  VOICE_LABELS,
  WELLNESS_TEXTS,
  ATTACHMENT_ACK,
  type ProactiveRow,
} from "./lines";
import {
  attachmentNote,
  engineCompanion,
  engineUser,
  isStoryPrompt,
  keywordReply,
  newestAssistant,
  replyEmotion,
  say,
  storyAnswer,
  storyDecline,
  storyLine,
  topHabits,
  topicsOf,
} from "./replies";
import {
  addBond,
  addXp,
  applyEarlyBond,
  defaultFallbackState,
  derivedMood,
  IMPORT_KEEP,
  MESSAGE_KEEP,
  mergeProfile,
  normalizeBond,
  normalizeConfig,
  normalizeHabits,
  normalizeLevel,
  normAbout,
  normCommunication,
  normCompanionName,
  normDevice,
  normLanguage,
  normPersonality,
  normRate,
  normVoice,
  tickProfile,
  type FallbackState,
} from "./state";
import { loadFallbackState, saveFallbackState, type KeyValueStorage } from "./storage";

interface EngineDeps {
  storage: KeyValueStorage;
  clock?: Clock;
  random?: Random;
}

const MINUTE = 60_000;

/** Chooses a line that the last 8 assistant messages did not say, when one is left. */
export function pickFreshLine(lines: readonly string[], seed: number, messages: readonly ChatMessage[]): string {
  if (lines.length === 0) return "";
  const recent = new Set(
    messages
      .filter((m) => m.role === "assistant")
      .slice(-8)
      .map((m) => String(m.content).trim().toLowerCase()),
  );
  let candidates = lines.map((_, i) => i).filter((i) => !recent.has(lines[i]!.trim().toLowerCase()));
  if (candidates.length === 0) candidates = lines.map((_, i) => i);
  return lines[candidates[Math.abs(seed) % candidates.length]!]!;
}

/** Message ids grow strictly even when the clock stands still or steps back. */
function nextId(state: FallbackState, now: number): number {
  let last = 0;
  for (const m of state.recent_messages) if (typeof m.id === "number" && Number.isFinite(m.id) && m.id > last) last = m.id;
  return Math.max(now, last + 1);
}

function message(state: FallbackState, role: ChatMessage["role"], content: string, emotion: string, now: number): ChatMessage {
  return { id: nextId(state, now), role, content, emotion, created_at: isoAt(now) };
}

function append(state: FallbackState, ...added: ChatMessage[]): void {
  const list = [...state.recent_messages, ...added];
  state.recent_messages = list.length > MESSAGE_KEEP ? list.slice(list.length - MESSAGE_KEEP) : list;
}

function payloadOf(state: FallbackState): BootstrapPayload {
  return {
    settings: state.settings,
    config: state.config,
    profile: state.profile,
    recent_messages: state.recent_messages,
    onboarding_needed: state.onboarding_needed,
  };
}

function applyLanguageOverride(state: FallbackState, override: string | null | undefined): void {
  if (override !== null && override !== undefined) state.config.language = override === "en" ? "en" : "id";
}

// The engine's cleaning of the preferences that have a rule, as the back end
// cleans them; any other preference (the flags) is stored as sent.
const PREFERENCE_RULES: Partial<Record<PreferenceKey, (value: unknown) => unknown>> = {
  language: normLanguage,
  user_name: (value) => {
    const name = typeof value === "string" ? value.trim() : "";
    return name === "" ? null : name;
  },
  user_about: normAbout,
  kesto_name: normCompanionName,
  voice_profile: normVoice,
  personality_style: normPersonality,
  communication_style: normCommunication,
  mic_input_device_id: normDevice,
  speaker_output_device_id: normDevice,
  output_volume: clampVolume,
  speech_rate: normRate,
};

function applyPreferences(config: AppConfig, args: PreferenceArgs): AppConfig {
  const next: Record<string, unknown> = { ...config };
  for (const [key, value] of Object.entries(preferenceValuesOf(args)) as [PreferenceKey, unknown][]) {
    const rule = PREFERENCE_RULES[key];
    next[key] = rule ? rule(value) : value;
  }
  return next as unknown as AppConfig;
}

const ATTACHMENT_LIMITS: Readonly<Record<string, number>> = { image: IMAGE_LIMIT, file: FILE_LIMIT, video: VIDEO_LIMIT };

/** The back end's refusals of a chat message, with its texts and kinds, in its order; null when it is taken. */
export function chatRefusal(text: string, attachments: readonly ChatAttachmentInput[]): CommandError | null {
  if (attachments.length > MAX_ATTACHMENTS) return new CommandError(`too many attachments, maximum is ${MAX_ATTACHMENTS}`, "attachment");
  let total = 0;
  for (const a of attachments) {
    const kind = typeof a.kind === "string" ? a.kind.trim().toLowerCase() : "";
    const limit = ATTACHMENT_LIMITS[kind];
    if (limit === undefined) return new CommandError("invalid attachment kind", "attachment");
    if (a.size_bytes === 0) return new CommandError("attachment size cannot be zero", "attachment");
    if (a.size_bytes > limit) return new CommandError(`attachment '${a.name}' exceeds size limit for ${kind}`, "attachment");
    total += a.size_bytes;
    if (total > TOTAL_LIMIT) return new CommandError("total attachment size exceeds limit", "attachment");
  }
  const trimmed = text.trim();
  if (trimmed === "" && attachments.length === 0) return new CommandError("message cannot be empty", "invalid");
  if (Array.from(trimmed).length > MAX_MESSAGE_CHARS) return new CommandError(`message is too long: at most ${MAX_MESSAGE_CHARS} characters`, "too_long");
  return null;
}

function firstMessage(config: AppConfig): string {
  const en = config.language === "en";
  const label = VOICE_LABELS[config.voice_profile] ?? VOICE_LABEL_OTHER;
  const about = typeof config.user_about === "string" ? config.user_about : "";
  return say(FIRST_MESSAGE, en, {
    name: engineUser(config, en),
    companion: config.kesto_name,
    voice: say(FIRST_VOICE, en, { label: en ? label[1] : label[0] }),
    personality: say(FIRST_PERSONALITY, en, { style: config.personality_style }),
    communication: say(FIRST_COMMUNICATION, en, { style: config.communication_style }),
    context: about.trim() !== "" ? say(FIRST_CONTEXT, en, { about }) : "",
  });
}

function fill2(n: number): string {
  return String(n).padStart(2, "0");
}

export function createBrowserModeEngine(deps: EngineDeps): EngineCommands {
  const clock = deps.clock ?? systemClock;
  const random = deps.random ?? systemRandom;
  const storage = deps.storage;

  const load = (now: number) => loadFallbackState(storage, now);
  const save = (state: FallbackState) => saveFallbackState(storage, state);

  function proactiveRow(state: FallbackState, now: number): { row: ProactiveRow; text: string; wellness?: boolean; milestone?: number } | null {
    const p = state.profile;
    const en = state.config.language === "en";
    const user = engineUser(state.config, en);
    const { hour, minute } = clock.localTime(now);
    const count = p.conversation_count || 0;
    const sessionStart = parseInstant(p.active_session_started_at) ?? parseInstant(p.last_seen_at) ?? now;
    const sessionMinutes = Math.max(0, Math.floor((now - sessionStart) / MINUTE));
    const lastWellness = parseInstant(p.last_wellness_nudge_at);
    const sinceWellness = lastWellness === null ? 76 : Math.floor((now - lastWellness) / MINUTE);

    let milestone: number | null = null;
    if (count > 0) {
      for (const n of [365, 100, 30, 7, 1]) {
        if (p.days_alive >= n && p.milestone_data.includes(`alive_${n}d`) && !p.milestone_data.includes(`celebrated_alive_${n}d`)) {
          milestone = n;
          break;
        }
      }
    }
    const plain = (row: ProactiveRow, values: Record<string, string | number> = {}) => ({ row, text: say(row.text, en, { user, ...values }) });

    if (p.hunger <= 12) return plain(HUNGRY_ROW);
    if (p.hunger <= 25 && hour % 4 === 0) return plain(SNACK_ROW);
    if (p.energy <= 12) return plain(LOW_ENERGY_ROW);
    if (p.energy <= 24 && hour % 3 === 0) return plain(CALM_ROW);
    if (sessionMinutes >= 120 && sinceWellness >= 75 && minute % 5 <= 1) {
      const emotion = random.next() < 0.5 ? "calm" : "focused";
      const variant = WELLNESS_TEXTS[Math.min(2, Math.floor(random.next() * 3))]!;
      const hours = Math.max(2, Math.floor(sessionMinutes / 60));
      const time = en ? `${fill2(hour)}:${fill2(minute)}` : `${fill2(hour)}.${fill2(minute)}`;
      return { row: { emotion, text: variant }, text: say(variant, en, { user, hours, time }), wellness: true };
    }
    if (milestone === null) {
      const top = topHabits(state.habit_scores).slice(0, 2);
      for (const h of HABIT_ROWS) if (top.includes(h.topic) && hour % h.mod === h.rem) return plain(h.row);
      if (hour === 17) return count >= 4 ? plain(HOUR17_ROW) : null;
      if (hour === 18) return count >= 6 ? plain(HOUR18_ROW) : null;
      if (hour === 11 && count >= 4) {
        const raw = typeof state.config.kesto_name === "string" && state.config.kesto_name !== "" ? state.config.kesto_name : "Tavizo";
        return plain(STORY_PROMPT_ROW, { companion: raw });
      }
      const row = HOUR_ROWS[hour];
      return row ? plain(row) : null;
    }
    const variant = Math.abs((Math.floor(now / 1000) + count) % 3);
    const span = milestone === 1 ? say(CELEBRATION_SPAN_FIRST, en) : say(CELEBRATION_SPAN_DAYS, en, { n: milestone });
    const text = say(CELEBRATION_TEXTS[variant]!, en, {
      user,
      span,
      companion: engineCompanion(state.config),
      bond: Math.min(100, p.bond_level),
      chats: count,
    });
    return { row: { emotion: "proud", text: CELEBRATION_TEXTS[variant]! }, text, milestone };
  }

  const engine: EngineCommands = {
    bootstrap_voxa() {
      const now = clock.now();
      const state = load(now);
      tickProfile(state.profile, now);
      save(state);
      return payloadOf(state);
    },

    complete_onboarding(args) {
      const now = clock.now();
      const state = load(now);
      state.config = { ...applyPreferences(state.config, args), language: args.language === "en" ? "en" : "id", onboarding_completed: true };
      state.onboarding_needed = false;
      append(state, message(state, "assistant", firstMessage(state.config), "excited", now));
      save(state);
      return payloadOf(state);
    },

    update_preferences(args) {
      const now = clock.now();
      const state = load(now);
      state.config = applyPreferences(state.config, args);
      state.settings = { ...state.settings, updated_at: isoAt(now) };
      save(state);
      return state.config;
    },

    perform_pet_action(args) {
      const now = clock.now();
      const state = load(now);
      applyLanguageOverride(state, args.languageOverride);
      const p = state.profile;
      tickProfile(p, now);
      const en = state.config.language === "en";
      const lang = en ? "en" : "id";
      const windowStart = parseInstant(state.play_window_started_at);
      if (windowStart === null || now - windowStart >= 3_600_000 || windowStart > now) {
        state.play_window_started_at = isoAt(now);
        state.play_window_count = 0;
      }
      const action = args.action === "feed" || args.action === "rest" ? args.action : "play";
      let emotion: string;
      let lines: readonly string[];
      let offset = 0;
      let refused = false;
      let minutes = 0;
      if (action === "feed") {
        const before = p.hunger;
        p.hunger = Math.min(100, p.hunger + 42);
        p.energy = Math.min(100, p.energy + 20);
        if (before <= 70) addBond(p, 1);
        addXp(p, 3);
        emotion = "proud";
        lines = FEED_LINES[lang];
        offset = FEED_OFFSET;
      } else if (action === "rest") {
        const before = p.energy;
        p.energy = Math.min(100, p.energy + 52);
        p.hunger = Math.max(0, p.hunger - 6);
        if (before <= 75) addBond(p, 1);
        addXp(p, 3);
        emotion = "calm";
        lines = REST_LINES[lang];
        offset = REST_OFFSET;
      } else if (state.play_window_count >= 2) {
        refused = true;
        const start = parseInstant(state.play_window_started_at) ?? now;
        minutes = Math.max(1, Math.ceil((start + 3_600_000 - now) / MINUTE));
        if (p.energy <= 25) emotion = random.next() < 0.5 ? "sleepy" : "calm";
        else if (p.hunger <= 20) emotion = random.next() < 0.5 ? "worried" : "calm";
        else emotion = ["calm", "playful", "curious", "happy"][Math.abs(now + (p.conversation_count || 0)) % 4]!;
        const table = REFUSED_PLAY[lang];
        lines = [...table.always, ...(p.energy <= 25 ? table.lowEnergy : []), ...(p.hunger <= 20 ? table.hungry : [])];
        offset = REFUSED_PLAY_OFFSET;
      } else {
        state.play_window_count += 1;
        p.energy = Math.max(0, p.energy - 7);
        p.hunger = Math.max(0, p.hunger - 7);
        addBond(p, 1);
        addXp(p, 1);
        emotion = "playful";
        lines = acceptedPlayLines(lang);
      }
      if (!refused) p.mood = derivedMood(p);
      p.last_seen_at = isoAt(now);
      p.last_level_decay_at = p.last_seen_at;
      const seed = now + 31 * (p.conversation_count || 0) + 17 * (p.days_alive || 0) + 13 * normalizeBond(p.bond_level);
      if (action === "play" && !refused) emotion = ["playful", "excited", "happy", "curious", "proud"][Math.abs(seed) % 5]!;
      const user = engineUser(state.config, en);
      const wait = refused ? REFUSED_PLAY[lang].wait.replace("{minutes}", String(minutes)) : "";
      const chosen = pickFreshLine(lines, seed + offset, state.recent_messages);
      const content = say([chosen, chosen], en, { user, wait, bond: normalizeBond(p.bond_level) });
      const event = message(state, "assistant", content, emotion, now);
      append(state, event);
      save(state);
      return { action, event, profile: p, refused };
    },

    generate_proactive_event(args) {
      const now = clock.now();
      const state = load(now);
      applyLanguageOverride(state, args.languageOverride);
      const p = state.profile;
      tickProfile(p, now);
      if (!state.config.onboarding_completed) {
        save(state);
        return { event: null, profile: p };
      }
      const lastNudge = parseInstant(p.last_nudge_at);
      if (lastNudge !== null && Math.floor((now - lastNudge) / MINUTE) < 2) {
        save(state);
        return { event: null, profile: p };
      }
      const found = proactiveRow(state, now);
      if (!found) {
        save(state);
        return { event: null, profile: p };
      }
      const event = message(state, "assistant", found.text, found.row.emotion, now);
      p.mood = found.row.emotion;
      p.last_nudge_at = isoAt(now);
      if (found.wellness) p.last_wellness_nudge_at = isoAt(now);
      if (found.milestone !== undefined) {
        const flag = `celebrated_alive_${found.milestone}d`;
        if (!p.milestone_data.includes(flag)) p.milestone_data.push(flag);
      }
      append(state, event);
      save(state);
      return { event, profile: p };
    },

    send_chat_message(args) {
      const now = clock.now();
      const state = load(now);
      applyLanguageOverride(state, args.languageOverride);
      const en = state.config.language === "en";
      const attachments = Array.isArray(args.attachments) ? args.attachments : [];
      const text = typeof args.message === "string" ? args.message : "";
      const refused = chatRefusal(text, attachments);
      if (refused) throw refused;
      const note = attachmentNote(attachments, en);
      const content = text.trim() === "" ? note : note !== "" ? `${text}\n${note}` : text;
      const userMessage = message(state, "user", content, "idle", now);
      for (const topic of topicsOf(text)) state.habit_scores[topic] = Math.min(9999, (state.habit_scores[topic] ?? 0) + 1);
      const p = state.profile;
      const user = engineUser(state.config, en);

      const gate = (line: string, emotion: string) => {
        const reply = { ...message(state, "assistant", line, emotion, now), id: userMessage.id + 1 };
        append(state, userMessage, reply);
        p.mood = emotion;
        p.last_seen_at = isoAt(now);
        save(state);
        return { reply, profile: p, remembered: false };
      };
      if (p.energy <= 6) return gate(say(EXHAUSTED_LINE, en, { user }), "sleepy");
      if (p.hunger <= 3) {
        const food = Math.min(100, Math.max(0, Math.round(p.hunger)));
        return gate(say(LOW_FOOD_LINE, en, { user, food, companion: engineCompanion(state.config) }), "worried");
      }

      let replyText: string;
      let storyEmotion: string | null = null;
      const prompt = newestAssistant(state.recent_messages);
      const answer = prompt && isStoryPrompt(String(prompt.content)) ? storyAnswer(text) : null;
      if (answer === "accept") {
        const story = storyLine({ config: state.config, profile: p, nowMs: now, en });
        replyText = story.text;
        storyEmotion = story.emotion;
      } else if (answer === "refuse") {
        replyText = storyDecline(state.config, en);
        storyEmotion = "calm";
      } else {
        replyText = keywordReply({ message: text, config: state.config, profile: p, habits: state.habit_scores, en });
      }
      if (attachments.length > 0) replyText = say(ATTACHMENT_ACK, en, { count: attachments.length, reply: replyText });
      const emotion = replyEmotion({ message: text, reply: replyText, storyEmotion, attachments: attachments.length });
      const reply = { ...message(state, "assistant", replyText, emotion, now), id: userMessage.id + 1 };
      append(state, userMessage, reply);
      p.conversation_count = (p.conversation_count || 0) + 1;

      const low = p.hunger <= 25 || p.energy <= 24;
      const positive = emotion === "happy" || emotion === "playful" || emotion === "proud" || emotion === "focused";
      let bond = 1;
      if (low) bond = Math.max(0, bond - 1);
      if (positive) bond += 1;
      if (p.conversation_count % 20 === 0) bond += 1;
      if (emotion === "angry") bond -= 2;
      if (emotion === "sad" || emotion === "worried") bond -= 1;
      addBond(p, Math.min(4, Math.max(-4, bond)));
      addXp(p, (low ? 1 : 2) + (positive ? 1 : 0));

      p.last_seen_at = isoAt(now);
      p.hunger = Math.max(0, p.hunger - 1);
      p.energy = Math.max(0, p.energy - 1);
      p.last_level_decay_at = p.last_seen_at;
      p.mood = emotion;
      save(state);
      return { reply, profile: p, remembered: false };
    },

    apply_challenge_outcome(args) {
      const now = clock.now();
      const state = load(now);
      const p = state.profile;
      tickProfile(p, now);
      if (args.success) {
        if (args.energyGain > 0) p.energy = Math.min(100, p.energy + args.energyGain);
        if (args.xpGain > 0) addXp(p, args.xpGain);
        if (args.bondGain > 0) addBond(p, args.bondGain);
        p.mood = p.energy >= 70 ? "excited" : "happy";
      } else {
        p.energy = Math.max(0, p.energy - 1);
        p.mood = "sad";
      }
      const iso = isoAt(now);
      p.last_seen_at = p.last_hunger_at = p.last_energy_at = p.last_level_decay_at = iso;
      normalizeLevel(p);
      save(state);
      return p;
    },

    apply_companion_reaction_penalty(args) {
      const now = clock.now();
      const state = load(now);
      const p = state.profile;
      tickProfile(p, now);
      if (args.bondDelta !== 0) addBond(p, args.bondDelta);
      if (typeof args.moodOverride === "string") p.mood = args.moodOverride;
      p.last_seen_at = p.last_level_decay_at = isoAt(now);
      normalizeLevel(p);
      save(state);
      return p;
    },

    merge_cloud_profile_progress(args) {
      const now = clock.now();
      const state = load(now);
      const p = state.profile;
      tickProfile(p, now);
      const num = (v: unknown, lo: number, hi: number): number | undefined =>
        typeof v === "number" && Number.isFinite(v) ? Math.min(hi, Math.max(lo, Math.round(v))) : undefined;
      const level = num(args.level, 1, Number.MAX_SAFE_INTEGER);
      if (level !== undefined) p.level = level;
      const xp = num(args.levelXp, 0, Number.MAX_SAFE_INTEGER);
      if (xp !== undefined) p.level_xp = xp;
      const bond = num(args.bondLevel, 0, 100);
      if (bond !== undefined) p.bond_level = bond;
      const count = num(args.conversationCount, 0, Number.MAX_SAFE_INTEGER);
      if (count !== undefined) p.conversation_count = count;
      const days = num(args.activeDays, 1, Number.MAX_SAFE_INTEGER);
      if (days !== undefined) p.active_days = days;
      const hunger = num(args.hunger, 0, 100);
      if (hunger !== undefined) p.hunger = hunger;
      const energy = num(args.energy, 0, 100);
      if (energy !== undefined) p.energy = energy;
      if (typeof args.mood === "string" && args.mood.trim() !== "") p.mood = args.mood.trim();
      const iso = isoAt(now);
      p.last_seen_at = p.last_hunger_at = p.last_energy_at = p.last_level_decay_at = iso;
      normalizeLevel(p);
      save(state);
      return p;
    },

    capture_window_state(args: CommandArgs["capture_window_state"]) {
      const now = clock.now();
      const state = load(now);
      state.settings = { ...state.settings, always_on_top: args.alwaysOnTop, scale: args.scale, opacity: args.opacity, updated_at: isoAt(now) };
      save(state);
      return null;
    },

    update_always_on_top(args) {
      const now = clock.now();
      const state = load(now);
      state.settings = { ...state.settings, always_on_top: args.alwaysOnTop, updated_at: isoAt(now) };
      save(state);
      return null;
    },

    export_local_backup() {
      const now = clock.now();
      const state = load(now);
      tickProfile(state.profile, now);
      save(state);
      return encodeFallbackBackup({
        format: BACKUP_FORMAT,
        created_at: isoAt(now),
        settings: state.settings,
        config: state.config,
        profile: state.profile,
        messages: state.recent_messages,
        habit_scores: state.habit_scores,
      });
    },

    import_local_backup(args) {
      const blob = decodeFallbackBackup(String(args.rawBackup ?? ""));
      const now = clock.now();
      const d = defaultFallbackState(now);
      const obj = (v: unknown) => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
      const b = { settings: obj(blob.settings), config: obj(blob.config), profile: obj(blob.profile) };
      const state: FallbackState = { ...d };
      state.config = normalizeConfig({ ...d.config, ...b.config } as AppConfig);
      const width = typeof b.settings.width === "number" && Number.isFinite(b.settings.width) ? b.settings.width : d.settings.width;
      const height = typeof b.settings.height === "number" && Number.isFinite(b.settings.height) ? b.settings.height : d.settings.height;
      state.settings = { ...d.settings, ...(b.settings as object), width: Math.max(200, width), height: Math.max(206, height), updated_at: isoAt(now) };
      state.profile = mergeProfile(d.profile, b.profile) as VoxaProfile;
      applyEarlyBond(state.profile);
      // Only well-formed messages come in: each one is drawn as text later.
      const messages = Array.isArray(blob.messages) ? blob.messages.filter(isMessage) : [];
      state.recent_messages = messages.slice(-IMPORT_KEEP);
      state.habit_scores = normalizeHabits(blob.habit_scores);
      state.onboarding_needed = !state.config.onboarding_completed;
      state.play_window_started_at = isoAt(now);
      state.play_window_count = 0;
      normalizeLevel(state.profile);
      tickProfile(state.profile, now);
      save(state);
      return payloadOf(state);
    },

    reset_local_account() {
      const now = clock.now();
      const state = defaultFallbackState(now);
      save(state);
      return { ...payloadOf(state), onboarding_needed: true };
    },
  };
  return engine;
}

function isMessage(v: unknown): v is ChatMessage {
  if (!v || typeof v !== "object") return false;
  const m = v as Record<string, unknown>;
  return (m.role === "user" || m.role === "assistant") && typeof m.content === "string" && typeof m.id === "number" && Number.isFinite(m.id);
}
