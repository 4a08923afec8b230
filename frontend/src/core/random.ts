// The page's one source of randomness, injected like the clock so that tests
// can pin every draw.

export interface Random {
  /** A uniform draw in [0, 1). */
  next(): number;
}

export const systemRandom: Random = { next: () => Math.random() };

/** rand(n): a uniform integer k with 0 <= k < n. */
export function randInt(random: Random, n: number): number {
  if (!(n > 0)) return 0;
  return Math.min(n - 1, Math.floor(random.next() * n));
}

/** A uniformly drawn element, or undefined for an empty list. */
export function pick<T>(random: Random, list: readonly T[]): T | undefined {
  return list.length === 0 ? undefined : list[randInt(random, list.length)];
}

/** A fixed sequence of draws for tests; repeats its last value when used up. */
export function sequenceRandom(values: readonly number[]): Random {
  let i = 0;
  return {
    next() {
      const v = values[Math.min(i, values.length - 1)] ?? 0;
      i += 1;
      return v;
    },
  };
}
