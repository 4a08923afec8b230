// Sparks around the character: a hover on it, a petting, a lively moment.
// Each spark removes itself after its short life; at most 12 show at once.
import type { Clock, TimerId } from "../core/clock";
import { randInt, type Random } from "../core/random";
import type { ShellState, SparkKind } from "./shellState";
import type { Store } from "./store";
import type { PageMeasure } from "./windowDom";

const SPARK_CAP = 12;
const SPARK_KINDS: readonly SparkKind[] = ["ring", "star", "ring", "star", "pulse", "comet", "pulse"];

export interface Sparks {
  /** One spark at a page point. */
  spawn(x: number, y: number): void;
  /** A few sparks over the character: two soft ones or three lively ones. */
  burst(kind: "soft" | "lively"): void;
  stop(): void;
}

export function createSparks(deps: { store: Store<ShellState>; clock: Clock; random: Random; measure: () => PageMeasure }): Sparks {
  const { store, clock, random } = deps;
  let counter = 0;
  const timers = new Set<TimerId>();

  const spawn = (x: number, y: number) => {
    const id = ++counter;
    const kind = SPARK_KINDS[randInt(random, SPARK_KINDS.length)]!;
    const size = kind === "star" ? 14 + random.next() * 16 : 20 + random.next() * 28;
    const hue = 176 + random.next() * 68;
    store.set((s) => ({ sparks: [...s.sparks.slice(-(SPARK_CAP - 1)), { id, x, y, size, hue, kind }] }));
    const life = kind === "pulse" ? 920 + randInt(random, 260) : 760 + randInt(random, 300);
    const timer = clock.setTimeout(() => {
      timers.delete(timer);
      store.set((s) => (s.sparks.some((k) => k.id === id) ? { sparks: s.sparks.filter((k) => k.id !== id) } : {}));
    }, life);
    timers.add(timer);
  };

  return {
    spawn,
    burst(kind) {
      const box = deps.measure().character();
      if (!box) return;
      const [n, fx, fy] = kind === "soft" ? [2, 0.4, 0.36] : [3, 0.58, 0.5];
      const cx = box.left + box.width / 2;
      const cy = box.top + box.height / 2;
      for (let i = 0; i < n; i += 1) spawn(cx + (random.next() - 0.5) * fx * box.width, cy + (random.next() - 0.5) * fy * box.height);
    },
    stop() {
      for (const t of timers) clock.clearTimeout(t);
      timers.clear();
    },
  };
}
