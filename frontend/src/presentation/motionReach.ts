// How far the body motions carry the figure away from its laid-out box, so
// the window's input region can cover every place the figure is drawn while
// it moves. The keyframes are the stylesheet's (translate in px, rotation in
// degrees, scale), read as numbers; between two keyframes every component
// moves monotonically (none of the timings overshoots), so sampling each
// stretch finely bounds the whole path.

/** [offset 0..1, x px, y px, rotation deg, scale x, scale y]. */
type Frame = readonly [number, number, number, number, number, number];

interface Motion {
  origin: readonly [number, number];
  frames: readonly Frame[];
}

const f = (at: number, x: number, y: number, rot: number, sx = 1, sy = sx): Frame => [at, x, y, rot, sx, sy];
const centre = [0.5, 0.5] as const;

const MOTIONS: Record<string, Motion> = {
  "kesto-feed": { origin: [0.5, 0.62], frames: [f(0, 0, 0, 0), f(0.28, 0, -2, 0, 1.012), f(0.52, 0, 1, 0, 0.995), f(0.78, 0, -1, 0, 1.008)] },
  "kesto-rest": { origin: [0.5, 0.65], frames: [f(0, 0, 0, -0.7, 0.998), f(0.5, 0, 3, 0.7, 1.002)] },
  "kesto-dance": { origin: centre, frames: [f(0, 0, 0, -1.4), f(0.25, 0, -2, 1.6), f(0.5, 0, -5, -1.2), f(0.75, 0, -1, 1.4)] },
  "kesto-sing": { origin: centre, frames: [f(0, 0, 0, 0), f(0.3, 0, -3, 0, 1.01), f(0.6, 0, -1, 0, 1.02)] },
  "kesto-dance-lg": {
    origin: centre,
    frames: [f(0, 0, 0, -2), f(0.2, 0, -5, 2.5, 1.02), f(0.4, 0, -9, -1.6, 1.01), f(0.6, 0, -5, 2, 1.03), f(0.8, 0, -2, -1.4, 1.01)],
  },
  "kesto-sing-lg": { origin: centre, frames: [f(0, 0, 0, 0), f(0.25, 0, -6, 0, 1.02), f(0.5, 0, -2, 0, 1.04), f(0.75, 0, -7, 0, 1.015)] },
  "kesto-spin": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.25, 0, -7, 90, 1.03), f(0.5, 0, -11, 180, 1.05), f(0.75, 0, -6, 270, 1.03), f(1, 0, 0, 360)],
  },
  "kesto-show": {
    origin: centre,
    frames: [
      f(0, 0, 0, 0),
      f(0.15, 0, -8, -8, 1.02),
      f(0.3, 0, -4, 9, 1.04),
      f(0.45, 0, -10, -7, 1.03),
      f(0.6, 0, -5, 8, 1.045),
      f(0.75, 0, -9, -6, 1.03),
      f(0.9, 0, -3, 6, 1.02),
    ],
  },
  "kesto-idle-zigzag": {
    origin: centre,
    frames: [f(0, 0, 0, -1.2), f(0.2, -9, -5, 2.3, 1.02), f(0.4, 11, -8, -2.1, 1.03), f(0.6, -8, -4, 2, 1.015), f(0.8, 9, -2, -1.6, 1.01)],
  },
  "kesto-idle-diagonal": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.25, 16, -14, 2.2, 1.025), f(0.5, -12, 11, -2.4, 1.03), f(0.75, 11, -9, 1.9, 1.02)],
  },
  "kesto-idle-bounce": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.22, 0, -13, 0, 1.02, 1.03), f(0.46, 0, 0, 0, 1.03, 0.96), f(0.68, 0, -8, 0, 1.015, 1.02)],
  },
  "kesto-idle-tilt": {
    origin: centre,
    frames: [f(0, 0, 0, -2), f(0.25, -6, -2, 4, 1.018), f(0.5, 5, -5, -5, 1.025), f(0.75, -4, -2, 3.6, 1.015)],
  },
  "kesto-idle-orbit": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.25, 11, -8, 5, 1.025), f(0.5, 0, -13, 0, 1.03), f(0.75, -11, -8, -5, 1.025)],
  },
  "kesto-tier-wave": { origin: centre, frames: [f(0, 0, 0, -0.9), f(0.5, 0, -3, 0.9, 1.016)] },
  "kesto-tier-glide": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.25, -8, -5, -2.6, 1.03), f(0.5, 0, -9, 0, 1.04), f(0.75, 8, -5, 2.6, 1.03)],
  },
  "kesto-tier-burst": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.22, -2, -7, -4, 1.05), f(0.44, 2, -12, 3, 1.07), f(0.66, -2, -7, -2, 1.04)],
  },
  "kesto-tier-prism": {
    origin: centre,
    frames: [f(0, 0, 0, 0), f(0.25, -3, -6, -3, 1.045), f(0.5, 0, -10, 0, 1.06), f(0.75, 3, -6, 3, 1.045)],
  },
  "kesto-tier-chaos": {
    origin: centre,
    frames: [
      f(0, 0, 0, 0),
      f(0.16, -7, -9, -5, 1.06),
      f(0.33, 5, -14, 4, 1.08),
      f(0.5, -3, -8, -3, 1.05),
      f(0.66, 7, -12, 5, 1.07),
      f(0.83, -4, -6, -2, 1.04),
    ],
  },
};

/** How far past each side of its box a motion draws the figure (px, never negative). */
export interface Reach {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const NO_REACH: Reach = { left: 0, top: 0, right: 0, bottom: 0 };
const SAMPLES = 12;
const cache = new Map<string, Reach>();

/** The reach of one motion class on a box of the given size; none for an unknown class. */
export function motionReach(motion: string | null | undefined, width: number, height: number): Reach {
  const m = motion ? MOTIONS[motion] : undefined;
  if (!m || !(width > 0) || !(height > 0)) return NO_REACH;
  const key = `${motion}|${width}|${height}`;
  const known = cache.get(key);
  if (known) return known;
  const frames = m.frames[m.frames.length - 1]![0] === 1 ? m.frames : [...m.frames, [1, ...m.frames[0]!.slice(1)] as unknown as Frame];
  const ox = width * m.origin[0];
  const oy = height * m.origin[1];
  const corners = [
    [0, 0],
    [width, 0],
    [0, height],
    [width, height],
  ] as const;
  let minX = 0;
  let minY = 0;
  let maxX = width;
  let maxY = height;
  for (let i = 0; i + 1 < frames.length; i++) {
    const a = frames[i]!;
    const b = frames[i + 1]!;
    for (let s = 0; s <= SAMPLES; s++) {
      const t = s / SAMPLES;
      const [, x, y, rot, sx, sy] = a.map((v, k) => v + (b[k]! - v) * t) as unknown as Frame;
      const r = (rot * Math.PI) / 180;
      const cos = Math.cos(r);
      const sin = Math.sin(r);
      for (const [cx, cy] of corners) {
        const dx = (cx - ox) * sx;
        const dy = (cy - oy) * sy;
        const px = ox + x + dx * cos - dy * sin;
        const py = oy + y + dx * sin + dy * cos;
        minX = Math.min(minX, px);
        maxX = Math.max(maxX, px);
        minY = Math.min(minY, py);
        maxY = Math.max(maxY, py);
      }
    }
  }
  const reach = { left: -minX, top: -minY, right: maxX - width, bottom: maxY - height };
  cache.set(key, reach);
  return reach;
}

/** Two motions on nested elements: the outer one carries the inner one's reach along. */
export function addReach(a: Reach, b: Reach): Reach {
  return { left: a.left + b.left, top: a.top + b.top, right: a.right + b.right, bottom: a.bottom + b.bottom };
}

export function knownMotion(motion: string): boolean {
  return motion in MOTIONS;
}
