// The window's geometry as plain arithmetic: mode sizes, where the window goes
// so the character stays on its screen point, the panel's side and size. No
// window calls here; the window controller reads the geometry, asks these
// functions, and sets what they return.
import { nearest } from "../core/num";

export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
/** A rectangle with its origin and extent. */
export interface Area extends Point, Size {}
/** A drawn box inside the window, in the page's logical pixels. */
export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

const CHARACTER_BASE = 188;
const SCALE_MIN = 0.55;
const SCALE_MAX = 1.8;
const PANEL_WIDTH = { min: 340, max: 780, initial: 460 } as const;
const PANEL_HEIGHT = { min: 360, max: 860, initial: 520 } as const;
const EXPANDED_WIDTH = { min: 640, max: 1120 } as const;
const EXPANDED_HEIGHT = { min: 560, max: 920 } as const;
const STORED_FLOOR = { width: 200, height: 206 } as const;
export const PANEL_SIZE_KEY = "tavizo-chat-panel-size-v1";
const SIDE_GAP = 16;

export type ModeSide = "center" | "left" | "right";

/** lo when hi < lo, else v held to lo..hi. */
export function limit(v: number, lo: number, hi: number): number {
  return hi < lo ? lo : Math.min(hi, Math.max(lo, v));
}

export function clampScale(value: unknown): number {
  const v = typeof value === "number" && Number.isFinite(value) ? value : 1;
  return Math.min(SCALE_MAX, Math.max(SCALE_MIN, v));
}

export function characterSizeFor(scale: unknown): number {
  return nearest(CHARACTER_BASE * clampScale(scale));
}

/** The compact window in logical pixels for character size C. */
export function compactSize(c: number): Size {
  return { width: Math.max(200, nearest(c + 24)), height: Math.max(240, nearest(c + 172)) };
}

export function clampPanelSize(size: Size): Size {
  return {
    width: limit(nearest(size.width), PANEL_WIDTH.min, PANEL_WIDTH.max),
    height: limit(nearest(size.height), PANEL_HEIGHT.min, PANEL_HEIGHT.max),
  };
}

/** The stored panel size; anything unreadable gives the default. */
export function parsePanelSize(text: string | null | undefined): Size {
  let parsed: unknown = null;
  try {
    parsed = text == null ? null : JSON.parse(text);
  } catch {
    parsed = null;
  }
  const record = parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
  const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
  return {
    width: finite(record.width) ? limit(nearest(record.width), PANEL_WIDTH.min, PANEL_WIDTH.max) : PANEL_WIDTH.initial,
    height: finite(record.height) ? limit(nearest(record.height), PANEL_HEIGHT.min, PANEL_HEIGHT.max) : PANEL_HEIGHT.initial,
  };
}

/** The panel size while its grip is dragged by (dx, dy) inside a viewport. */
export function gripPanelSize(start: Size, dx: number, dy: number, viewport: Size): Size {
  return {
    width: Math.min(Math.min(PANEL_WIDTH.max, Math.max(PANEL_WIDTH.min, viewport.width - 16)), Math.max(PANEL_WIDTH.min, nearest(start.width + dx))),
    height: Math.min(
      Math.min(PANEL_HEIGHT.max, Math.max(PANEL_HEIGHT.min, viewport.height - 12)),
      Math.max(PANEL_HEIGHT.min, nearest(start.height + dy)),
    ),
  };
}

export interface ModeWanted {
  expanded: boolean;
  side: ModeSide;
  panel: Size;
  key: string;
}

export function wantedMode(input: { panelOpen: boolean; onboarding: boolean; panelSide: "left" | "right"; panelSize: Size }): ModeWanted {
  const expanded = input.panelOpen || input.onboarding;
  const panel = clampPanelSize(input.panelSize);
  const side: ModeSide = input.onboarding ? "center" : input.panelSide;
  const key = expanded ? `expanded-${side}-${panel.width}x${panel.height}` : "compact";
  return { expanded, side, panel, key };
}

/** What the window reads before a mode is applied. */
export interface CurrentGeometry {
  /** Outer position, physical. */
  position: Point;
  /** Outer size, physical. */
  size: Size;
  scale: number;
  workArea: Area | null;
}

export interface PanelAnchor {
  /** The character's centre on the screen, physical. */
  screen: Point;
  /** The same centre inside the window, logical. */
  local: Point;
}

export interface Placement {
  minSize: Size;
  size: Size;
  position: Point;
  /** Where the character's centre is drawn in the placed window (logical). */
  character: Point;
}

/** The layout box's inner margin on the sides and, in compact mode, at the top (0.125rem in the stylesheet). */
const LAYOUT_MARGIN = 2;
/** The room the expanded layout keeps under the character for its chip and badges (the stylesheet's 56 px). */
const EXPANDED_ROOM_BELOW = 56;

/** Where the compact layout draws the character's centre: at the top, centred. */
function compactCentre(c: number): Point {
  return { x: compactSize(c).width / 2, y: LAYOUT_MARGIN + c / 2 };
}

const physical = (v: number, s: number) => Math.max(1, nearest(v * s));

function intoArea(x: number, y: number, w: number, h: number, area: Area | null): Point {
  if (!area) return { x, y };
  return { x: limit(x, area.x, area.x + area.width - w), y: limit(y, area.y, area.y + area.height - h) };
}

/** The character's centre inside the window: its box, else the window's middle. */
export function localCentre(box: Box | null, geometry: CurrentGeometry): Point {
  if (box) return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  return { x: geometry.size.width / (2 * geometry.scale), y: geometry.size.height / (2 * geometry.scale) };
}

export interface PlacementInput {
  mode: ModeWanted;
  characterSize: number;
  /** The stored window size (physical) from the last payload. */
  stored: Size;
  geometry: CurrentGeometry;
  centre: Point;
  panelOpen: boolean;
  anchor: PanelAnchor | null;
}

export function expandedPlacement(input: PlacementInput): Placement {
  const { geometry, mode } = input;
  const s = geometry.scale;
  const c = input.characterSize;
  const e = input.panelOpen ? 2 : 8;
  const w0 = Math.max(STORED_FLOOR.width, nearest(input.stored.width / s));
  const h0 = Math.max(STORED_FLOOR.height, nearest(input.stored.height / s));
  const cw = Math.max(200, nearest(c + 24));
  const w = limit(Math.max(Math.max(EXPANDED_WIDTH.min, cw + mode.panel.width + 22), w0), EXPANDED_WIDTH.min, EXPANDED_WIDTH.max);
  const h = limit(Math.max(h0, Math.max(EXPANDED_HEIGHT.min, mode.panel.height + 26)), EXPANDED_HEIGHT.min, EXPANDED_HEIGHT.max);
  const wp = physical(w, s);
  const hp = physical(h, s);
  const wantedX = mode.side === "center" ? w / 2 : mode.side === "right" ? c / 2 + e : w - c / 2 - e;
  const lx = limit(wantedX, c / 2 + e, w - c / 2 - e);
  const anchor = input.panelOpen ? input.anchor : null;
  // Beside the panel the character is drawn wherever the window needs it,
  // above the room its chip and badges take; onboarding draws it on its own.
  const lowest = input.panelOpen ? h - c / 2 - EXPANDED_ROOM_BELOW - e : h - c / 2 - e;
  const ly = limit(anchor ? anchor.local.y : input.centre.y, c / 2 + e, lowest);
  const screen = anchor ? anchor.screen : { x: geometry.position.x + input.centre.x * s, y: geometry.position.y + input.centre.y * s };
  let position = { x: nearest(screen.x - lx * s), y: nearest(screen.y - ly * s) };
  // Onboarding and the panel alike stay inside the work area, so the card's
  // buttons and the panel's composer are never below the screen's edge.
  position = intoArea(position.x, position.y, wp, hp, geometry.workArea);
  // A window held back by the work area's edge moves under the character:
  // the character keeps its screen point as far as the window lets it.
  const drawnY = input.panelOpen ? limit((screen.y - position.y) / s, c / 2 + e, lowest) : ly;
  return {
    minSize: { width: physical(EXPANDED_WIDTH.min, s), height: physical(EXPANDED_HEIGHT.min, s) },
    size: { width: wp, height: hp },
    position,
    character: { x: lx, y: drawnY },
  };
}

export function compactPlacement(input: Omit<PlacementInput, "mode" | "stored" | "panelOpen" | "anchor"> & { drawn?: boolean }): Placement {
  const { geometry } = input;
  const s = geometry.scale;
  const c = input.characterSize;
  const compact = compactSize(c);
  const wp = physical(compact.width, s);
  const hp = physical(compact.height, s);
  // The window's point where the compact layout draws the character lands on
  // the character's last screen centre, so closing the panel leaves it where
  // it stood. With no character drawn yet (a start, the onboarding card) the
  // centre is only the window's middle: the window then keeps its place.
  const drawnAt = compactCentre(c);
  const { x: lx, y: ly } =
    input.drawn === false ? { x: limit(input.centre.x, c / 2, compact.width - c / 2), y: limit(input.centre.y, c / 2, compact.height - c / 2) } : drawnAt;
  const gx = geometry.position.x + input.centre.x * s;
  const gy = geometry.position.y + input.centre.y * s;
  const position = intoArea(nearest(gx - lx * s), nearest(gy - ly * s), wp, hp, geometry.workArea);
  return { minSize: { width: wp, height: hp }, size: { width: wp, height: hp }, position, character: drawnAt };
}

/** The panel's side when a double click opens it inside the desktop shell. */
export function chooseSideDesktop(input: { position: Point; scale: number; workArea: Area | null; box: Box; panelWidth: number }): "left" | "right" {
  const s = input.scale;
  const need = limit(nearest(input.panelWidth), PANEL_WIDTH.min, PANEL_WIDTH.max) * s + SIDE_GAP * s;
  const left = input.position.x + input.box.left * s;
  const right = input.position.x + input.box.right * s;
  const areaLeft = input.workArea ? input.workArea.x : 0;
  const areaRight = input.workArea ? input.workArea.x + input.workArea.width : Number.POSITIVE_INFINITY;
  const roomRight = areaRight - right;
  const roomLeft = left - areaLeft;
  const fitsRight = roomRight >= need;
  const fitsLeft = roomLeft >= need;
  if (fitsRight && !fitsLeft) return "right";
  if (fitsLeft && !fitsRight) return "left";
  return roomRight >= roomLeft ? "right" : "left";
}

/** The same choice in a browser, against the viewport. */
export function chooseSideBrowser(input: { viewportWidth: number; box: Box; panelWidth: number }): "left" | "right" {
  const need = limit(nearest(input.panelWidth), PANEL_WIDTH.min, PANEL_WIDTH.max) + SIDE_GAP;
  const roomRight = input.viewportWidth - input.box.right;
  const roomLeft = input.box.left;
  return roomRight >= need || roomRight >= roomLeft ? "right" : "left";
}

/** The status chip's inner margin and type by the clamped scale; the compact form while progress shows or the text is long. */
export function chipLook(scale: unknown, compactForm: boolean): { padding: string; fontSize: string; letterSpacing: string; textTransform: "none" | "uppercase" } {
  const s = clampScale(scale);
  const [padding, compactType, normalType] =
    s <= 0.65 ? ["3px 10px", ["8px", "0.06em"], ["9px", "0.11em"]] : s <= 0.85 ? ["3.5px 10px", ["9px", "0.08em"], ["10px", "0.13em"]] : ["4px 12px", ["10px", "0.12em"], ["11px", "0.18em"]];
  const [fontSize, letterSpacing] = compactForm ? compactType : normalType;
  return { padding, fontSize: fontSize!, letterSpacing: letterSpacing!, textTransform: compactForm ? "none" : "uppercase" };
}
