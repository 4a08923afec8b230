// The companion's shows on the shell: performances (plan, faces, tune, chip,
// body motion through the state's `performance`), the running idle motion,
// and `speakLine`, the one way to make the companion speak. A spoken line
// first stops a running show.
import type { TimerId } from "../core/clock";
import { companionName } from "../lines/language";
import type { AppConfig } from "../records";
import { computeEvolution, type EvolutionLook } from "../presentation/evolution";
import { createPerformanceController, createPlayChooser, type Timers } from "../presentation/performance";
import type { PerformanceKind } from "../presentation/performanceKinds";
import { musicBaseLength } from "../presentation/sound";
import type { AvatarEmotion } from "../state/emotion";
import type { ShellState } from "../state/shellState";
import type { PlayContext } from "./context";

/** The shows alone: what voice output and chat stop and start. */
export interface Shows {
  startPerformance(kind: PerformanceKind): void;
  /** Stops a running show; with a face, shows it afterwards. */
  stopPerformance(face?: AvatarEmotion): void;
  performanceRunning(): boolean;
  choosePlayPerformance(): PerformanceKind;
  /** The evolution look of the current profile and names (memoised on those scalars). */
  look(): EvolutionLook;
  /** Starts an idle motion of `kind` for `ms`; `onEnd` runs when it ends by itself. */
  startIdleMotion(kind: string, ms: number, onEnd: () => void): void;
  stopIdleMotion(): void;
  /** Runs before every performance stop (the play combo's timer). */
  onStop(fn: () => void): void;
  stop(): void;
}

/** The shows with the companion's voice. */
export interface Stage extends Shows {
  speakLine(line: string, face: AvatarEmotion, config?: AppConfig): Promise<void>;
}

/** What the shows need: the play context without the voice. */
export type ShowContext = Pick<PlayContext, "store" | "clock" | "random" | "faces" | "chip" | "bubble" | "music">;

const lookKey = (s: ShellState) =>
  [Math.max(1, Number(s.profile?.level) || 1), s.profile?.created_at ?? "", s.config.user_name ?? "", companionName(s.config)].join("\u0001");

export function createShows(ctx: ShowContext): Shows {
  const { store, clock, faces, chip, bubble } = ctx;
  const rs = () => ctx.random.next();
  let cachedKey = "";
  let cached: EvolutionLook | null = null;
  const look = (): EvolutionLook => {
    const s = store.get();
    const key = lookKey(s);
    if (!cached || key !== cachedKey) {
      cachedKey = key;
      cached = computeEvolution({
        level: Math.max(1, Number(s.profile?.level) || 1),
        createdAt: s.profile?.created_at ?? "",
        userName: s.config.user_name ?? "",
        companionName: companionName(s.config),
      });
    }
    return cached;
  };

  // Repeating timers on the injected clock.
  const intervals = new Map<object, TimerId | null>();
  const timers: Timers = {
    setTimeout: (fn, ms) => clock.setTimeout(fn, ms),
    clearTimeout: (h) => clock.clearTimeout(h as TimerId),
    setInterval(fn, ms) {
      const handle = {};
      const arm = () => intervals.set(handle, clock.setTimeout(() => {
        if (!intervals.has(handle)) return;
        arm();
        fn();
      }, ms));
      arm();
      return handle;
    },
    clearInterval(h) {
      const id = intervals.get(h as object);
      clock.clearTimeout(id ?? null);
      intervals.delete(h as object);
    },
  };

  const stopHooks: Array<() => void> = [];
  let idleTimer: TimerId | null = null;
  const stopIdleMotion = () => {
    clock.clearTimeout(idleTimer);
    idleTimer = null;
    if (store.get().idleMotion !== null) store.set({ idleMotion: null });
  };

  const controller = createPerformanceController({
    timers,
    now: () => clock.now(),
    random: rs,
    context: () => {
      const c = store.get().config;
      return {
        language: c.language,
        companionName: c.kesto_name,
        muted: c.muted,
        voiceProfile: c.voice_profile,
        outputVolume: c.output_volume,
        performance: look().performance,
      };
    },
    setEmotion: (face) => faces.set(face),
    setStatus: (status) => chip.set(status),
    clearStatus: () => chip.clear(),
    showBubble: (text, ms) => bubble.show(text, ms),
    startMusic: (req) => ctx.music?.start(req) ?? { started: false, durationMs: musicBaseLength(req.kind) },
    stopMusic: () => ctx.music?.stop(),
    onRunningChange: (kind) => store.set({ performance: kind }),
    beforeStart: () => {
      stopIdleMotion();
      faces.cancelSpeakingTimer();
    },
    onStop: () => {
      for (const fn of stopHooks) fn();
    },
  });
  const chooser = createPlayChooser(rs);

  return {
    startPerformance: (kind) => void controller.start(kind),
    stopPerformance: (face) => controller.stop(face),
    performanceRunning: () => controller.isRunning(),
    choosePlayPerformance() {
      const l = look();
      return chooser.choose(
        {
          tier: l.tier,
          flamboyance: l.performance.flamboyance,
          activityIntensity: l.performance.activityIntensity,
          actionVarietyBoost: l.performance.actionVarietyBoost,
        },
        controller.running(),
      );
    },
    look,
    startIdleMotion(kind, ms, onEnd) {
      stopIdleMotion();
      store.set({ idleMotion: kind });
      idleTimer = clock.setTimeout(() => {
        idleTimer = null;
        if (store.get().idleMotion === kind) store.set({ idleMotion: null });
        onEnd();
      }, ms);
    },
    stopIdleMotion,
    onStop: (fn) => void stopHooks.push(fn),
    stop() {
      controller.stop();
      stopIdleMotion();
      for (const id of intervals.values()) clock.clearTimeout(id);
      intervals.clear();
    },
  };
}

/** The shows given a voice; a spoken line first stops a running show. */
export function createStage(ctx: PlayContext, shows: Shows = createShows(ctx)): Stage {
  return {
    ...shows,
    async speakLine(line, face, config) {
      shows.stopPerformance();
      if (ctx.speak) {
        await ctx.speak(line, face, config);
        return;
      }
      const cfg = config ?? ctx.store.get().config;
      if (ctx.mounted()) ctx.faces.showSpeakingFace(line, face, cfg.speech_rate);
    },
  };
}
