// Chat with the companion: the composer, its staged attachments, and
// submitChatMessage: every message the user addresses to the companion
// (panel composer, quick-chat field, voice transcript) passes here. In a fixed
// order it is taken by a pending challenge, answered by a busy companion,
// refused while the model is switched off or offline, or sent to the back end
// with its 25 s limit; the reply, a performance or a failure line follows.
import { limitedText, type FeatureFlags } from "../cloud/experience";
import { estimateTokens } from "../cloud/sync";
import { parseInstant, type Clock } from "../core/clock";
import type { Random } from "../core/random";
import { errorText } from "../host/host";
import type { Bridge } from "../host/bridge";
import { companionName, fill, lineLanguage, userName } from "../lines/language";
import { OFFLINE_TEXT, text, type TextPair } from "../lines/shellTexts";
import type { PerformanceKind } from "../presentation/performanceKinds";
import type { ChatAttachmentInput } from "../records";
import { attachmentErrorText, attachmentSummaryLine, type AttachmentReaders, type FileLike } from "./attachments";
import { createAttachmentStaging } from "./attachmentsStaging";
import type { Bubble } from "./bubble";
import {
  BUSY_CHAT_LINES,
  BUSY_FALLBACK,
  BUSY_STATE,
  GRUMPY_STATE,
  CONNECTION_FAILURE,
  MAX_MESSAGE_CHARS,
  MESSAGE_TOO_LONG,
  OFFLINE_CHAT_LINE,
  PERMISSION_FAILURE,
  type BusyActivity,
  type BusyTone,
} from "./chatLines";
import { busyStep, chatIntent, classifyChatFailure, formatBusyEta, idleTracker, type BusyTracker } from "./chatRules";
import { normalizeAvatarEmotion, type AvatarEmotion } from "./emotion";
import type { Faces } from "./faces";
import { appendMessages, localMessage, listed } from "./messages";
import { activityOf, type ListedMessage, type ShellState } from "./shellState";
import type { Store } from "./store";
import { ACTIVITY_STATES } from "../core/backendValues";

/** What chat asks of the areas below it: shows, voice, challenges, the cloud. */
export interface ChatHooks {
  stopPerformance(): void;
  startPerformance(kind: PerformanceKind): void;
  /** The start line of a performance, seeded by the time. */
  performanceLine(kind: PerformanceKind, seed: number): string;
  /** Says a line (voice output); the face it ends on. */
  speakLine(line: string, emotion: AvatarEmotion): void;
  /** Whether an in-chat challenge waits for its answer. */
  challengePending(): boolean;
  /** The challenge flow takes the message: it appends it with its reply and clears the composer. */
  answerChallenge(text: string, user: ListedMessage): void | Promise<void>;
  featureFlags(): FeatureFlags | null;
  refreshFeatureFlags(): void;
  trackEvent(name: string, props: Record<string, unknown>): void;
  trackAiUsage(usage: { openai_input_tokens: number; openai_output_tokens: number }): Promise<unknown>;
}

interface ChatDeps {
  store: Store<ShellState>;
  bridge: Bridge;
  clock: Clock;
  random: Random;
  faces: Faces;
  bubble: Bubble;
  markInteraction(): void;
  playSound(name: "send" | "receive" | "error"): void;
  hooks: ChatHooks;
  /** How attachment files are read. */
  readers: AttachmentReaders<FileLike>;
  mounted(): boolean;
  log: Pick<Console, "error" | "warn">;
}

interface SubmitOptions {
  showReplyBubble?: boolean;
}

const BUSY_USED_CAP = 1200;

const BUSY: ReadonlySet<string> = new Set(ACTIVITY_STATES.filter((a) => a !== "idle"));

export function createChat(deps: ChatDeps) {
  const { store, bridge, clock, random, faces, bubble, log, hooks } = deps;
  let tracker: BusyTracker = idleTracker();
  const used = new Set<string>();
  const usedOrder: string[] = [];

  // The tracker starts over whenever the companion is seen idle.
  const resetWhenIdle = (s: ShellState) => {
    if (activityOf(s.profile) === "idle" && tracker.activity !== "idle") tracker = idleTracker();
  };
  resetWhenIdle(store.get());
  const unsubscribe = store.subscribe((s) => resetWhenIdle(s));

  const remember = (key: string) => {
    used.add(key);
    usedOrder.push(key);
    while (usedOrder.length > BUSY_USED_CAP) used.delete(usedOrder.shift() as string);
  };

  const pair = (p: TextPair) => text(p, store.get().config.language);

  const busyLine = (activity: BusyActivity, tone: BusyTone, eta: string): string => {
    const config = store.get().config;
    const language = lineLanguage(config.language);
    const name = userName(config);
    const lines = BUSY_CHAT_LINES[language][activity][tone];
    for (let i = 0; i < 120; i++) {
      const template = lines[Math.min(lines.length - 1, Math.floor(random.next() * lines.length))] as string;
      const line = fill(template, { name, eta }).replace(/\s+/g, " ").trim();
      if (line === "") continue;
      const key = `busy-chat:${language}:${activity}:${tone}:${line.toLowerCase()}`;
      if (used.has(key)) continue;
      remember(key);
      return line;
    }
    const state = text(tone === "grumpy" ? GRUMPY_STATE : BUSY_STATE, language);
    remember(`${clock.now().toString(36)}:${Math.floor(random.next() * 99_999)}`);
    return text(BUSY_FALLBACK, language, { user: name, state, eta });
  };

  const appendLocal = (added: ListedMessage[], cut: boolean) =>
    store.set((s) => ({ messages: appendMessages(s.messages, added, cut) }));

  async function busyReply(activity: BusyActivity, trimmed: string, user: ListedMessage, showReplyBubble: boolean) {
    deps.markInteraction();
    hooks.stopPerformance();
    const now = clock.now();
    const s = store.get();
    const end = parseInstant(s.profile?.activity_until);
    const outcome = busyStep(tracker, activity, trimmed, now, end, random);
    tracker = outcome.tracker;
    const eta = formatBusyEta(outcome.waitSec, s.config.language);
    if (outcome.penalty !== null) {
      try {
        const profile = await bridge.applyCompanionReactionPenalty({ bond_delta: outcome.penalty, mood_override: "angry" });
        if (deps.mounted()) store.set({ profile });
      } catch (error) {
        log.error("Failed to apply grumpy bond penalty", error);
      }
    }
    if (!deps.mounted()) return;
    const line = busyLine(activity, outcome.tone, eta);
    const reply = localMessage("assistant", line, outcome.face, clock.now() + 1);
    appendLocal([user, reply], true);
    store.set({ composerText: "", attachments: [] });
    if (showReplyBubble) bubble.show(line, outcome.tone === "grumpy" ? 6400 : 5400);
    faces.set(outcome.face);
    deps.playSound("receive");
    hooks.speakLine(line, outcome.face);
    hooks.trackEvent("busy_interruption_reply", {
      activity_state: activity,
      tone: outcome.tone,
      soothe_power: outcome.power,
      repeated_count: tracker.count,
      grumpy_lock_sec: outcome.grumpySec,
    });
  }

  function refuse(line: string, bubbleText: string, bubbleMs: number) {
    appendLocal([localMessage("assistant", line, "confused", clock.now() + 1)], false);
    bubble.show(bubbleText, bubbleMs);
    faces.set("confused");
    deps.playSound("error");
  }

  // The composer keeps a text the back end would refuse and says why.
  function keepTooLong(text: string, showReplyBubble: boolean) {
    const notice = pair(MESSAGE_TOO_LONG);
    store.set({ composerText: text, composerNotice: notice });
    if (showReplyBubble) bubble.show(notice, 5200);
    faces.set("confused");
    deps.playSound("error");
  }

  async function send(trimmed: string, attachments: ChatAttachmentInput[], user: ListedMessage, showReplyBubble: boolean) {
    deps.markInteraction();
    hooks.stopPerformance();
    const before = store.get();
    const previous = [...before.messages].reverse().find((m) => m.role === "assistant")?.content ?? null;
    const language = before.config.language;
    store.set((s) => ({ messages: appendMessages(s.messages, [user], false), composerText: "", composerNotice: null, chatPending: true }));
    faces.set("thinking");
    deps.playSound("send");
    hooks.trackEvent("chat_send", { has_attachments: attachments.length > 0, attachment_count: attachments.length, language });
    try {
      const result = await bridge.sendChatMessage({ message: trimmed, attachments, language_override: language });
      if (!deps.mounted()) return;
      const intent = chatIntent(trimmed, previous);
      const emotion = normalizeAvatarEmotion(result.reply?.emotion);
      const replyText = typeof result.reply?.content === "string" ? result.reply.content : "";
      const shown =
        intent.kind && intent.own ? hooks.performanceLine(intent.kind, clock.now()) : replyText;
      const reply = { ...listed(result.reply, true), content: shown, emotion };
      store.set((s) => ({ messages: appendMessages(s.messages, [reply], false), profile: result.profile ?? s.profile }));
      faces.set(intent.kind ? "excited" : emotion);
      deps.playSound("receive");
      if (intent.kind) {
        bubble.show(shown, 4600);
        hooks.startPerformance(intent.kind);
      } else {
        if (showReplyBubble) bubble.show(replyText, 5600);
        hooks.speakLine(replyText, emotion);
      }
      store.set({ attachments: [] });
      hooks.trackEvent("chat_reply_ok", { performance_intent: intent.kind, emotion });
      void hooks
        .trackAiUsage({ openai_input_tokens: estimateTokens(trimmed), openai_output_tokens: estimateTokens(replyText) })
        .catch(() => undefined)
        .finally(() => hooks.refreshFeatureFlags());
    } catch (error) {
      if (!deps.mounted()) return;
      const failure = errorText(error);
      log.error("Failed to send chat message", error);
      const cls = classifyChatFailure(failure);
      if (cls === "too_long") {
        // Nothing was stored: the message leaves the list and goes back to the composer.
        store.set((s) => ({ messages: s.messages.filter((m) => !(m.id === user.id && m.role === "user")) }));
        keepTooLong(trimmed, showReplyBubble);
        return;
      }
      const lang = store.get().config.language;
      const line =
        cls === "attachment" ? attachmentErrorText(failure, lang) : cls === "permission" ? pair(PERMISSION_FAILURE) : pair(CONNECTION_FAILURE);
      appendLocal([localMessage("assistant", line, "confused", clock.now() + 1)], false);
      if (showReplyBubble) bubble.show(line, 5200);
      faces.set("confused");
      deps.playSound("error");
      hooks.trackEvent("chat_reply_error", { reason: Array.from(failure).slice(0, 180).join("") });
    } finally {
      if (deps.mounted()) store.set({ chatPending: false });
    }
  }

  async function submitChatMessage(raw: string, attachments: ChatAttachmentInput[] = [], options: SubmitOptions = {}): Promise<void> {
    const trimmed = raw.trim();
    const s = store.get();
    if ((trimmed === "" && attachments.length === 0) || s.chatPending || s.onboarding) return;
    const showReplyBubble = options.showReplyBubble === true;
    if (Array.from(trimmed).length > MAX_MESSAGE_CHARS) return keepTooLong(raw, showReplyBubble);
    const summary = attachmentSummaryLine(attachments, s.config.language);
    const content = summary === "" ? trimmed : trimmed === "" ? summary : `${trimmed}\n${summary}`;
    const user = localMessage("user", content, "idle", clock.now());

    if (attachments.length === 0 && trimmed !== "" && hooks.challengePending()) {
      deps.markInteraction();
      hooks.stopPerformance();
      await hooks.answerChallenge(trimmed, user);
      store.set({ attachments: [] });
      return;
    }
    const activity = activityOf(s.profile);
    if (BUSY.has(activity)) return busyReply(activity as BusyActivity, trimmed, user, showReplyBubble);

    const flags = hooks.featureFlags();
    if (flags && flags.openai_enabled === false) {
      const line = limitedText(flags, s.config.language, companionName(s.config));
      refuse(line, line, 5400);
      hooks.trackEvent("chat_blocked_by_feature_flag", { openai_enabled: false });
      return;
    }
    if (!s.online) {
      const line = pair(OFFLINE_CHAT_LINE);
      const offline = text(OFFLINE_TEXT, s.config.language, { companion: companionName(s.config) });
      refuse(line, showReplyBubble ? line : offline, 5200);
      return;
    }
    return send(trimmed, attachments, { ...user, local: "copy" }, showReplyBubble);
  }

  const staging = createAttachmentStaging({ store, clock, random, bubble, readers: deps.readers, mounted: deps.mounted, log });

  return {
    submitChatMessage,
    /** The quick-chat field's send: no attachments; the reply also shows in the bubble when asked. */
    sendChat: (message: string, options: { bubble?: boolean } = {}) => submitChatMessage(message, [], { showReplyBubble: options.bubble === true }),
    setComposerText: (composerText: string) => store.set({ composerText, composerNotice: null }),
    /** Stages chosen or dropped files; removes one staged attachment. */
    ...staging,
    /** The busy tracker as it stands (tests and diagnostics). */
    tracker: () => tracker,
    stop: unsubscribe,
  };
}

export type Chat = ReturnType<typeof createChat>;
