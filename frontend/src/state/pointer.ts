// The pointer on the character and the window's click-through. The window is
// larger than the character and transparent, so a poll asks many times a
// second whether the cursor is over something of ours; elsewhere the window
// lets the mouse through to the desktop. Presses drag the window, a click
// makes a click line, a double click opens the panel.
import type { Clock, TimerId } from "../core/clock";
import { nearest } from "../core/num";
import { randInt, type Random } from "../core/random";
import { soundVolume, type ShellSounds } from "./reactions";
import type { ShellState } from "./shellState";
import type { Store } from "./store";
import type { PageMeasure } from "./windowDom";
import { clampScale, type Box, type Point } from "./windowGeometry";
import type { WindowOps } from "./windowHost";

export const POLL_MS = 70;
export const CLICK_DELAY_MS = 230;
export const DRAG_THRESHOLD_PX = 6;
const HOVER_SPARK_GAP_MS = 320;
// A native drag moves the window out of the page's sight: the window manager
// (or GTK, without one) holds the pointer, and the release reaches the page
// early, late or not at all. So the window is watched while a drag may run,
// and its place is saved each time it has come to rest.
export const DRAG_WATCH_MS = 100;
export const DRAG_REST_MS = 200;
const DRAG_WATCH_END_MS = 4000;
const SPARK_CAP = 12;

export type SparkKind = "ring" | "star" | "pulse" | "comet";
export interface Spark {
  id: number;
  x: number;
  y: number;
  size: number;
  hue: number;
  kind: SparkKind;
}
const SPARK_KINDS: readonly SparkKind[] = ["ring", "star", "ring", "star", "pulse", "comet", "pulse"];

const within = (p: Point, box: Box, margin: number) =>
  p.x >= box.left - margin && p.x <= box.right + margin && p.y >= box.top - margin && p.y <= box.bottom + margin;

/**
 * Whether a point in the window takes the mouse: the character's box widened
 * by max(4, 8 x scale), the bubble's by 4, and the quick-chat field's by 4 (or
 * always while it has focus or holds text, so it can be reached and left).
 */
export function insideHitArea(p: Point, m: { character: Box; bubble: Box | null; quickChat: { box: Box; focused: boolean; hasText: boolean } | null }, scale: number): boolean {
  if (within(p, m.character, Math.max(4, 8 * clampScale(scale)))) return true;
  if (m.bubble && within(p, m.bubble, 4)) return true;
  if (m.quickChat && (m.quickChat.focused || m.quickChat.hasText || within(p, m.quickChat.box, 4))) return true;
  return false;
}

export interface PointerLines {
  /** The click line, 230 ms after a single click. */
  click(): void;
  /** The moved line after a drag over d px. */
  moved(distance: number): void;
}

export interface PointerDeps {
  store: Store<ShellState>;
  clock: Clock;
  random: Random;
  ops: WindowOps;
  desktop: boolean;
  measure: () => PageMeasure;
  log: Pick<Console, "error">;
  sounds: ShellSounds | null;
  markInteraction(): void;
  openPanel(): Promise<void>;
  saveWindowState(): Promise<void>;
}

export interface PointerPress {
  id: number;
  x: number;
  y: number;
}

export interface Pointer {
  setClickThrough(flag: boolean): Promise<void>;
  clickThrough(): boolean;
  press(p: PointerPress): void;
  move(p: PointerPress): void;
  release(p: PointerPress, cancelled: boolean): void;
  click(): void;
  doubleClick(): Promise<void>;
  /** Focusing the quick-chat field takes the mouse back. */
  quickChatFocused(): void;
  spawnSpark(x: number, y: number): void;
  burst(kind: "soft" | "lively"): void;
  setLines(lines: Partial<PointerLines>): void;
  stop(): void;
}

export function createPointer(deps: PointerDeps): Pointer {
  const { store, clock, random, ops, log } = deps;
  let last = false;
  let pressed: { id: number; x: number; y: number; moved: boolean; dragStarted: boolean } | null = null;
  let suppressNextClick = false;
  let clickTimer: TimerId | null = null;
  let pollTimer: TimerId | null = null;
  let generation = 0;
  let stopped = false;
  let sparkCounter = 0;
  let lastHoverSpark = Number.NEGATIVE_INFINITY;
  const sparkTimers = new Set<TimerId>();
  let dragWatch: TimerId | null = null;
  let watching = false;

  const watchDrag = () => {
    clock.clearTimeout(dragWatch);
    watching = true;
    let last: Point | null = null;
    let stillSince = clock.now();
    let saved = false;
    const tick = async () => {
      dragWatch = null;
      let p = last;
      try {
        p = await ops.outerPosition();
      } catch {
        // Read again at the next tick.
      }
      if (stopped || !watching) return;
      const now = clock.now();
      if (p && (!last || p.x !== last.x || p.y !== last.y)) {
        last = p;
        stillSince = now;
        saved = false;
      } else if (!saved && now - stillSince >= DRAG_REST_MS) {
        saved = true;
        if (store.get().settings) void deps.saveWindowState();
      }
      if (saved && now - stillSince >= DRAG_WATCH_END_MS) {
        watching = false;
        return;
      }
      dragWatch = clock.setTimeout(() => void tick(), DRAG_WATCH_MS);
    };
    void tick();
  };
  let lines: PointerLines = { click() {}, moved() {} };

  const setClickThrough = async (flag: boolean) => {
    if (!deps.desktop || flag === last) return;
    try {
      await ops.setIgnoreCursorEvents(flag);
      last = flag;
    } catch (error) {
      log.error("Failed to update cursor ignore mode", error);
    }
  };

  const spawnSpark = (x: number, y: number) => {
    const id = ++sparkCounter;
    const kind = SPARK_KINDS[randInt(random, SPARK_KINDS.length)]!;
    const size = kind === "star" ? 14 + random.next() * 16 : 20 + random.next() * 28;
    const hue = 176 + random.next() * 68;
    store.set((s) => ({ sparks: [...s.sparks.slice(-(SPARK_CAP - 1)), { id, x, y, size, hue, kind }] }));
    const life = kind === "pulse" ? 920 + randInt(random, 260) : 760 + randInt(random, 300);
    const timer = clock.setTimeout(() => {
      sparkTimers.delete(timer);
      store.set((s) => (s.sparks.some((k) => k.id === id) ? { sparks: s.sparks.filter((k) => k.id !== id) } : {}));
    }, life);
    sparkTimers.add(timer);
  };

  const poll = async (gen: number) => {
    try {
      const s = store.get();
      if (s.panelOpen || s.onboarding || s.booting || pressed) {
        await setClickThrough(false);
        return;
      }
      const m = deps.measure();
      const character = m.character();
      if (!character) {
        await setClickThrough(false);
        return;
      }
      const [cursor, position, scale] = await Promise.all([ops.cursorPosition(), ops.outerPosition(), ops.scaleFactor()]);
      if (gen !== generation) return;
      const p = { x: (cursor.x - position.x) / scale, y: (cursor.y - position.y) / scale };
      const now = store.get();
      const inside = insideHitArea(p, { character, bubble: m.bubble(), quickChat: m.quickChat() }, now.settings?.scale ?? 1);
      if (inside && !now.booting && !now.onboarding && clock.now() - lastHoverSpark >= HOVER_SPARK_GAP_MS && random.next() <= 0.36) {
        lastHoverSpark = clock.now();
        spawnSpark(p.x, p.y);
      }
      await setClickThrough(!inside);
    } catch (error) {
      log.error("Failed to poll cursor pass-through", error);
    } finally {
      if (!stopped && gen === generation) pollTimer = clock.setTimeout(() => void poll(gen), POLL_MS);
    }
  };

  const pollInputs = (s: ShellState) => `${clampScale(s.settings?.scale)}|${s.booting}|${s.onboarding}|${s.panelOpen}`;
  let inputs = "";
  const restartPoll = () => {
    generation += 1;
    clock.clearTimeout(pollTimer);
    pollTimer = null;
    void setClickThrough(false);
    last = false;
    if (!stopped) void poll(generation);
  };
  const unsubscribe = deps.desktop
    ? store.subscribe((s) => {
        const next = pollInputs(s);
        if (next !== inputs) {
          inputs = next;
          restartPoll();
        }
      })
    : () => {};
  if (deps.desktop) {
    inputs = pollInputs(store.get());
    void poll(generation);
  }

  const onboarding = () => store.get().onboarding;

  return {
    setClickThrough,
    clickThrough: () => last,
    press(p) {
      pressed = { ...p, moved: false, dragStarted: false };
      store.set({ pointerPressed: true });
      void setClickThrough(false);
    },
    move(p) {
      if (!pressed || p.id !== pressed.id) return;
      if (Math.abs(p.x - pressed.x) > DRAG_THRESHOLD_PX || Math.abs(p.y - pressed.y) > DRAG_THRESHOLD_PX) {
        pressed.moved = true;
        if (deps.desktop && !pressed.dragStarted) {
          pressed.dragStarted = true;
          ops.startDragging().catch((error: unknown) => log.error("Failed to start dragging window", error));
          watchDrag();
        }
      }
    },
    release(p, cancelled) {
      if (!pressed || p.id !== pressed.id) return;
      const was = pressed;
      pressed = null;
      store.set({ pointerPressed: false });
      if (!cancelled && was.moved) {
        suppressNextClick = true;
        const d = nearest(Math.hypot(p.x - was.x, p.y - was.y));
        if (!onboarding()) {
          deps.markInteraction();
          lines.moved(d);
        }
        // While the drag is watched, its rest is saved (this release may
        // have come before the window stopped).
        if (!watching && store.get().settings) void deps.saveWindowState();
      }
      void setClickThrough(false);
    },
    click() {
      if (suppressNextClick) {
        suppressNextClick = false;
        return;
      }
      if (onboarding()) return;
      deps.markInteraction();
      clock.clearTimeout(clickTimer);
      clickTimer = clock.setTimeout(() => {
        clickTimer = null;
        lines.click();
      }, CLICK_DELAY_MS);
    },
    async doubleClick() {
      clock.clearTimeout(clickTimer);
      clickTimer = null;
      if (onboarding()) return;
      deps.markInteraction();
      const s = store.get();
      if (s.config.sound_effects_enabled) deps.sounds?.play("tap", soundVolume(s, 1));
      await deps.openPanel();
    },
    quickChatFocused() {
      deps.markInteraction();
      void setClickThrough(false);
    },
    spawnSpark,
    burst(kind) {
      const box = deps.measure().character();
      if (!box) return;
      const [n, fx, fy] = kind === "soft" ? [2, 0.4, 0.36] : [3, 0.58, 0.5];
      const cx = box.left + box.width / 2;
      const cy = box.top + box.height / 2;
      for (let i = 0; i < n; i += 1) spawnSpark(cx + (random.next() - 0.5) * fx * box.width, cy + (random.next() - 0.5) * fy * box.height);
    },
    setLines(next) {
      lines = { ...lines, ...next };
    },
    stop() {
      stopped = true;
      generation += 1;
      unsubscribe();
      clock.clearTimeout(pollTimer);
      clock.clearTimeout(clickTimer);
      clickTimer = null;
      clock.clearTimeout(dragWatch);
      watching = false;
      for (const t of sparkTimers) clock.clearTimeout(t);
      sparkTimers.clear();
      pressed = null;
      suppressNextClick = false;
    },
  };
}
