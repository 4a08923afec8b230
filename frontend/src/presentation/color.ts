// Colour helpers for the companion's palette. Inputs are "#rrggbb" texts.

const HEX6 = /^#[0-9a-f]{6}$/;

function parseHex(text: string): [number, number, number] | null {
  const t = text.trim().toLowerCase();
  if (!HEX6.test(t)) return null;
  return [parseInt(t.slice(1, 3), 16), parseInt(t.slice(3, 5), 16), parseInt(t.slice(5, 7), 16)];
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

function toHex(channels: readonly number[]): string {
  return (
    "#" +
    channels
      .map((c) =>
        clamp(Math.round(c), 0, 255)
          .toString(16)
          .padStart(2, "0"),
      )
      .join("")
  );
}

/** Blends a towards b by t (0..1); a malformed colour returns a unchanged. */
export function mixHex(a: string, b: string, t: number): string {
  const ca = parseHex(a);
  const cb = parseHex(b);
  if (!ca || !cb) return a;
  const f = clamp(Number.isFinite(t) ? t : 0, 0, 1);
  return toHex(ca.map((v, i) => v + ((cb[i] as number) - v) * f));
}

/**
 * Shifts a colour in HSL space: hue by h degrees, saturation times s,
 * lightness plus v. A malformed base counts as white. Rounds once, at the end.
 */
export function shiftHsl(base: string, h: number, s: number, v: number): string {
  const rgb = parseHex(base) ?? [255, 255, 255];
  const [r, g, b] = rgb.map((c) => c / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  let hue = 0;
  let sat = 0;
  if (d > 0) {
    sat = d / (1 - Math.abs(2 * l - 1));
    if (max === r) hue = 60 * (((g - b) / d) % 6);
    else if (max === g) hue = 60 * ((b - r) / d + 2);
    else hue = 60 * ((r - g) / d + 4);
  }
  hue = (((hue + h) % 360) + 360) % 360;
  sat = clamp(sat * s, 0, 1);
  const light = clamp(l + v, 0, 1);
  const c = (1 - Math.abs(2 * light - 1)) * sat;
  const x = c * (1 - Math.abs(((hue / 60) % 2) - 1));
  const m = light - c / 2;
  let rgb1: [number, number, number];
  if (hue < 60) rgb1 = [c, x, 0];
  else if (hue < 120) rgb1 = [x, c, 0];
  else if (hue < 180) rgb1 = [0, c, x];
  else if (hue < 240) rgb1 = [0, x, c];
  else if (hue < 300) rgb1 = [x, 0, c];
  else rgb1 = [c, 0, x];
  return toHex(rgb1.map((ch) => (ch + m) * 255));
}
