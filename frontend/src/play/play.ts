// The companion's own life, put together for the page: shows, care, idle
// behaviours and challenges, with their loops for the timer table. Play also
// keeps the time of the user's last interaction, since the idle behaviours
// are what an interaction interrupts.
import type { Random } from "../core/random";
import type { LoopSpec } from "../state/loops";
import type { ShellState } from "../state/shellState";
import { createCare, type Care, type PetAction } from "./care";
import { createChallenges, type Challenges } from "./challengeFlow";
import type { PlayContext } from "./context";
import { createIdle, type Idle } from "./idle";
import { createStage, type Shows, type Stage } from "./stage";

/** What play asks of the areas beside it. */
export interface PlayPorts {
  /** Sparks around the character. */
  sparks?(kind: "soft" | "lively"): void;
  postSocialActivity?(type: string, metadata: Record<string, unknown>): void;
}

export interface Play {
  /** The page's injected random source (the mini games draw from it too). */
  random: Random;
  stage: Stage;
  care: Care;
  idle: Idle;
  challenges: Challenges;
  /** The user did something: wakes a nap, stops an idle motion, restarts the quiet time. */
  markInteraction(): void;
  lastInteraction(): number;
  onPetAction(action: PetAction): Promise<void>;
  setMiniGameOpen(open: boolean): void;
  loops(): LoopSpec<ShellState>[];
  stop(): void;
}

/** Builds play on the given shows (made here when none are given). */
export function createPlay(ctx: PlayContext, ports: PlayPorts = {}, shows?: Shows): Play {
  const stage = createStage(ctx, shows);
  let last = ctx.clock.now();
  const touch = (now: number) => void (last = now);
  const lastInteraction = () => last;
  // Built in this order, so their state subscriptions run in it; an
  // interaction reaches the idle behaviours once they exist.
  const markInteraction = () => {
    last = ctx.clock.now();
    idle.onInteraction(last);
  };
  const challenges = createChallenges(ctx, stage, { markInteraction, lastInteraction });
  const care = createCare(ctx, stage, {
    markInteraction,
    onPetActionStart: () => challenges.drop(45_000),
    postSocialActivity: ports.postSocialActivity,
  });
  const idle = createIdle(ctx, stage, { touch, lastInteraction, sparks: ports.sparks });
  return {
    random: ctx.random,
    stage,
    care,
    idle,
    challenges,
    markInteraction,
    lastInteraction,
    onPetAction: (action) => care.onPetAction(action),
    setMiniGameOpen: (miniGameOpen) => ctx.store.set({ miniGameOpen }),
    loops: () => [...idle.loops(), challenges.loop()],
    stop() {
      care.stop();
      idle.stop();
      challenges.stop();
      stage.stop();
    },
  };
}
