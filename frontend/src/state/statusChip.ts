// The status chip under the character: a value with an optional lifetime, and
// a hard limit of 22 s after which any value that still holds is cleared.
import type { Clock, TimerId } from "../core/clock";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

const CHIP_MAX_MS = 22_000;

export interface StatusChip {
  set(value: string, timeMs?: number): void;
  clear(): void;
  stop(): void;
}

export function createStatusChip(store: Store<ShellState>, clock: Clock): StatusChip {
  let timer: TimerId | null = null;
  let maxTimer: TimerId | null = null;
  const cancel = () => {
    clock.clearTimeout(timer);
    clock.clearTimeout(maxTimer);
    timer = maxTimer = null;
  };
  const clearIf = (value: string) => {
    if (store.get().statusChip === value) store.set({ statusChip: null });
  };
  return {
    set(value, timeMs = 0) {
      cancel();
      store.set({ statusChip: value });
      if (timeMs > 0) timer = clock.setTimeout(() => clearIf(value), timeMs);
      maxTimer = clock.setTimeout(() => clearIf(value), CHIP_MAX_MS);
    },
    clear() {
      cancel();
      store.set({ statusChip: null });
    },
    stop: cancel,
  };
}
