// The challenge's life on the shell: the spawn loop, the answer the chat
// takes first, and the rewards stored through the back end.
import { companionName, lineLanguage, userName } from "../lines/language";
import { LineMemory } from "../lines/memory";
import type { VoxaProfile } from "../records";
import type { AvatarEmotion } from "../state/emotion";
import type { LoopSpec } from "../state/loops";
import { activityOf, type ShellState } from "../state/shellState";
import { appendLocal, chance, frontMessage, playSound, randInt, type PlayContext } from "./context";
import {
  createRandomChallenge,
  isChallengeAnswerCorrect,
  isChallengeSkip,
  normalizeChallengeText,
  type RandomChallenge,
} from "./challenge";
import type { Stage } from "./stage";

const CHALLENGE_MS = 17_000;
const CHALLENGE_QUIET_MS = 100_000;

export interface ChallengeHooks {
  markInteraction(): void;
  lastInteraction(): number;
  /** Clears the composer's staged attachments (the chat pipeline's own). */
  clearAttachments?(): void;
}

export interface Challenges {
  pending(): RandomChallenge | null;
  nextAt(): number;
  /** Drops a pending challenge and holds the next one back until now + waitMs. */
  drop(waitMs: number): void;
  /**
   * The chat's first step: handles the message when a challenge is pending
   * and it carries text and no attachments; null when the chat goes on.
   */
  answer(text: string, hasAttachments?: boolean): Promise<void> | null;
  loop(): LoopSpec<ShellState>;
  stop(): void;
}

const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export function createChallenges(ctx: PlayContext, stage: Stage, hooks: ChallengeHooks): Challenges {
  const { store, clock, random, bridge, faces, bubble, log } = ctx;
  let pending: RandomChallenge | null = null;
  let nextChallengeAt = 0;
  const memory = new LineMemory(1200);

  const tick = (s: ShellState) => {
    const now = clock.now();
    if (pending && now > pending.expires_at) pending = null;
    if (pending || now < nextChallengeAt || s.miniGameOpen || s.panelOpen || s.chatPending || s.listening) return;
    if (s.bubbleText !== null || s.emotion === "speaking" || s.performance !== null || activityOf(s.profile) !== "idle") return;
    if (now - hooks.lastInteraction() < CHALLENGE_QUIET_MS) return;
    if (random.next() > 0.2) return;
    const p = s.profile;
    const seed = now + 13 * num(p?.conversation_count, 0) + 17 * num(p?.days_alive, 1) + 19 * num(p?.level, 1) + randInt(random, 99_999);
    const language = lineLanguage(s.config.language);
    const challenge = createRandomChallenge(
      { language, companionName: companionName(s.config), userName: userName(s.config), seed },
      now,
      random,
    );
    const key = `challenge:${language}:${challenge.kind}:${normalizeChallengeText(challenge.prompt)}`;
    if (memory.has(key)) {
      nextChallengeAt = now + 45_000;
      return;
    }
    memory.add(key);
    pending = challenge;
    nextChallengeAt = now + 180_000 + randInt(random, 90_000);
    appendLocal(store, [frontMessage(now + randInt(random, 900), "assistant", challenge.prompt, "curious", now)]);
    faces.set("curious");
    bubble.show(challenge.prompt, 11_000);
    faces.showSpeakingFace(challenge.prompt, "curious", s.config.speech_rate);
    playSound(ctx, "mood_shift", 0.74);
    ctx.track("random_challenge_spawned", { kind: challenge.kind, reward_energy: challenge.reward_energy, reward_xp: challenge.reward_xp });
  };

  const outcome = async (input: Parameters<typeof bridge.applyChallengeOutcome>[0], failure: string): Promise<VoxaProfile | null> => {
    try {
      return await bridge.applyChallengeOutcome(input);
    } catch {
      log.error(failure);
      return null;
    }
  };

  const answer = (text: string, hasAttachments = false): Promise<void> | null => {
    const trimmed = String(text ?? "").trim();
    const challenge = pending;
    if (!challenge || hasAttachments || trimmed === "") return null;
    const now = clock.now();
    hooks.markInteraction();
    stage.stopPerformance();
    const config = store.get().config;
    const en = config.language === "en";
    const user = userName(config);
    const companion = companionName(config);
    const userMessage = frontMessage(now, "user", trimmed, "idle", now);
    const skipped = isChallengeSkip(config.language, trimmed);
    const solved = !skipped && isChallengeAnswerCorrect(challenge, trimmed);

    let settle: Promise<{ reply: string; emotion: AvatarEmotion; profile: VoxaProfile | null; failed: boolean }>;
    if (skipped) {
      pending = null;
      nextChallengeAt = now + 70_000;
      const reply = en
        ? `Okay, ${user}, we skip this challenge for now. Ping me when you want a new one.`
        : `Oke, ${user}, challenge ini kita lewati dulu ya. Nanti kalau mau, aku kasih yang baru lagi.`;
      settle = Promise.resolve({ reply, emotion: "calm" as AvatarEmotion, profile: null, failed: false });
    } else if (solved) {
      pending = null;
      nextChallengeAt = now + 120_000 + randInt(random, 60_000);
      settle = outcome(
        { success: true, energy_gain: challenge.reward_energy, xp_gain: challenge.reward_xp, bond_gain: challenge.reward_bond },
        "Failed to persist challenge reward",
      ).then((profile) => {
        // A reward that was not stored is not announced.
        const reply =
          profile !== null
            ? en
              ? `Correct, ${user}! Nice brain spark. +${challenge.reward_energy} energy, +${challenge.reward_xp} XP, and bond boost unlocked.`
              : `Benar, ${user}! Otakmu ngebut. +${challenge.reward_energy} energi, +${challenge.reward_xp} XP, dan ikatan kita ikut naik.`
            : en
              ? `Correct, ${user}! Nice brain spark.`
              : `Benar, ${user}! Otakmu ngebut.`;
        return { reply, emotion: (chance(random, 0.65) ? "excited" : "happy") as AvatarEmotion, profile, failed: false };
      });
    } else if (challenge.attempts_left - 1 > 0) {
      const left = challenge.attempts_left - 1;
      pending = { ...challenge, attempts_left: left };
      const reply = en
        ? `Not quite yet, ${user}. ${challenge.hint} (Try again: ${left} chance left)`
        : `Masih meleset dikit, ${user}. ${challenge.hint} (Coba lagi: sisa ${left} kesempatan)`;
      settle = Promise.resolve({ reply, emotion: "curious" as AvatarEmotion, profile: null, failed: false });
    } else {
      pending = null;
      nextChallengeAt = now + 90_000;
      settle = outcome({ success: false, energy_gain: 0, xp_gain: 0, bond_gain: 0 }, "Failed to persist challenge fail state").then((profile) => ({
        reply: en
          ? `Oops, that was not it. ${companion} feels a little sad now. Cheer me up and we can try another random challenge soon.`
          : `Ups, jawabannya belum tepat. ${companion} jadi agak sedih sekarang. Semangatin aku ya, nanti kita coba challenge random lagi.`,
        emotion: "sad" as AvatarEmotion,
        profile,
        failed: true,
      }));
    }

    return settle.then(({ reply, emotion, profile, failed }) => {
      if (!ctx.mounted()) return;
      appendLocal(store, [userMessage, frontMessage(now + 1, "assistant", reply, emotion, now)]);
      store.set(profile ? { profile, composerText: "" } : { composerText: "" });
      hooks.clearAttachments?.();
      faces.set(emotion);
      bubble.show(reply, solved ? 6800 : 6200);
      playSound(ctx, failed ? "error" : "receive");
      if (solved && chance(random, 0.46)) stage.startPerformance(chance(random, 0.5) ? "dance" : "spin");
      else void stage.speakLine(reply, emotion);
      ctx.track("challenge_answered", { kind: challenge.kind, solved, skipped });
    });
  };

  // An activity that starts drops a pending challenge.
  const unsubscribe = store.subscribe((s, prev) => {
    if (pending && activityOf(prev.profile) === "idle" && activityOf(s.profile) !== "idle") {
      pending = null;
      nextChallengeAt = clock.now() + 55_000;
    }
  });

  return {
    pending: () => pending,
    nextAt: () => nextChallengeAt,
    drop(waitMs) {
      pending = null;
      nextChallengeAt = clock.now() + waitMs;
    },
    answer,
    loop: () => ({
      name: "challenge",
      inputs: (s) => [
        s.onboarding,
        s.miniGameOpen,
        s.panelOpen,
        s.chatPending,
        s.listening,
        s.bubbleText !== null,
        s.performance,
        activityOf(s.profile),
        s.profile?.conversation_count ?? null,
        s.profile?.days_alive ?? null,
        s.profile?.level ?? null,
        s.config.language,
        s.config.kesto_name,
        s.config.user_name,
      ],
      period: (s) => (s.onboarding ? null : CHALLENGE_MS),
      run: tick,
    }),
    stop: unsubscribe,
  };
}
