// Keeps the companion's motion cheap. Without a GPU every frame of the page is
// a software repaint of the window, and a frame costs about the same whatever
// it changes, so frames are what the page spends:
// - at rest (no pointer, key or wheel input for 15 s and no show or idle
//   motion running) the companion's continuous motion holds still: the root
//   element gets `tavizo-at-rest`, the stylesheet pauses every `kesto-`
//   animation, and nothing ticks until the next input;
// - otherwise the companion's animations advance at most 24 times a second:
//   they are paused and stepped forward together (same keyframes, same
//   timing, fewer frames);
// - an idle motion that runs at rest moves on its own: its animation steps,
//   the resting motion around it stays still.
// Nothing advances while the page is hidden.

export const REST_AFTER_MS = 15_000;
export const STEP_MS = 1000 / 24;
export const REST_CLASS = "tavizo-at-rest";
/** A step never jumps further than this (a late timer after a busy moment). */
const MAX_STEP_MS = 250;

export interface GovernorOptions {
  now?: () => number;
}

interface Governor {
  setLively(on: boolean): void;
  setIdleMotion(): void;
  stop(): void;
}

let running: Governor | null = null;
let users = 0;
let lively = false;
let idleMotion: string | null = null;

const nameOf = (a: Animation): unknown => (a as Animation & { animationName?: string }).animationName;

/** The companion's own animations (the stylesheet's `kesto-` families). */
function companionAnimations(): Animation[] {
  if (typeof document.getAnimations !== "function") return [];
  return document.getAnimations().filter((a) => {
    const name = nameOf(a);
    return typeof name === "string" && name.startsWith("kesto-");
  });
}

function start(options: GovernorOptions): Governor {
  const now = options.now ?? (() => performance.now());
  const root = document.documentElement;
  let lastInput = now();
  let lastStep = now();
  let atRest = false;
  let restTimer: ReturnType<typeof setTimeout> | null = null;
  let stepTimer: ReturnType<typeof setTimeout> | null = null;
  const hidden = () => document.visibilityState === "hidden";

  const step = () => {
    stepTimer = null;
    const t = now();
    const elapsed = Math.min(MAX_STEP_MS, Math.max(0, t - lastStep));
    lastStep = t;
    for (const a of companionAnimations()) {
      if (atRest && nameOf(a) !== idleMotion) continue;
      // A newcomer (a new face picks a new motion) is held where it starts.
      if (a.playState === "running") a.pause();
      else if (a.playState === "paused") a.currentTime = Number(a.currentTime ?? 0) + elapsed;
    }
    scheduleStep();
  };
  const scheduleStep = () => {
    if (stepTimer === null && (!atRest || idleMotion !== null) && !hidden()) stepTimer = setTimeout(step, STEP_MS);
  };
  const stopStepping = () => {
    if (stepTimer !== null) clearTimeout(stepTimer);
    stepTimer = null;
  };

  const rest = () => {
    atRest = true;
    if (idleMotion === null) stopStepping();
    root.classList.add(REST_CLASS);
  };
  const wake = () => {
    if (atRest) {
      atRest = false;
      root.classList.remove(REST_CLASS);
      lastStep = now();
    }
    scheduleStep();
    armRest();
  };
  // One timer for the next possible rest, checked when it fires: input in
  // between only moves the time it looks at.
  const armRest = () => {
    if (restTimer !== null || lively || atRest) return;
    restTimer = setTimeout(
      () => {
        restTimer = null;
        if (lively || atRest) return;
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
    else {
      lastStep = now();
      scheduleStep();
    }
  };
  const opts: AddEventListenerOptions = { passive: true, capture: true };
  const inputs = ["pointermove", "pointerdown", "keydown", "wheel"] as const;
  for (const name of inputs) window.addEventListener(name, onInput, opts);
  document.addEventListener("visibilitychange", onVisibility);
  wake();

  return {
    setLively(on) {
      if (on) wake();
      else armRest();
    },
    setIdleMotion() {
      if (!atRest) return;
      if (idleMotion === null) return stopStepping();
      if (stepTimer === null) lastStep = now();
      scheduleStep();
    },
    stop() {
      if (restTimer !== null) clearTimeout(restTimer);
      restTimer = null;
      stopStepping();
      for (const name of inputs) window.removeEventListener(name, onInput, opts);
      document.removeEventListener("visibilitychange", onVisibility);
      root.classList.remove(REST_CLASS);
      for (const a of companionAnimations()) if (a.playState === "paused") a.play();
    },
  };
}

/**
 * A show runs (or ended): while one runs the companion never rests, and its
 * motion still advances at most 24 times a second.
 */
export function setMotionLively(on: boolean): void {
  if (lively === on) return;
  lively = on;
  running?.setLively(on);
}

/**
 * An idle motion runs (the name of its animation) or ended (null). It never
 * keeps the companion from resting: at rest it is the one animation that
 * steps on, at most 24 times a second.
 */
export function setIdleMotion(name: string | null): void {
  if (idleMotion === name) return;
  idleMotion = name;
  running?.setIdleMotion();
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
