// The emotion state's timers: back to idle after a face, the speaking face of
// a line said without audio, the speaking guard, and the blink / idle-flash
// loop. Every timer writes conditionally (only if the state still holds the
// face it set) or is cancelled by a change, so a late timer never undoes a
// newer face.
import type { Clock, TimerId } from "../core/clock";
import type { Random } from "../core/random";
import { idleFlashFor, normalizeAvatarEmotion, speakingFaceMs, type AvatarEmotion } from "./emotion";
import type { LoopSpec } from "./loops";
import { activityOf, type ShellState } from "./shellState";
import type { Store } from "./store";

const RETURN_TO_IDLE_MS = 2400;
const SPEAKING_GUARD_MS = 7600;
const BLINK_PERIOD_MS = 4800;
const BLINK_MS = 140;

export interface Faces {
  set(face: AvatarEmotion): void;
  /** Sets `face` only if the state still holds `expected`. */
  setIf(expected: AvatarEmotion, face: AvatarEmotion): void;
  showSpeakingFace(line: string, after: AvatarEmotion, rate?: unknown): void;
  /** A new speaking face or a performance start: drop the pending timer, keep the face. */
  cancelSpeakingTimer(): void;
  /** The voice stopped (audio starts, mute, unload): a pending speaking face ends. */
  voiceStopped(): void;
  speakingTimerPending(): boolean;
  blinkLoop(): LoopSpec<ShellState>;
  stop(): void;
}

export function createFaces(store: Store<ShellState>, clock: Clock, random: Random): Faces {
  let speakingTimer: TimerId | null = null;
  let idleTimer: TimerId | null = null;
  let guardTimer: TimerId | null = null;
  let flashTimer: TimerId | null = null;

  const set = (face: AvatarEmotion) => store.set({ emotion: face, flashFace: null });
  const setIf = (expected: AvatarEmotion, face: AvatarEmotion) => {
    if (store.get().emotion === expected) set(face);
  };

  const cancelSpeakingTimer = () => {
    clock.clearTimeout(speakingTimer);
    speakingTimer = null;
  };

  // Return to idle: restarted by any change of the face, chat-pending or activity.
  const armIdle = (s: ShellState) => {
    clock.clearTimeout(idleTimer);
    idleTimer = null;
    const e = s.emotion;
    if (e === "idle" || e === "blink" || e === "speaking" || e === "listening") return;
    if (s.chatPending || activityOf(s.profile) !== "idle") return;
    idleTimer = clock.setTimeout(() => {
      idleTimer = null;
      set("idle");
    }, RETURN_TO_IDLE_MS);
  };

  const armGuard = (s: ShellState) => {
    clock.clearTimeout(guardTimer);
    guardTimer = null;
    if (s.emotion !== "speaking") return;
    guardTimer = clock.setTimeout(() => {
      guardTimer = null;
      const now = store.get();
      if (now.voicePlaying || speakingTimer !== null || now.chatPending || now.listening || now.performance) return;
      const mood = normalizeAvatarEmotion(now.profile?.mood ?? "idle");
      const target = mood === "speaking" || mood === "listening" || mood === "thinking" ? "idle" : mood;
      setIf("speaking", target);
    }, SPEAKING_GUARD_MS);
  };

  const unsubscribe = store.subscribe((s, prev) => {
    if (s.emotion !== prev.emotion || s.chatPending !== prev.chatPending || activityOf(s.profile) !== activityOf(prev.profile)) {
      armIdle(s);
    }
    if (
      s.emotion !== prev.emotion ||
      s.listening !== prev.listening ||
      s.chatPending !== prev.chatPending ||
      s.profile?.mood !== prev.profile?.mood
    ) {
      armGuard(s);
    }
  });

  return {
    set,
    setIf,
    showSpeakingFace(line, after, rate = 1) {
      cancelSpeakingTimer();
      const ms = speakingFaceMs(line, rate);
      set("speaking");
      speakingTimer = clock.setTimeout(() => {
        speakingTimer = null;
        setIf("speaking", after);
      }, ms);
    },
    cancelSpeakingTimer,
    voiceStopped() {
      const pending = speakingTimer !== null;
      cancelSpeakingTimer();
      if (pending) setIf("speaking", "idle");
    },
    speakingTimerPending: () => speakingTimer !== null,
    blinkLoop: () => ({
      name: "blink",
      inputs: (s) => [s.onboarding, activityOf(s.profile), s.profile?.mood ?? null, s.chatPending],
      period: (s) => (s.onboarding ? null : BLINK_PERIOD_MS),
      skip: (s) => activityOf(s.profile) !== "idle" || s.chatPending || s.emotion !== "idle",
      run: (s) => {
        const flash = idleFlashFor(s.profile?.mood ?? "idle", random);
        clock.clearTimeout(flashTimer);
        if (flash === "idle") {
          set("blink");
          flashTimer = clock.setTimeout(() => setIf("blink", "idle"), BLINK_MS);
        } else {
          store.set({ emotion: flash, flashFace: flash });
          flashTimer = clock.setTimeout(() => setIf(flash, "idle"), 900 + Math.floor(random.next() * 1100));
        }
      },
    }),
    stop() {
      unsubscribe();
      for (const t of [speakingTimer, idleTimer, guardTimer, flashTimer]) clock.clearTimeout(t);
      speakingTimer = idleTimer = guardTimer = flashTimer = null;
    },
  };
}
