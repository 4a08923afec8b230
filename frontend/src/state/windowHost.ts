// The desktop shell's window operations as typed calls. Sizes and places
// crossing here are physical pixels (the input region alone is in the page's
// logical pixels); a reply of the wrong shape is an error, so a broken read
// never turns into a window placed at 0,0.
import type { Bridge } from "../host/bridge";
import type { Area, Point, Size } from "./windowGeometry";

/** A rectangle of the window in the page's logical pixels. */
export interface RegionRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The part of the window that takes the pointer: all of it, or these rectangles (none: everything passes through). */
export type InputRegion = { whole: true } | { whole: false; rects: RegionRect[] };

export interface WindowOps {
  outerPosition(): Promise<Point>;
  outerSize(): Promise<Size>;
  scaleFactor(): Promise<number>;
  /** The current monitor's work area, or null when no monitor is known. */
  workArea(): Promise<Area | null>;
  setMinSize(size: Size): Promise<void>;
  setSize(size: Size): Promise<void>;
  setPosition(point: Point): Promise<void>;
  setInputRegion(region: InputRegion): Promise<void>;
  startDragging(): Promise<void>;
}

const num = (v: unknown, what: string): number => {
  if (typeof v !== "number" || !Number.isFinite(v)) throw new Error(`unreadable ${what}`);
  return v;
};
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === "object" ? (v as Record<string, unknown>) : {});

function readPoint(v: unknown): Point {
  const r = rec(v);
  return { x: num(r.x, "x"), y: num(r.y, "y") };
}

function readSize(v: unknown): Size {
  const r = rec(v);
  return { width: num(r.width, "width"), height: num(r.height, "height") };
}

function readWorkArea(monitor: unknown): Area | null {
  if (monitor == null) return null;
  const area = rec(rec(monitor).workArea);
  return { ...readPoint(area.position), ...readSize(area.size) };
}

export function windowOps(bridge: Pick<Bridge, "window">): WindowOps {
  const op = (name: string, args?: Record<string, unknown>) => bridge.window(name, args);
  return {
    outerPosition: async () => readPoint(await op("outer_position")),
    outerSize: async () => readSize(await op("outer_size")),
    async scaleFactor() {
      const s = num(await op("scale_factor"), "scale factor");
      return s > 0 ? s : 1;
    },
    workArea: async () => readWorkArea(await op("current_monitor")),
    async setMinSize(size) {
      await op("set_min_size", { width: size.width, height: size.height });
    },
    async setSize(size) {
      await op("set_size", { width: size.width, height: size.height });
    },
    async setPosition(point) {
      await op("set_position", { x: point.x, y: point.y });
    },
    async setInputRegion(region) {
      await op("set_input_region", region.whole ? { whole: true } : { rects: region.rects });
    },
    async startDragging() {
      await op("start_dragging");
    },
  };
}
