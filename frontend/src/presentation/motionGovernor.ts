// Keeps the resting companion cheap. Its stylesheet animations never stop,
// and without a GPU every frame of them is a software repaint of the window:
// at the display's rate that costs a large share of a core for a character
// that is only breathing. While nobody interacts with it and no show runs,
// the governor pauses the page's animations and advances them itself a few
// times a second (same keyframes, same timing, fewer frames). Any pointer or
// key input, or a performance or idle motion on the character, hands the
// animations back to the engine at full rate. Nothing advances while the page
// is hidden.

export interface GovernorOptions {
  /** Frames per second while resting. */
  restingFps?: number;
  /** How long input keeps the full rate, in ms. */
  wakeMs?: number;
  now?: () => number;
}

/** Body motions of a show or an idle motion (set on the character, not on the figure). */
const LIVELY =
  ":is(.kesto-dance-lg, .kesto-sing-lg, .kesto-spin, .kesto-show, .kesto-idle-zigzag, .kesto-idle-diagonal," +
  " .kesto-idle-bounce, .kesto-idle-tilt, .kesto-idle-orbit):not(.kesto-figure)";

let running: (() => void) | null = null;
let users = 0;

function start(options: GovernorOptions): () => void {
  const restingFps = options.restingFps ?? 2;
  const wakeMs = options.wakeMs ?? 15000;
  const now = options.now ?? (() => performance.now());
  let lastInput = -Infinity;
  let lastTick = now();
  let governing = false;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const animations = (): Animation[] => (typeof document.getAnimations === "function" ? document.getAnimations() : []);

  // While governing, an animation that starts (a new face picks a new motion
  // variant every blink) is paused before its first frame instead of running
  // at full rate until the next tick.
  let watcher: MutationObserver | null = null;
  const pauseNewcomers = () => {
    if (!governing) return;
    for (const a of animations()) if (a.playState === "running") a.pause();
  };
  const watch = (on: boolean) => {
    if (typeof MutationObserver === "undefined") return;
    if (on && !watcher) {
      watcher = new MutationObserver(pauseNewcomers);
      watcher.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ["class", "style"] });
    } else if (!on && watcher) {
      watcher.disconnect();
      watcher = null;
    }
  };

  const release = () => {
    if (!governing) return;
    governing = false;
    watch(false);
    for (const a of animations()) if (a.playState === "paused") a.play();
  };

  const tick = () => {
    timer = null;
    const t = now();
    const elapsed = t - lastTick;
    lastTick = t;
    if (document.visibilityState === "hidden") {
      schedule();
      return;
    }
    const lively = t - lastInput < wakeMs || document.querySelector(LIVELY) !== null;
    if (lively) {
      release();
    } else {
      const wasGoverning = governing;
      governing = true;
      watch(true);
      for (const a of animations()) {
        if (a.playState !== "paused") a.pause();
        else if (wasGoverning) {
          const current = Number(a.currentTime ?? 0);
          a.currentTime = current + elapsed;
        }
      }
    }
    schedule();
  };

  const schedule = () => {
    if (timer === null) timer = setTimeout(tick, 1000 / restingFps);
  };

  const onInput = () => {
    lastInput = now();
    release();
  };
  const opts: AddEventListenerOptions = { passive: true, capture: true };
  window.addEventListener("pointermove", onInput, opts);
  window.addEventListener("pointerdown", onInput, opts);
  window.addEventListener("keydown", onInput, opts);
  window.addEventListener("wheel", onInput, opts);
  schedule();

  return () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    window.removeEventListener("pointermove", onInput, opts);
    window.removeEventListener("pointerdown", onInput, opts);
    window.removeEventListener("keydown", onInput, opts);
    window.removeEventListener("wheel", onInput, opts);
    release();
  };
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
      running?.();
      running = null;
    }
  };
}
