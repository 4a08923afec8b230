// The speech bubble's text and lifetime. A bubble timer clears the bubble only
// if it still shows the text that started it.
import type { Clock, TimerId } from "../core/clock";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

export const BUBBLE_DEFAULT_MS = 4200;

export interface Bubble {
  show(text: string, timeMs?: number): void;
  hide(): void;
  stop(): void;
}

export function createBubble(store: Store<ShellState>, clock: Clock): Bubble {
  let timer: TimerId | null = null;
  return {
    show(text, timeMs = BUBBLE_DEFAULT_MS) {
      clock.clearTimeout(timer);
      store.set({ bubbleText: text });
      timer = clock.setTimeout(() => {
        timer = null;
        if (store.get().bubbleText === text) store.set({ bubbleText: null });
      }, timeMs);
    },
    hide() {
      clock.clearTimeout(timer);
      timer = null;
      store.set({ bubbleText: null });
    },
    stop() {
      clock.clearTimeout(timer);
      timer = null;
    },
  };
}
