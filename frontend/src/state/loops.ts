// The loop scheduler. Each loop declares what it reads as a tuple of scalar
// inputs; the loop is set up afresh only when one of those scalars changes, so
// a command result that swaps a whole record (a new profile object with the
// same activity) cannot restart a loop into a burst of requests.
import type { Clock, TimerId } from "../core/clock";
import type { Store } from "./store";

type Scalar = string | number | boolean | null | undefined;

export interface LoopSpec<S> {
  name: string;
  /** The scalars the loop's period, gates and action read. */
  inputs(state: S): readonly Scalar[];
  /** The period for these inputs, or null when the loop does not run. */
  period(state: S): number | null;
  /** Skip this tick when true (tested at every tick). */
  skip?(state: S): boolean;
  /** Also run once at every set-up. */
  runAtSetup?: boolean | ((state: S) => boolean);
  /**
   * `interval`: a tick every period. `after-finish`: the next tick is
   * scheduled one period after the previous run has finished, so a slow run
   * never overlaps the next.
   */
  mode?: "interval" | "after-finish";
  run(state: S): void | Promise<void>;
}

interface Running<S> {
  spec: LoopSpec<S>;
  inputs: readonly Scalar[] | null;
  timer: TimerId | null;
  generation: number;
  setups: number;
}

const sameScalars = (a: readonly Scalar[] | null, b: readonly Scalar[]): boolean =>
  a !== null && a.length === b.length && a.every((v, i) => Object.is(v, b[i]));

export interface LoopScheduler<S> {
  stop(): void;
  /** How many times each loop was set up (for tests). */
  setups(name: string): number;
  running(name: string): boolean;
}

/**
 * A view's refresh on the same scheduler: `run` every `periodMs` until
 * stopped, and once at the start with `atStart`.
 */
export function repeatLoop<S extends object>(
  store: Store<S>,
  clock: Clock,
  name: string,
  periodMs: number,
  run: () => void | Promise<void>,
  atStart = false,
): LoopScheduler<S> {
  return startLoops(store, clock, [{ name, inputs: () => [], period: () => periodMs, runAtSetup: atStart, run }]);
}

export function startLoops<S extends object>(store: Store<S>, clock: Clock, specs: readonly LoopSpec<S>[]): LoopScheduler<S> {
  const loops: Running<S>[] = specs.map((spec) => ({ spec, inputs: null, timer: null, generation: 0, setups: 0 }));
  let stopped = false;

  const schedule = (loop: Running<S>, generation: number, period: number) => {
    loop.timer = clock.setTimeout(() => tick(loop, generation), period);
  };

  const tick = (loop: Running<S>, generation: number) => {
    if (stopped || loop.generation !== generation) return;
    loop.timer = null;
    const state = store.get();
    const period = loop.spec.period(state);
    if (period === null) return;
    const skipped = loop.spec.skip?.(state) ?? false;
    if (loop.spec.mode === "after-finish") {
      const next = () => {
        if (!stopped && loop.generation === generation) schedule(loop, generation, period);
      };
      if (skipped) return next();
      let result: void | Promise<void>;
      try {
        result = loop.spec.run(state);
      } catch (error) {
        console.error(error);
        return next();
      }
      if (result && typeof result.then === "function") result.then(next, next);
      else next();
      return;
    }
    schedule(loop, generation, period);
    if (!skipped) fire(loop, state);
  };

  const fire = (loop: Running<S>, state: S) => {
    try {
      const result = loop.spec.run(state);
      if (result && typeof result.then === "function") result.catch((error: unknown) => console.error(error));
    } catch (error) {
      console.error(error);
    }
  };

  const setUp = (loop: Running<S>, state: S) => {
    const inputs = loop.spec.inputs(state);
    if (sameScalars(loop.inputs, inputs)) return;
    loop.inputs = inputs;
    clock.clearTimeout(loop.timer);
    loop.timer = null;
    loop.generation += 1;
    const period = loop.spec.period(state);
    if (period === null) return;
    loop.setups += 1;
    const generation = loop.generation;
    const atSetup = typeof loop.spec.runAtSetup === "function" ? loop.spec.runAtSetup(state) : loop.spec.runAtSetup === true;
    if (atSetup && !(loop.spec.skip?.(state) ?? false)) {
      if (loop.spec.mode === "after-finish") {
        // The first run happens at once; the next one a period after it finished.
        const result = (() => {
          try {
            return loop.spec.run(state);
          } catch (error) {
            console.error(error);
            return undefined;
          }
        })();
        const next = () => {
          if (!stopped && loop.generation === generation) schedule(loop, generation, period);
        };
        if (result && typeof result.then === "function") result.then(next, next);
        else next();
        return;
      }
      fire(loop, state);
    }
    schedule(loop, generation, period);
  };

  for (const loop of loops) setUp(loop, store.get());
  const unsubscribe = store.subscribe((state) => {
    if (stopped) return;
    for (const loop of loops) setUp(loop, state);
  });

  return {
    stop() {
      stopped = true;
      unsubscribe();
      for (const loop of loops) {
        clock.clearTimeout(loop.timer);
        loop.timer = null;
      }
    },
    setups: (name) => loops.find((l) => l.spec.name === name)?.setups ?? 0,
    running: (name) => loops.find((l) => l.spec.name === name)?.timer != null,
  };
}
