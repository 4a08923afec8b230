// Time as the page's logic sees it. Views and controllers never read
// Date.now() or the global timers directly, so tests can drive them with a
// fake clock and the browser-mode engine can be run at any instant.

export type TimerId = number;

export interface Clock {
  /** Milliseconds since the Unix epoch. */
  now(): number;
  setTimeout(fn: () => void, ms: number): TimerId;
  clearTimeout(id: TimerId | null | undefined): void;
  /** Local hour 0..23 and minute 0..59 of an instant (the engine's hour rows). */
  localTime(ms: number): { hour: number; minute: number };
}

export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms) as unknown as TimerId,
  clearTimeout: (id) => {
    if (id != null) globalThis.clearTimeout(id as unknown as ReturnType<typeof setTimeout>);
  },
  localTime: (ms) => {
    const d = new Date(ms);
    return { hour: d.getHours(), minute: d.getMinutes() };
  },
};

/** The form every instant the page writes takes: ISO 8601 UTC with milliseconds. */
export function isoAt(ms: number): string {
  return new Date(ms).toISOString();
}

/** Parses an instant; null for an empty or unparsable text. */
export function parseInstant(text: unknown): number | null {
  if (typeof text !== "string" || text.trim() === "") return null;
  const ms = Date.parse(text);
  return Number.isFinite(ms) ? ms : null;
}
