// Keeps the companion's motion cheap. Without a GPU every frame of the page is
// a software repaint of what changed plus a composite of the window, so
// frames are what the page spends:
// - the companion's endless animations (the stylesheet's `kesto-` families)
//   advance at most 24 times a second: they are paused and stepped forward
//   together (same keyframes, same timing, fewer frames);
// - at rest (no pointer, key or wheel input for 15 s) only the resting
//   motion holds still: the float, the lamp, the glow (at its peak), the ears, the
//   evolution decorations and the motion of the face the companion rests
//   with (a glow pulse that starts at rest is put at its peak at once).
//   Everything that shows something happening (reactions, the motion a
//   face brings, feeding, resting and sleeping, crumbs, the Z letters, idle
//   behaviours, shows) keeps stepping;
// - animations that play once (entrances, exits, sparks) are never touched.
// The governed animations are tracked, not looked up: the document is
// scanned once at the start and once after animations started, never per
// step. Nothing advances while the page is hidden.

export const REST_AFTER_MS = 15_000;
/** Whole milliseconds, so a timer never rounds it down past 24 a second. */
export const STEP_MS = Math.ceil(1000 / 24);
export const REST_CLASS = "tavizo-at-rest";
/** Set on the figure's element while its face is the one it rests with. */
export const RESTING_FACE_ATTR = "data-resting-face";
/** A step never jumps further than this (a late timer after a busy moment). */
const MAX_STEP_MS = 250;

/** What an animation does at rest. */
export type RestRule = "hold" | "move";

const RESTING_FAMILIES = [
  "kesto-float",
  "kesto-glow",
  "kesto-lamp-",
  "kesto-ear-",
  "kesto-tier-motion-",
  "kesto-tier-crest",
  "kesto-tier-gem",
  "kesto-tier-orbit-dot",
  "kesto-evo-ring",
];
const ACTIVITY_MOTIONS = new Set(["kesto-feed", "kesto-rest"]);
/**
 * The glow pulse goes on to its peak (full opacity, half way through each
 * cycle) before it holds: a figure held at 95 % opacity over layers of its
 * own (the eyes, a moving part) is blended through an extra offscreen pass
 * on every frame the compositor draws, a fully opaque one is not.
 */
const HOLDS_AT_PEAK = "kesto-glow";
const PEAK = 0.5;

/**
 * Whether an endless companion animation may hold still at rest. `onFigure`:
 * it runs on the figure's own element (the figure's motion class), which
 * holds only while the figure shows the face it rests with.
 */
export function restRule(name: string, onFigure: boolean, restingFace: boolean): RestRule {
  if (onFigure && !name.startsWith("kesto-glow")) {
    if (ACTIVITY_MOTIONS.has(name)) return "move";
    return restingFace ? "hold" : "move";
  }
  return RESTING_FAMILIES.some((family) => name.startsWith(family)) ? "hold" : "move";
}

export interface GovernorOptions {
  now?: () => number;
}

interface Governor {
  /** The page just changed what animates: take the new animations in now. */
  adoptNow(): void;
  stop(): void;
  tracked(): number;
}

let running: Governor | null = null;
let users = 0;

type CssAnimation = Animation & { animationName?: string };

interface Tracked {
  name: string;
  target: Element | null;
  onFigure: boolean;
  /** Where the governor last put it (kept here: reading it back restyles). */
  time: number;
  /** One cycle in ms, for those that hold at their peak (else 0). */
  cycle: number;
}

/** The time the pulse holds at: its next peak from `time` on. */
export function peakFrom(time: number, cycle: number): number {
  return Math.ceil((time - PEAK * cycle) / cycle) * cycle + PEAK * cycle;
}

const nameOf = (a: Animation): unknown => (a as CssAnimation).animationName;
const targetOf = (a: Animation): Element | null => (a.effect as KeyframeEffect | null)?.target ?? null;

/** Endless companion animations are governed; one-off ones run freely. */
function governed(a: Animation): boolean {
  const name = nameOf(a);
  if (typeof name !== "string" || !name.startsWith("kesto-")) return false;
  const iterations = a.effect?.getTiming?.().iterations;
  return iterations === undefined || iterations === Infinity;
}

function start(options: GovernorOptions): Governor {
  const now = options.now ?? (() => performance.now());
  const root = document.documentElement;
  const tracked = new Map<Animation, Tracked>();
  let lastInput = now();
  let lastStep = now();
  let atRest = false;
  let restTimer: ReturnType<typeof setTimeout> | null = null;
  let stepTimer: ReturnType<typeof setTimeout> | null = null;
  let scanTimer: ReturnType<typeof setTimeout> | null = null;
  const hidden = () => document.visibilityState === "hidden";

  const ruleOf = (t: Tracked): RestRule =>
    restRule(t.name, t.onFigure, t.onFigure && t.target?.getAttribute(RESTING_FACE_ATTR) === "true");
  const alive = (a: Animation, t: Tracked) => a.playState !== "idle" && (t.target === null || t.target.isConnected !== false);
  const timeOf = (a: Animation) => Number(a.currentTime ?? 0);
  const cycleOf = (a: Animation) => {
    if (!(nameOf(a) as string).startsWith(HOLDS_AT_PEAK)) return 0;
    const d = Number(a.effect?.getTiming?.().duration);
    return Number.isFinite(d) && d > 0 ? d : 0;
  };

  const adopt = () => {
    scanTimer = null;
    if (typeof document.getAnimations !== "function") return;
    const toPeak: [Animation, Tracked][] = [];
    for (const a of document.getAnimations()) {
      if (tracked.has(a) || !governed(a)) continue;
      const target = targetOf(a);
      // Held where it is; the next step moves it on if it may move.
      if (a.playState === "running") a.pause();
      const t: Tracked = {
        name: nameOf(a) as string,
        target,
        onFigure: target?.classList?.contains("kesto-figure") ?? false,
        time: timeOf(a),
        cycle: cycleOf(a),
      };
      tracked.set(a, t);
      // A pulse that starts at rest (the glow comes back whenever the face
      // stops bringing a motion, every few seconds) is put at its peak in one
      // step: stepping it there would draw two seconds of frames each time.
      if (atRest && t.cycle > 0 && ruleOf(t) === "hold") toPeak.push([a, t]);
    }
    // After every read, so the scan restyles the page once.
    for (const [a, t] of toPeak) a.currentTime = t.time = peakFrom(t.time, t.cycle);
    scheduleStep();
  };
  const rescan = () => {
    if (scanTimer === null) scanTimer = setTimeout(adopt, 0);
  };

  /**
   * Moves what may move now; returns whether anything did. Every read of an
   * animation's state first brings the page's style up to date, so all
   * reads come before the first write: one restyle a step, not one for each
   * animation stepped.
   */
  const advance = (elapsed: number): boolean => {
    const movers: Tracked[] = [];
    const moving: Animation[] = [];
    const resumed: Animation[] = [];
    for (const [a, t] of tracked) {
      const state = a.playState;
      if (state === "idle" || t.target?.isConnected === false) {
        tracked.delete(a);
        continue;
      }
      // Played again from outside (the page came back into view): held anew.
      if (state === "running") resumed.push(a);
      if (atRest && ruleOf(t) === "hold" && (t.cycle === 0 || peakFrom(t.time, t.cycle) === t.time)) continue;
      movers.push(t);
      moving.push(a);
    }
    for (const a of resumed) {
      a.pause();
      tracked.get(a)!.time = timeOf(a);
    }
    if (elapsed > 0) {
      for (let i = 0; i < moving.length; i++) {
        const t = movers[i]!;
        let next = t.time + elapsed;
        // On its way to the peak it holds at: it stops exactly there.
        if (atRest && t.cycle > 0 && ruleOf(t) === "hold") next = Math.min(next, peakFrom(t.time, t.cycle));
        moving[i]!.currentTime = t.time = next;
      }
    }
    return moving.length > 0;
  };
  const step = () => {
    stepTimer = null;
    const t = now();
    const elapsed = Math.min(MAX_STEP_MS, Math.max(0, t - lastStep));
    lastStep = t;
    if (advance(elapsed)) scheduleStep();
  };
  // A step after a pause counts from now, not from the last step.
  const scheduleStep = () => {
    if (stepTimer !== null || hidden()) return;
    lastStep = now();
    stepTimer = setTimeout(step, STEP_MS);
  };
  const stopStepping = () => {
    if (stepTimer !== null) clearTimeout(stepTimer);
    stepTimer = null;
  };

  const rest = () => {
    atRest = true;
    root.classList.add(REST_CLASS);
  };
  const wake = () => {
    if (atRest) {
      atRest = false;
      root.classList.remove(REST_CLASS);
    }
    scheduleStep();
    armRest();
  };
  // One timer for the next possible rest, checked when it fires: input in
  // between only moves the time it looks at.
  const armRest = () => {
    if (restTimer !== null || atRest) return;
    restTimer = setTimeout(
      () => {
        restTimer = null;
        if (atRest) return;
        if (now() - lastInput >= REST_AFTER_MS) rest();
        else armRest();
      },
      Math.max(0, lastInput + REST_AFTER_MS - now()),
    );
  };

  const onInput = () => {
    lastInput = now();
    if (atRest) wake();
    else armRest();
  };
  const onVisibility = () => {
    if (hidden()) stopStepping();
    else scheduleStep();
  };
  const onStart = (e: Event) => {
    const name = (e as AnimationEvent).animationName;
    if (typeof name === "string" && name.startsWith("kesto-")) rescan();
  };
  const opts: AddEventListenerOptions = { passive: true, capture: true };
  const inputs = ["pointermove", "pointerdown", "keydown", "wheel"] as const;
  for (const name of inputs) window.addEventListener(name, onInput, opts);
  document.addEventListener("visibilitychange", onVisibility);
  document.addEventListener("animationstart", onStart, true);
  adopt();
  wake();

  return {
    adoptNow() {
      if (scanTimer !== null) clearTimeout(scanTimer);
      adopt();
    },
    tracked: () => tracked.size,
    stop() {
      for (const timer of [restTimer, scanTimer]) if (timer !== null) clearTimeout(timer);
      restTimer = null;
      scanTimer = null;
      stopStepping();
      for (const name of inputs) window.removeEventListener(name, onInput, opts);
      document.removeEventListener("visibilitychange", onVisibility);
      document.removeEventListener("animationstart", onStart, true);
      root.classList.remove(REST_CLASS);
      for (const [a, t] of tracked) if (alive(a, t) && a.playState === "paused") a.play();
      tracked.clear();
    },
  };
}

/**
 * Something changed what the companion's animations are or whether they may
 * hold at rest (a new face, activity or motion class). Called right after the
 * change reached the document (a layout effect), the governor takes the new
 * animations in before the next frame is drawn: found only at their start
 * event, they would be drawn running first and held a frame later, two
 * frames for every face the companion shows.
 */
export function motionChanged(): void {
  running?.adoptNow();
}

/** How many animations the governor steps or holds (for tests and stats). */
export function governedCount(): number {
  return running?.tracked() ?? 0;
}

/** Starts governing (counted per caller); the returned function stops it. */
export function governMotion(options: GovernorOptions = {}): () => void {
  if (typeof window === "undefined" || typeof document === "undefined") return () => {};
  users += 1;
  if (users === 1) running = start(options);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    users -= 1;
    if (users === 0) {
      running?.stop();
      running = null;
    }
  };
}
