// Deterministic hashing and a small seeded generator. The companion's look and
// its performance tunes are derived from these, so the constants must never
// change: the same inputs have to give the same companion on every machine.

const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;

/** FNV-1a over UTF-16 code units; units above 255 are mixed in whole. */
export function fnv1a32(text: string): number {
  let h = FNV_OFFSET;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, FNV_PRIME) >>> 0;
  }
  return h >>> 0;
}

/** Linear congruential generator yielding numbers in [0, 1). */
export function seededRandom(seed: number): () => number {
  let s = ((seed >>> 0) ^ 2738958700) >>> 0;
  return () => {
    s = (Math.imul(1664525, s) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

/** A uniform source in [0, 1); injected so tests can fix the draws. */
export type RandomSource = () => number;
