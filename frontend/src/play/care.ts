// Feed, rest and play; the proactive poll; the line when eating or resting
// ends. The back end has no clock: these calls are what moves the companion.
import { companionName, lineLanguage, userName } from "../lines/language";
import { activityEndLines } from "../lines/companionLines";
import type { ChatMessage, PetAction } from "../records";
import { buildPlayLine, performanceLine } from "../presentation/performance";
import { normalizeAvatarEmotion, type AvatarEmotion } from "../state/emotion";
import { appendMessages, listed } from "../state/messages";
import { activityOf, type ShellState } from "../state/shellState";
import { chance, frontMessage, playSound, randInt, type PlayContext } from "./context";
import { detectPerformanceIntent } from "../state/chatRules";
import type { Stage } from "./stage";

export type { PetAction };

const CHEERFUL = new Set(["playful", "excited", "happy", "proud", "curious"]);
const RECENT_PLAY_LINES = 40;

/** Chance of the first chained show after a play. */
export function firstComboChance(tier: number, boost: number): number {
  return Math.min(0.9, Math.max(0.46, 0.46 + Math.min(0.2, 0.012 * tier) + Math.min(0.16, 0.08 * boost)));
}

/** Chance of the second chained show. */
export function secondComboChance(tier: number, boost: number): number {
  return Math.min(0.62, Math.max(0.12, 0.12 + Math.min(0.24, 0.01 * tier) + Math.min(0.16, 0.07 * boost)));
}

/** The line when an activity ends; never the same as the newest companion line. */
export function activityEndLine(
  activity: "feeding" | "resting",
  language: string,
  storedName: string | null | undefined,
  now: number,
  conversationCount: number,
  bond: number,
  newestAssistant: string | null,
): string {
  const name = typeof storedName === "string" && storedName !== "" ? storedName : "Tavizo";
  const lines = activityEndLines[lineLanguage(language)][activity].map((l) => l.split("{name}").join(name));
  const a = now + 19 * activity.length + 11 * lines.length + 13 * conversationCount + 7 * bond;
  let i = Math.abs(a) % lines.length;
  if (newestAssistant !== null && lines[i]!.trim() === newestAssistant.trim()) {
    const b = (a | 0) >> 5;
    i = (i + 1 + (Math.abs(b) % 5)) % lines.length;
  }
  return lines[i]!;
}

export interface CareHooks {
  /** A pet action drops a pending challenge and holds the next one back. */
  onPetActionStart(): void;
  markInteraction(): void;
  /** Cloud activity post (signed-in users only); not awaited. */
  postSocialActivity?(type: string, metadata: Record<string, unknown>): void;
}

export interface Care {
  onPetAction(action: PetAction): Promise<void>;
  pollProactive(): Promise<void>;
  stop(): void;
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function createCare(ctx: PlayContext, stage: Stage, hooks: CareHooks): Care {
  const { store, clock, random, bridge, faces, chip, bubble, log } = ctx;
  const recentPlayLines: string[] = [];
  let comboTimer: ReturnType<typeof clock.setTimeout> | null = null;
  const cancelCombo = () => {
    clock.clearTimeout(comboTimer);
    comboTimer = null;
  };
  stage.onStop(cancelCombo);
  const language = () => lineLanguage(store.get().config.language);

  const append = (event: ChatMessage) =>
    store.set((s) => ({ messages: appendMessages(s.messages, [listed(event, true)], true) }));

  const chain = (step: 1 | 2) => {
    const { tier, performance } = stage.look();
    const boost = num(performance.comboChanceBoost);
    if (step === 1) {
      if (!chance(random, firstComboChance(tier, boost))) return;
      comboTimer = clock.setTimeout(() => followUp(1), 8000 + randInt(random, 4000));
    } else {
      if (!chance(random, secondComboChance(tier, boost))) return;
      comboTimer = clock.setTimeout(() => followUp(2), 5800 + randInt(random, 2400));
    }
  };

  const followUp = (step: 1 | 2) => {
    comboTimer = null;
    if (!stage.performanceRunning()) return;
    const kind = stage.choosePlayPerformance();
    stage.startPerformance(kind);
    const seed = clock.now() + (step === 2 ? 131 : 0);
    const line = performanceLine(language(), "start", kind, store.get().config.kesto_name, seed, () => random.next());
    bubble.show(line, step === 1 ? 4200 : 4300);
    playSound(ctx, "mood_shift");
    if (step === 1) chain(2);
  };

  const startPlayShow = (bond: number): { content: string; emotion: AvatarEmotion } => {
    const kind = stage.choosePlayPerformance();
    stage.startPerformance(kind);
    const config = store.get().config;
    const built = buildPlayLine({
      language: language(),
      kind,
      companionName: config.kesto_name,
      userName: userName(config),
      bondLevel: bond,
      seed: clock.now() + randInt(random, 999_999),
      recentLines: recentPlayLines,
    });
    recentPlayLines.push(built.line);
    if (recentPlayLines.length > RECENT_PLAY_LINES) recentPlayLines.splice(0, recentPlayLines.length - RECENT_PLAY_LINES);
    cancelCombo();
    chain(1);
    return { content: built.line, emotion: built.emotion };
  };

  const onPetAction = async (action: PetAction) => {
    const s0 = store.get();
    if (s0.chatPending || s0.onboarding) return;
    hooks.onPetActionStart();
    hooks.markInteraction();
    if (action === "feed") chip.set("feeding", 5200);
    else if (action === "rest") chip.set("resting", 5200);
    else chip.clear();
    store.set({ petActionPending: true });
    try {
      const result = await bridge.performPetAction(action, language());
      if (!ctx.mounted()) return;
      const event = { ...result.event, emotion: normalizeAvatarEmotion(result.event?.emotion) };
      store.set({ profile: result.profile });
      let shown = { content: event.content, emotion: event.emotion as AvatarEmotion };
      faces.set(shown.emotion);
      // A refused play (busy, the hour's plays used up, too tired) keeps the
      // back end's own line and face: no show and no bond line for it.
      const show = action === "play" && result.refused !== true && CHEERFUL.has(event.emotion);
      if (show) shown = startPlayShow(num(result.profile?.bond_level));
      append({ ...event, content: shown.content, emotion: shown.emotion });
      bubble.show(shown.content, show ? 4600 : 3600);
      playSound(ctx, "receive");
      if (!show) void stage.speakLine(shown.content, shown.emotion);
      ctx.track("pet_action", { action, mood: shown.emotion });
      const p = result.profile;
      hooks.postSocialActivity?.(action, {
        mood: event.emotion,
        level: Math.max(1, Math.round(num(p?.level))),
        bond_points: Math.min(100, Math.max(0, Math.round(num(p?.bond_level)))),
        hunger: Math.min(100, Math.max(0, Math.round(num(p?.hunger)))),
        energy: Math.min(100, Math.max(0, Math.round(num(p?.energy)))),
      });
    } catch {
      if (!ctx.mounted()) return;
      chip.clear();
      ctx.track("pet_action_error", { action });
      log.error("Failed to perform companion action");
    } finally {
      if (ctx.mounted()) store.set({ petActionPending: false });
    }
  };

  const pollProactive = async () => {
    try {
      const result = await bridge.generateProactiveEvent(language());
      if (!ctx.mounted()) return;
      store.set({ profile: result.profile });
      if (!result.event) return;
      const event = { ...result.event, emotion: normalizeAvatarEmotion(result.event.emotion) };
      append(event);
      const kind = detectPerformanceIntent(event.content);
      faces.set(kind ? "excited" : (event.emotion as AvatarEmotion));
      bubble.show(event.content, 5200);
      playSound(ctx, "receive");
      if (kind) stage.startPerformance(kind);
      else void stage.speakLine(event.content, event.emotion as AvatarEmotion);
    } catch {
      log.error("Failed to fetch proactive event");
    }
  };

  // End of an activity: one line after feeding or resting, none after forced sleep.
  let previous: string | null = null;
  const evaluate = (s: ShellState) => {
    const current = activityOf(s.profile);
    if (previous === null) {
      previous = current;
      return;
    }
    if (current === previous) return;
    const ended = previous;
    previous = current;
    if (current !== "idle" || (ended !== "feeding" && ended !== "resting")) return;
    const now = clock.now();
    const newest = [...s.messages].reverse().find((m) => m.role === "assistant")?.content ?? null;
    const line = activityEndLine(ended, s.config.language, s.config.kesto_name, now, num(s.profile?.conversation_count), num(s.profile?.bond_level), newest);
    const emotion: AvatarEmotion = ended === "feeding" ? "proud" : "happy";
    append(frontMessage(now, "assistant", line, emotion, now));
    faces.set(emotion);
    bubble.show(line, 4200);
    playSound(ctx, "receive", 0.78);
  };
  evaluate(store.get());
  const unsubscribe = store.subscribe((s) => evaluate(s));

  return {
    onPetAction,
    pollProactive,
    stop() {
      cancelCombo();
      unsubscribe();
    },
  };
}
