// The pointer on the character and the window's click-through. The window is
// larger than the character and transparent, so only the hit areas take the
// mouse: the page tells the host their rectangles whenever they change, and
// the host makes them the window's input region; elsewhere clicks go through
// to the desktop. Presses drag the window, a click makes a click line, a
// double click opens the panel.
import type { Clock, TimerId } from "../core/clock";
import { nearest } from "../core/num";
import type { Random } from "../core/random";
import type { ShellState } from "./shellState";
import { playSound, type ShellSounds } from "./sounds";
import type { Sparks } from "./sparks";
import type { Store } from "./store";
import type { PageMeasure } from "./windowDom";
import { clampScale, type Box, type Point } from "./windowGeometry";
import type { InputRegion, RegionRect, WindowOps } from "./windowHost";

const CLICK_DELAY_MS = 230;
const DRAG_THRESHOLD_PX = 6;
const HOVER_SPARK_GAP_MS = 320;
// A native drag moves the window out of the page's sight: the window manager
// (or GTK, without one) holds the pointer, and the release reaches the page
// early, late or not at all. So the window is watched while a drag may run,
// and its place is saved each time it has come to rest.
const DRAG_WATCH_MS = 100;
const DRAG_REST_MS = 200;
const DRAG_WATCH_END_MS = 4000;


/** What the hit areas are made of, as drawn. */
export interface HitMeasure {
  character: Box;
  bubble: Box | null;
  quickChat: { box: Box; focused: boolean; hasText: boolean } | null;
}

const within = (p: Point, box: Box, margin: number) =>
  p.x >= box.left - margin && p.x <= box.right + margin && p.y >= box.top - margin && p.y <= box.bottom + margin;

const characterMargin = (scale: number) => Math.max(4, 8 * clampScale(scale));
const EDGE_MARGIN = 4;

/**
 * Whether a point in the window takes the mouse: the character's box widened
 * by max(4, 8 x scale), the bubble's by 4, and the quick-chat field's by 4 (or
 * always while it has focus or holds text, so it can be reached and left).
 */
export function insideHitArea(p: Point, m: HitMeasure, scale: number): boolean {
  if (within(p, m.character, characterMargin(scale))) return true;
  if (m.bubble && within(p, m.bubble, EDGE_MARGIN)) return true;
  if (m.quickChat && (m.quickChat.focused || m.quickChat.hasText || within(p, m.quickChat.box, EDGE_MARGIN))) return true;
  return false;
}

/**
 * Whether a pointer in the window stands over the companion, where hover
 * sparks belong: the character's hit area or the bubble's. The quick-chat
 * field takes the mouse but makes no sparks, and while it has focus or holds
 * text (the whole window then takes the mouse) neither does the rest of the window.
 */
function overCompanion(p: Point, m: HitMeasure, scale: number): boolean {
  return within(p, m.character, characterMargin(scale)) || (m.bubble !== null && within(p, m.bubble, EDGE_MARGIN));
}

/** The whole pixels of the closed interval [lo, hi], as a start and a count. */
function pixels(lo: number, hi: number): [number, number] {
  const first = Math.ceil(lo);
  return [first, Math.max(0, Math.floor(hi) - first + 1)];
}

function widened(box: Box, margin: number): RegionRect | null {
  const [x, width] = pixels(box.left - margin, box.right + margin);
  const [y, height] = pixels(box.top - margin, box.bottom + margin);
  return width > 0 && height > 0 ? { x, y, width, height } : null;
}

/**
 * The hit areas as the window's input region: a pointer on a whole pixel lies
 * in one of the rectangles exactly when `insideHitArea` counts it inside (the
 * bounds included, as the pointer rules have it).
 */
export function hitRegion(m: HitMeasure, scale: number): InputRegion {
  if (m.quickChat && (m.quickChat.focused || m.quickChat.hasText)) return { whole: true };
  const rects = [
    widened(m.character, characterMargin(scale)),
    m.bubble ? widened(m.bubble, EDGE_MARGIN) : null,
    m.quickChat ? widened(m.quickChat.box, EDGE_MARGIN) : null,
  ];
  return { whole: false, rects: rects.filter((r): r is RegionRect => r !== null) };
}

/** The region the window should have: all of it while the panel, onboarding, booting or a press hold the pointer. */
export function wantedRegion(s: ShellState, measure: PageMeasure, pressed: boolean): { region: InputRegion; hits: HitMeasure | null } {
  if (s.panelOpen || s.onboarding || s.booting || pressed) return { region: { whole: true }, hits: null };
  const character = measure.character();
  // Nothing drawn to measure: the window takes the mouse rather than losing it.
  if (!character) return { region: { whole: true }, hits: null };
  // While a motion carries the figure, the region covers where it is drawn.
  const drawn = measure.characterDrawn?.() ?? character;
  const hits: HitMeasure = { character: drawn, bubble: measure.bubble(), quickChat: measure.quickChat() };
  return { region: hitRegion(hits, s.settings?.scale ?? 1), hits };
}

const regionKey = (r: InputRegion) => (r.whole ? "whole" : r.rects.map((k) => `${k.x},${k.y},${k.width},${k.height}`).join(";"));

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
  sparks: Sparks;
  /** The lines a click and a drag give. */
  lines: PointerLines;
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
  /** The region the window has (all of it at start; null after a failed update). */
  inputRegion(): InputRegion | null;
  /** The page's layout moved or resized something the hit areas are made of. */
  layoutChanged(): void;
  /** A real pointer move inside the window (page coordinates): hover sparks. */
  hover(p: Point): void;
  press(p: PointerPress): void;
  move(p: PointerPress): void;
  release(p: PointerPress, cancelled: boolean): void;
  click(): void;
  doubleClick(): Promise<void>;
  /** Focusing the quick-chat field: an interaction, and the field keeps the mouse. */
  quickChatFocused(): void;
  stop(): void;
}

/** The state the hit areas depend on; a change of any of them measures again. */
const regionInputs = (s: ShellState) =>
  [
    s.panelOpen,
    s.onboarding,
    s.booting,
    s.pointerPressed,
    clampScale(s.settings?.scale),
    s.bubbleText,
    s.bubblePlacement,
    s.bubbleSqueezed,
    s.bubblePosition,
    s.composerText === "",
    s.chatPending,
    s.online,
    s.profile?.activity_state ?? null,
    s.performance,
    s.idleMotion,
  ] as const;

export function createPointer(deps: PointerDeps): Pointer {
  const { store, clock, random, ops, log } = deps;
  let pressed: { id: number; x: number; y: number; moved: boolean; dragStarted: boolean } | null = null;
  let suppressNextClick = false;
  let clickTimer: TimerId | null = null;
  let stopped = false;
  let lastHoverSpark = Number.NEGATIVE_INFINITY;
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
  const { lines } = deps;

  // The input region: measured after the page has drawn a change (one timer
  // turn later), sent only when it differs from what the window has, one
  // update at a time and always the newest.
  // The host gives every page that starts a window that takes the whole pointer.
  let taken: InputRegion | null = { whole: true };
  let takenKey: string | null = regionKey({ whole: true });
  let hits: HitMeasure | null = null;
  let measureTimer: TimerId | null = null;
  let sending = false;
  let resend = false;

  const send = async () => {
    if (sending) {
      resend = true;
      return;
    }
    sending = true;
    try {
      do {
        resend = false;
        const wanted = wantedRegion(store.get(), deps.measure(), pressed !== null);
        hits = wanted.hits;
        const key = regionKey(wanted.region);
        if (key === takenKey || stopped) continue;
        try {
          await ops.setInputRegion(wanted.region);
          taken = wanted.region;
          takenKey = key;
        } catch (error) {
          taken = null;
          takenKey = null;
          log.error("Failed to update the window's input region", error);
        }
      } while (resend && !stopped);
    } finally {
      sending = false;
    }
  };

  const refresh = (now = false) => {
    if (!deps.desktop || stopped) return;
    if (now) {
      clock.clearTimeout(measureTimer);
      measureTimer = null;
      void send();
      return;
    }
    if (measureTimer !== null) return;
    measureTimer = clock.setTimeout(() => {
      measureTimer = null;
      void send();
    }, 0);
  };

  let inputs: readonly unknown[] = regionInputs(store.get());
  const unsubscribe = deps.desktop
    ? store.subscribe((s) => {
        const next = regionInputs(s);
        if (next.some((v, i) => !Object.is(v, inputs[i]))) {
          inputs = next;
          refresh();
        }
      })
    : () => {};
  refresh();

  const onboarding = () => store.get().onboarding;

  return {
    inputRegion: () => taken,
    layoutChanged: () => refresh(),
    hover(p) {
      const s = store.get();
      if (!deps.desktop || !hits || pressed || s.booting || s.onboarding || s.panelOpen) return;
      if (!overCompanion(p, hits, s.settings?.scale ?? 1)) return;
      if (clock.now() - lastHoverSpark < HOVER_SPARK_GAP_MS || random.next() > 0.36) return;
      lastHoverSpark = clock.now();
      deps.sparks.spawn(p.x, p.y);
    },
    press(p) {
      pressed = { ...p, moved: false, dragStarted: false };
      store.set({ pointerPressed: true });
      refresh(true);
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
      refresh();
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
      playSound(deps.sounds, store.get(), "tap");
      await deps.openPanel();
    },
    quickChatFocused() {
      deps.markInteraction();
      refresh();
    },
    stop() {
      stopped = true;
      unsubscribe();
      clock.clearTimeout(measureTimer);
      measureTimer = null;
      clock.clearTimeout(clickTimer);
      clickTimer = null;
      clock.clearTimeout(dragWatch);
      watching = false;
      pressed = null;
      suppressNextClick = false;
    },
  };
}
