// Reactions to changes of the state: the evolution announcement when the
// tier rises, and the emotion sound when the face changes.
import type { Clock } from "../core/clock";
import { companionName } from "../lines/language";
import { EVOLVED_TEXT, text } from "../lines/shellTexts";
import type { Bubble } from "./bubble";
import type { ShellState } from "./shellState";
import { playEmotionSound, playSound, type ShellSounds } from "./sounds";
import type { Store } from "./store";

export interface ReactionDeps {
  store: Store<ShellState>;
  clock: Clock;
  bubble: Bubble;
  sounds: ShellSounds | null;
  /** The evolution tier of a level. */
  tierOf: (level: unknown) => number;
}

const SILENT_FACES = new Set(["idle", "blink", "thinking", "listening", "speaking"]);
const BORED_WORDS = ["bosan", "bosen", "bored", "too quiet", "terlalu hening"];
const EMOTION_SOUND_GAP_MS = 950;

export interface Reactions {
  stop(): void;
  /** Runs `show` without an emotion sound: the face the start itself shows never chirps. */
  quietly(show: () => void): void;
}

export function startReactions(deps: ReactionDeps): Reactions {
  const { store, clock, bubble, sounds } = deps;
  let tier: number | null = null;
  let lastEmotionSound = Number.NEGATIVE_INFINITY;
  let quiet = false;

  const onChange = (s: ShellState, prev: ShellState) => {
    // Evolution: the tier that the start-up installs is the starting tier.
    if (s.profile && (s.profile !== prev.profile || tier === null)) {
      const next = deps.tierOf(s.profile.level);
      const quiet = s.booting || s.onboarding || tier === null;
      if (tier !== null && next > tier && !quiet) {
        bubble.show(text(EVOLVED_TEXT, s.config.language, { companion: companionName(s.config), tier: next }), 5200);
        playSound(sounds, s, "mood_shift", 0.82);
      }
      if (!s.booting) tier = next;
    }
    // Emotion sound.
    if (s.emotion !== prev.emotion && !SILENT_FACES.has(s.emotion)) {
      if (quiet || s.booting || s.onboarding || s.chatPending || s.listening || s.performance || !s.config.sound_effects_enabled) return;
      const now = clock.now();
      if (now - lastEmotionSound < EMOTION_SOUND_GAP_MS) return;
      lastEmotionSound = now;
      let face: string = s.emotion;
      if (face === "curious") {
        const last = s.messages.at(-1)?.content ?? "";
        const joined = `${s.bubbleText ?? ""} ${last}`.toLowerCase();
        if (BORED_WORDS.some((w) => joined.includes(w))) face = "bored";
      }
      playEmotionSound(sounds, s, face, 0.78);
    }
  };
  const stop = store.subscribe(onChange);
  return {
    stop,
    quietly(show) {
      quiet = true;
      try {
        show();
      } finally {
        quiet = false;
      }
    },
  };
}
