// Line memory: the keys a behaviour used recently, so a line is not said
// twice in a row of draws. A set for lookups and a queue in insertion order;
// past the cap the oldest key is forgotten.

export class LineMemory {
  private readonly keys = new Set<string>();
  private readonly queue: string[] = [];
  constructor(readonly cap: number) {}

  has(key: string): boolean {
    return this.keys.has(key);
  }

  add(key: string): void {
    if (this.keys.has(key)) return;
    this.keys.add(key);
    this.queue.push(key);
    while (this.queue.length > this.cap) {
      const oldest = this.queue.shift()!;
      this.keys.delete(oldest);
    }
  }

  get size(): number {
    return this.queue.length;
  }
}

/** A memory key: the tag parts joined with colons, then the lower-cased line. */
export function lineKey(parts: readonly string[], line: string): string {
  return [...parts, line.toLowerCase()].join(":");
}

/** Joins parts with single blanks, collapsing runs of white space, trimmed. */
export function joinParts(parts: readonly (string | null | undefined)[]): string {
  return parts
    .filter((p): p is string => typeof p === "string" && p !== "")
    .join(" ")
    .replace(/\s+/gu, " ")
    .trim();
}

export interface DrawOptions {
  attempts: number;
  /** Longest line kept, in characters; Infinity for no limit. */
  maxLength: number;
  memory: LineMemory;
  keyParts: readonly string[];
  fallback: string;
}

/**
 * Draws up to `attempts` candidate lines; the first that fits the length and
 * is not in the memory is remembered and returned, else the fallback.
 */
export function drawFresh(build: () => string, options: DrawOptions): string {
  for (let i = 0; i < options.attempts; i += 1) {
    const line = build();
    if (Array.from(line).length > options.maxLength) continue;
    const key = lineKey(options.keyParts, line);
    if (options.memory.has(key)) continue;
    options.memory.add(key);
    return line;
  }
  return options.fallback;
}
