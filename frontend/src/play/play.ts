// The companion's own life, put together for the shell: shows, care,
// idle behaviours and challenges, with their loops for the timer table.
import type { Random } from "../core/random";
import type { LoopSpec } from "../state/loops";
import type { ShellState } from "../state/shellState";
import { createCare, type Care, type PetAction } from "./care";
import { createChallenges, type Challenges } from "./challengeFlow";
import type { PlayContext } from "./context";
import { createIdle, type Idle } from "./idle";
import { createStage, type Stage } from "./stage";

export interface PlayHooks {
  markInteraction(): void;
  lastInteraction(): number;
  /** Sets the last interaction time without the interaction's other effects. */
  touch(now: number): void;
  sparks?(kind: "soft" | "lively"): void;
  clearAttachments?(): void;
  postSocialActivity?(type: string, metadata: Record<string, unknown>): void;
}

export interface Play {
  /** The page's injected random source (the mini games draw from it too). */
  random: Random;
  stage: Stage;
  care: Care;
  idle: Idle;
  challenges: Challenges;
  onPetAction(action: PetAction): Promise<void>;
  loops(): LoopSpec<ShellState>[];
  stop(): void;
}

export function createPlay(ctx: PlayContext, hooks: PlayHooks): Play {
  const stage = createStage(ctx);
  const challenges = createChallenges(ctx, stage, hooks);
  const care = createCare(ctx, stage, {
    markInteraction: hooks.markInteraction,
    onPetActionStart: () => challenges.drop(45_000),
    postSocialActivity: hooks.postSocialActivity,
  });
  const idle = createIdle(ctx, stage, hooks);
  return {
    random: ctx.random,
    stage,
    care,
    idle,
    challenges,
    onPetAction: (action) => care.onPetAction(action),
    loops: () => [...idle.loops(), challenges.loop()],
    stop() {
      care.stop();
      idle.stop();
      challenges.stop();
      stage.stop();
    },
  };
}
