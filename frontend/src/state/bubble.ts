// The speech bubble: its text, how long a text stays, the pop sound, and where
// the bubble goes around the character. A timer clears the bubble only if it
// still shows the text that started it, so a late timer never hides a newer
// text.
import type { Clock, TimerId } from "../core/clock";
import { nearest } from "../core/num";
import type { BubblePlacement, BubblePosition, ShellState } from "./shellState";
import { playSound, type ShellSounds } from "./sounds";
import type { Store } from "./store";
import type { Box, Size } from "./windowGeometry";

const BUBBLE_DEFAULT_MS = 4200;
const BUBBLE_MAX_MS = 30_000;
const BUBBLE_LIFE_MS = 6_800;
const BUBBLE_LIFE_WAITING_MS = 8_600;
const BUBBLE_SOUND_GAP_MS = 1_200;

export interface Bubble {
  show(text: string, timeMs?: number): void;
  /** A write without a timer of its own (the maximum life still applies). */
  write(text: string | null): void;
  hide(): void;
  stop(): void;
}

/** Line ends as LF, no blanks before a break, at most one blank line, single spaces, trimmed. */
export function normalizeBubbleText(text: string): string {
  return text
    .replace(/\r\n/g, "\n")
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .replace(/[ \t]{2,}/g, " ")
    .trim();
}

/** How long a text asks to stay: its length times 38 (panel open) or 56 ms, at least the given time, at most 30 s. */
export function bubbleDuration(text: string, timeMs: number, panelOpen: boolean): number {
  return Math.min(BUBBLE_MAX_MS, Math.max(timeMs, nearest(text.length * (panelOpen ? 38 : 56))));
}

export function createBubble(store: Store<ShellState>, clock: Clock, sounds: ShellSounds | null = null): Bubble {
  let timer: TimerId | null = null;
  let lifeTimer: TimerId | null = null;
  let lastSound = Number.NEGATIVE_INFINITY;

  const cancelOwn = () => {
    clock.clearTimeout(timer);
    timer = null;
  };

  const startLife = (s: ShellState) => {
    clock.clearTimeout(lifeTimer);
    lifeTimer = null;
    const text = s.bubbleText;
    if (!text) return;
    lifeTimer = clock.setTimeout(
      () => {
        lifeTimer = null;
        if (store.get().bubbleText === text) {
          cancelOwn();
          store.set({ bubbleText: null });
        }
      },
      s.listening || s.chatPending ? BUBBLE_LIFE_WAITING_MS : BUBBLE_LIFE_MS,
    );
  };

  const unsubscribe = store.subscribe((s, prev) => {
    if (!s.bubbleText) {
      if (prev.bubbleText) {
        clock.clearTimeout(lifeTimer);
        lifeTimer = null;
        if (s.bubblePosition !== null || s.bubblePlacement !== "above" || s.bubbleSqueezed) {
          store.set({ bubblePlacement: "above", bubbleSqueezed: false, bubblePosition: null });
        }
      }
      return;
    }
    const textChanged = s.bubbleText !== prev.bubbleText;
    if (textChanged || s.listening !== prev.listening || s.chatPending !== prev.chatPending) startLife(s);
    const flagsChanged =
      s.onboarding !== prev.onboarding || s.panelOpen !== prev.panelOpen || s.chatPending !== prev.chatPending || s.listening !== prev.listening;
    if ((textChanged || flagsChanged) && !s.onboarding && !s.panelOpen && !s.chatPending && !s.listening) {
      const now = clock.now();
      if (now - lastSound >= BUBBLE_SOUND_GAP_MS && playSound(sounds, s, "bubble_pop", 0.66)) lastSound = now;
    }
  });

  return {
    show(text, timeMs = BUBBLE_DEFAULT_MS) {
      const shown = normalizeBubbleText(text);
      cancelOwn();
      if (shown === "") {
        store.set({ bubbleText: null });
        return;
      }
      store.set({ bubbleText: shown });
      timer = clock.setTimeout(() => {
        timer = null;
        if (store.get().bubbleText === shown) store.set({ bubbleText: null });
      }, bubbleDuration(shown, timeMs, store.get().panelOpen));
    },
    write(text) {
      store.set({ bubbleText: text === null || text === "" ? null : text });
    },
    hide() {
      cancelOwn();
      store.set({ bubbleText: null });
    },
    stop() {
      cancelOwn();
      clock.clearTimeout(lifeTimer);
      lifeTimer = null;
      unsubscribe();
    },
  };
}

export interface BubbleLayoutInput {
  /** The character's box. */
  character: Box;
  /** The bubble's drawn box, with the element's offset sizes as the fallback. */
  bubble: { width: number; height: number; offsetWidth: number; offsetHeight: number };
  viewport: Size;
  panelOpen: boolean;
  /** The panel's box when the panel is drawn. */
  panel: Box | null;
  /** The top of the quick-chat field when it is drawn (compact mode). */
  quickChatTop: number | null;
}

export interface BubbleBounds {
  a: number;
  c: number;
  l: number;
  g: number;
  bmax: number;
}

function bubbleBounds(input: Omit<BubbleLayoutInput, "bubble">): BubbleBounds {
  const r = input.character;
  const [a, m, g] = input.panelOpen ? [48, 22, 8] : [50, 10, 14];
  let c = m;
  let l = input.viewport.width - m;
  if (input.panel) {
    if (input.panel.left > r.left) l = Math.min(l, input.panel.left - 10);
    else if (input.panel.right < r.right) c = Math.max(c, input.panel.right + 10);
  }
  const bmax =
    !input.panelOpen && input.quickChatTop !== null ? Math.max(a + 120, input.quickChatTop - 8) : input.viewport.height - 10;
  return { a, c, l, g, bmax };
}

export interface BubbleLayout {
  placement: BubblePlacement;
  squeezed: boolean;
  position: BubblePosition;
}

/** Above the character when it fits, else below, else the larger side, squeezed. */
export function placeBubble(input: BubbleLayoutInput): BubbleLayout {
  const r = input.character;
  const { a, c, l, g, bmax } = bubbleBounds(input);
  const d = Math.max(24, l - c);
  const wmin = Math.max(24, Math.min(180, d - 2));
  const wmax = Math.max(wmin, Math.min(560, d));
  const measuredW = input.bubble.width || input.bubble.offsetWidth || wmax;
  const w = Math.max(wmin, Math.min(wmax, measuredW));
  const measuredH = input.bubble.height || input.bubble.offsetHeight || (input.panelOpen ? 108 : 88);
  const h = Math.max(input.panelOpen ? 96 : 82, measuredH);
  const above = r.top - h - g;
  const below = r.bottom + g;
  const fitsAbove = above >= a;
  const fitsBelow = below + h <= bmax;
  let placement: BubblePlacement;
  let top: number;
  if (fitsAbove) {
    placement = "above";
    top = above;
  } else if (fitsBelow) {
    placement = "below";
    top = below;
  } else {
    placement = input.viewport.height - r.bottom >= r.top ? "below" : "above";
    top = Math.max(a, Math.min(bmax - h, placement === "below" ? below : above));
  }
  top = Math.max(a, Math.min(top, bmax - h));
  const centre = r.left + r.width / 2;
  const left = Math.max(c + w / 2, Math.min(l - w / 2, centre));
  const width = Math.max(wmin, Math.min(wmax, 2 * Math.min(left - c, l - left)));
  return { placement, squeezed: !fitsAbove && !fitsBelow, position: { left, top, width, maxWidth: width } };
}

/** The pass after drawing: moves a bubble that came out of its bounds back in; null when nothing moved. */
export function correctBubble(
  layout: { placement: BubblePlacement; position: BubblePosition },
  drawn: Box,
  input: Omit<BubbleLayoutInput, "bubble">,
): { placement: BubblePlacement; position: BubblePosition } | null {
  const r = input.character;
  const { a, c, l, g, bmax } = bubbleBounds(input);
  let { left, top } = layout.position;
  let placement = layout.placement;
  let applied = false;
  if (drawn.top < a) {
    applied = true;
    if (r.bottom + g + drawn.height <= bmax) {
      placement = "below";
      top = r.bottom + g;
    } else top += a - drawn.top;
  } else if (drawn.bottom > bmax) {
    applied = true;
    if (r.top - g - drawn.height >= a) {
      placement = "above";
      top = r.top - g - drawn.height;
    } else top -= drawn.bottom - bmax;
  }
  if (drawn.left < c) {
    applied = true;
    left += c - drawn.left;
  } else if (drawn.right > l) {
    applied = true;
    left -= drawn.right - l;
  }
  if (!applied) return null;
  left = Math.max(c + drawn.width / 2, Math.min(l - drawn.width / 2, left));
  top = Math.max(a, Math.min(bmax - drawn.height, top));
  const old = layout.position;
  const moved = Math.abs(left - old.left) >= 0.5 || Math.abs(top - old.top) >= 0.5;
  return { placement, position: moved ? { ...old, left, top } : old };
}
