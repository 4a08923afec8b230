// The page's short notices (the panel's, and the compact view's under the
// figure): a newer notice replaces the older one and its expiry.
import type { Clock, TimerId } from "../core/clock";

const NOTICE_DEFAULT_MS = 2200;

/** A short notice: one text with one pending expiry; a duration of 0 keeps the text until the next notice. */
export function createNotice(clock: Pick<Clock, "setTimeout" | "clearTimeout">, onChange: (text: string | null) => void) {
  let timer: TimerId | null = null;
  let current: string | null = null;
  const set = (text: string | null) => {
    current = text;
    onChange(text);
  };
  return {
    show(text: string, durationMs = NOTICE_DEFAULT_MS) {
      clock.clearTimeout(timer);
      timer = null;
      set(text);
      if (durationMs > 0) {
        timer = clock.setTimeout(() => {
          timer = null;
          set(null);
        }, durationMs);
      }
    },
    current: () => current,
    stop() {
      clock.clearTimeout(timer);
      timer = null;
    },
  };
}
