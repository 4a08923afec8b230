const DURATION = /^\s*(\d+(?:\.\d+)?|\.\d+)(ms|s)\s*$/;

/**
 * Divides a CSS duration ("1.2s", "650ms") by a speed factor clamped to
 * 0.72..2.4. Milliseconds round to whole numbers, seconds to two decimals.
 * Anything that is not a positive duration comes back unchanged.
 */
export function scaleDuration(text: string, factor: number): string {
  const m = DURATION.exec(text);
  if (!m) return text;
  const value = Number(m[1]);
  const unit = m[2] as "ms" | "s";
  if (!(value > 0)) return text;
  const f = Math.min(2.4, Math.max(0.72, Number.isFinite(factor) ? factor : 1));
  const scaled = value / f;
  if (unit === "ms") return `${Math.round(scaled)}ms`;
  return `${Math.round(scaled * 100) / 100}s`;
}
