import { describe, expect, it } from "vitest";
import {
  characterSizeFor,
  chipLook,
  chooseSideBrowser,
  chooseSideDesktop,
  compactPlacement,
  compactSize,
  expandedPlacement,
  gripPanelSize,
  limit,
  parsePanelSize,
  wantedMode,
  type Box,
  type CurrentGeometry,
} from "./windowGeometry";
import { boxOf } from "./windowDom";

const geo = (over: Partial<CurrentGeometry> = {}): CurrentGeometry => ({
  position: { x: 100, y: 100 },
  size: { width: 212, height: 360 },
  scale: 1,
  workArea: { x: 0, y: 0, width: 1920, height: 1040 },
  ...over,
});

describe("mode sizes", () => {
  it.each([
    [1, 188, 212, 360],
    [0.55, 103, 200, 275],
    [1.8, 338, 362, 510],
    [2.5, 338, 362, 510],
    [0.3, 103, 200, 275],
    ["x", 188, 212, 360],
  ])("scale %s: character %i, compact %i x %i", (scale, c, w, h) => {
    expect(characterSizeFor(scale)).toBe(c);
    expect(compactSize(c)).toEqual({ width: w, height: h });
  });

  const expanded = (scale: number, panel: { width: number; height: number }, stored: { width: number; height: number }, s = 1) =>
    expandedPlacement({
      mode: wantedMode({ panelOpen: true, onboarding: false, panelSide: "right", panelSize: panel }),
      characterSize: characterSizeFor(scale),
      stored,
      geometry: geo({ scale: s }),
      centre: { x: 106, y: 94 },
      panelOpen: true,
      anchor: null,
    }).size;

  it.each([
    ["default panel", 1, { width: 460, height: 520 }, { width: 212, height: 360 }, { width: 694, height: 560 }],
    ["widest panel at 1.8", 1.8, { width: 780, height: 860 }, { width: 212, height: 360 }, { width: 1120, height: 886 }],
    ["large stored size", 1, { width: 460, height: 520 }, { width: 1000, height: 900 }, { width: 1000, height: 900 }],
    ["larger than the limits", 1, { width: 460, height: 520 }, { width: 1300, height: 1000 }, { width: 1120, height: 920 }],
    ["grip-grown panel", 1, { width: 560, height: 548 }, { width: 212, height: 360 }, { width: 794, height: 574 }],
  ])("expanded with the %s", (_, scale, panel, stored, size) => {
    expect(expanded(scale, panel, stored)).toEqual(size);
  });

  it("at a scale factor of 1.5 the compact window is 318 x 540 physical, and so is its minimum", () => {
    const p = compactPlacement({ characterSize: 188, geometry: geo({ scale: 1.5 }), centre: { x: 106, y: 94 } });
    expect(p.size).toEqual({ width: 318, height: 540 });
    expect(p.minSize).toEqual({ width: 318, height: 540 });
  });

  it("the expanded minimum is 640 x 560 logical at every scale factor", () => {
    const p = expandedPlacement({
      mode: wantedMode({ panelOpen: true, onboarding: false, panelSide: "right", panelSize: { width: 460, height: 520 } }),
      characterSize: 188,
      stored: { width: 240, height: 240 },
      geometry: geo({ scale: 2 }),
      centre: { x: 106, y: 94 },
      panelOpen: true,
      anchor: null,
    });
    expect(p.minSize).toEqual({ width: 1280, height: 1120 });
  });
});

describe("placement", () => {
  it("compact keeps the character's screen centre and stays inside the work area", () => {
    // The character centred in a 694 x 560 window at (400, 300): centre (106, 280) local.
    const p = compactPlacement({ characterSize: 188, geometry: geo({ position: { x: 400, y: 300 }, size: { width: 694, height: 560 } }), centre: { x: 106, y: 280 } });
    // The compact layout draws the character at (106, 96): that point lands on (506, 580).
    expect(p.position).toEqual({ x: 400, y: 484 });
    expect(p.character).toEqual({ x: 106, y: 96 });
    const edge = compactPlacement({ characterSize: 188, geometry: geo({ position: { x: 1850, y: -50 } }), centre: { x: 106, y: 96 } });
    expect(edge.position).toEqual({ x: 1920 - 212, y: 0 });
    const noArea = compactPlacement({ characterSize: 188, geometry: geo({ position: { x: 1850, y: -50 }, workArea: null }), centre: { x: 106, y: 96 } });
    expect(noArea.position).toEqual({ x: 1850, y: -50 });
  });

  it("with no character drawn (a start, the onboarding card) the compact window keeps its place around the window's middle", () => {
    const restart = compactPlacement({ characterSize: 188, geometry: geo({ position: { x: 241, y: 392 }, size: { width: 212, height: 360 } }), centre: { x: 106, y: 180 }, drawn: false });
    expect(restart.position).toEqual({ x: 241, y: 392 });
    const card = compactPlacement({ characterSize: 188, geometry: geo({ position: { x: 0, y: 80 }, size: { width: 694, height: 560 } }), centre: { x: 347, y: 280 }, drawn: false });
    expect(card.position).toEqual({ x: 347 - 118, y: 80 + 280 - 266 });
  });

  it("expanded right puts the character at the left edge, left at the right edge, from the anchor", () => {
    const base = {
      characterSize: 188,
      stored: { width: 212, height: 360 },
      geometry: geo({ position: { x: 500, y: 200 } }),
      centre: { x: 106, y: 94 },
      panelOpen: true,
      anchor: { screen: { x: 606, y: 294 }, local: { x: 106, y: 94 } },
    };
    const right = expandedPlacement({ ...base, mode: wantedMode({ panelOpen: true, onboarding: false, panelSide: "right", panelSize: { width: 460, height: 520 } }) });
    // lx = 94 + 2, ly = limit(94, 96, 464) = 96.
    expect(right.position).toEqual({ x: 606 - 96, y: 294 - 96 });
    const left = expandedPlacement({ ...base, mode: wantedMode({ panelOpen: true, onboarding: false, panelSide: "left", panelSize: { width: 460, height: 520 } }) });
    expect(left.position).toEqual({ x: 606 - (694 - 96), y: 294 - 96 });
  });

  // The panel's window is held to the work area (its composer stays reachable);
  // where it fits, the character keeps its screen point, else the window moves
  // only as far as it must. The last column is where the character is drawn
  // in the window: where the window was held back, it moves inside the window
  // so it keeps its screen point (above the 56 px its chip and badges need).
  it.each([
    ["in the middle", { x: 606, y: 294 }, { x: 0, y: 0, width: 1920, height: 1040 }, { x: 606 - 96, y: 294 - 96 }, 96],
    ["100 px above the bottom", { x: 606, y: 940 }, { x: 0, y: 0, width: 1920, height: 1040 }, { x: 606 - 96, y: 1040 - 560 }, 408],
    ["300 px above the bottom", { x: 606, y: 740 }, { x: 0, y: 0, width: 1920, height: 1040 }, { x: 606 - 96, y: 1040 - 560 }, 740 - 480],
    ["past the right edge", { x: 1900, y: 294 }, { x: 0, y: 0, width: 1920, height: 1040 }, { x: 1920 - 694, y: 294 - 96 }, 96],
    ["above a panel at the top", { x: 606, y: 30 }, { x: 0, y: 32, width: 1920, height: 1008 }, { x: 606 - 96, y: 32 }, 96],
    ["on a second monitor", { x: 1930, y: 1500 }, { x: 1920, y: 0, width: 1280, height: 1024 }, { x: 1920, y: 1024 - 560 }, 408],
    ["with no work area known", { x: 1900, y: 1000 }, null, { x: 1900 - 96, y: 1000 - 96 }, 96],
  ])("the panel's window %s", (_, screen, workArea, position, drawnY) => {
    const p = expandedPlacement({
      characterSize: 188,
      stored: { width: 212, height: 360 },
      geometry: geo({ position: { x: screen.x - 106, y: screen.y - 94 }, workArea }),
      centre: { x: 106, y: 94 },
      panelOpen: true,
      anchor: { screen, local: { x: 106, y: 94 } },
      mode: wantedMode({ panelOpen: true, onboarding: false, panelSide: "right", panelSize: { width: 460, height: 520 } }),
    });
    expect(p.size).toEqual({ width: 694, height: 560 });
    expect(p.position).toEqual(position);
    expect(p.character).toEqual({ x: 96, y: drawnY });
  });

  it("onboarding centres the window on the character and holds it inside the work area", () => {
    const mode = wantedMode({ panelOpen: false, onboarding: true, panelSide: "right", panelSize: { width: 460, height: 520 } });
    expect(mode.key).toBe("expanded-center-460x520");
    const p = expandedPlacement({
      mode,
      characterSize: 188,
      stored: { width: 240, height: 240 },
      geometry: geo({ position: { x: 80, y: 80 }, size: { width: 240, height: 240 } }),
      centre: { x: 120, y: 120 },
      panelOpen: false,
      anchor: null,
    });
    expect(p.size).toEqual({ width: 694, height: 560 });
    // Centre (200, 200) on screen at (347, 120) in the window: x -147 is held to 0.
    expect(p.position).toEqual({ x: 0, y: 80 });
  });

  it("mode keys", () => {
    expect(wantedMode({ panelOpen: false, onboarding: false, panelSide: "left", panelSize: { width: 1, height: 1 } }).key).toBe("compact");
    expect(wantedMode({ panelOpen: true, onboarding: false, panelSide: "right", panelSize: { width: 460, height: 520 } }).key).toBe("expanded-right-460x520");
    expect(wantedMode({ panelOpen: true, onboarding: false, panelSide: "left", panelSize: { width: 2000, height: 100 } }).key).toBe("expanded-left-780x360");
  });
});

describe("panel side and size", () => {
  const box = (left: number): Box => boxOf({ left, top: 10, width: 188, height: 188 });
  it.each([
    ["near the right edge", 1920 - 100 - 212, "left"],
    ["in the middle of a wide screen", 840, "right"],
    ["near the left edge", 10, "right"],
  ] as const)("desktop: a character %s (x %i) opens the panel on the %s", (_, x, side) => {
    expect(chooseSideDesktop({ position: { x, y: 100 }, scale: 1, workArea: { x: 0, y: 0, width: 1920, height: 1040 }, box: box(12), panelWidth: 460 })).toBe(side);
  });

  it("desktop without a monitor: the right is unlimited", () => {
    expect(chooseSideDesktop({ position: { x: 5000, y: 0 }, scale: 1, workArea: null, box: box(12), panelWidth: 460 })).toBe("right");
  });

  it.each([
    [1000, 12, "right"],
    [500, 300, "left"],
    [500, 100, "right"],
  ] as const)("browser: viewport %i, character at %i opens %s", (vw, left, side) => {
    expect(chooseSideBrowser({ viewportWidth: vw, box: box(left), panelWidth: 460 })).toBe(side);
  });

  it.each([
    [null, 460, 520],
    ["not json", 460, 520],
    ['{"width": 2000, "height": 100}', 780, 360],
    ['{"width": 500.5, "height": "x"}', 501, 520],
    ["[]", 460, 520],
  ])("stored panel size %s loads as %i x %i", (text, w, h) => {
    expect(parsePanelSize(text)).toEqual({ width: w, height: h });
  });

  it.each([
    [{ width: 460, height: 520 }, 100, 50, { width: 694, height: 560 }, { width: 560, height: 548 }],
    [{ width: 460, height: 520 }, -400, -400, { width: 694, height: 560 }, { width: 340, height: 360 }],
    [{ width: 420, height: 560 }, 5000, 5000, { width: 1920, height: 1080 }, { width: 780, height: 860 }],
    [{ width: 420, height: 560 }, 5000, 5000, { width: 600, height: 500 }, { width: 584, height: 488 }],
    [{ width: 420, height: 560 }, -5000, -5000, { width: 300, height: 300 }, { width: 340, height: 360 }],
    [{ width: 420, height: 560 }, 10.4, -20.6, { width: 1000, height: 1000 }, { width: 430, height: 539 }],
  ])("the grip from %o by %d,%d in %o gives %o: the pointer's travel, held to the panel's limits and the view", (start, dx, dy, viewport, out) => {
    expect(gripPanelSize(start, dx, dy, viewport)).toEqual(out);
  });

  it("limit gives lo when hi is below lo", () => {
    expect(limit(5, 10, 2)).toBe(10);
    expect(limit(5, 0, 2)).toBe(2);
  });
});

describe("status chip by scale", () => {
  it.each([
    [0.3, false, "3px 10px", "9px", "0.11em", "uppercase"],
    [0.65, true, "3px 10px", "8px", "0.06em", "none"],
    [0.8, false, "3.5px 10px", "10px", "0.13em", "uppercase"],
    [1, true, "4px 12px", "10px", "0.12em", "none"],
    [1.8, false, "4px 12px", "11px", "0.18em", "uppercase"],
  ])("scale %s, compact form %s", (scale, compactForm, padding, fontSize, letterSpacing, textTransform) => {
    expect(chipLook(scale, compactForm)).toEqual({ padding, fontSize, letterSpacing, textTransform });
  });
});
