// The window's modes: compact around the character, expanded beside the panel
// or around the onboarding card. One application runs at a time; when it ends
// and the wanted mode changed meanwhile, that mode is applied next, so a quick
// open-and-close always ends in the mode the state asks for.
import type { Clock } from "../core/clock";
import type { Bridge } from "../host/bridge";
import type { ShellState } from "./shellState";
import type { Store } from "./store";
import type { PageMeasure } from "./windowDom";
import {
  chooseSideBrowser,
  chooseSideDesktop,
  characterSizeFor,
  clampPanelSize,
  clampScale,
  compactPlacement,
  expandedPlacement,
  localCentre,
  PANEL_SIZE_KEY,
  parsePanelSize,
  wantedMode,
  type Box,
  type CurrentGeometry,
  type PanelAnchor,
  type Size,
} from "./windowGeometry";
import type { WindowOps } from "./windowHost";

export interface WindowModeDeps {
  store: Store<ShellState>;
  clock: Clock;
  bridge: Pick<Bridge, "captureWindowState" | "updateAlwaysOnTop">;
  ops: WindowOps;
  desktop: boolean;
  measure: () => PageMeasure;
  storage?: Pick<Storage, "getItem" | "setItem"> | null;
  log: Pick<Console, "error">;
  /** Takes the mouse back (click-through off); called after every application. */
  takeCursor: () => void;
}

export interface WindowModes {
  /** Reads the side and the anchor, then opens the panel (the double click). */
  openPanel(): Promise<void>;
  /** Opens or closes the panel as it stands (the panel's close button). */
  setPanelOpen(open: boolean): void;
  setPanelSize(size: Size): void;
  setCharacterScale(value: number): Promise<void>;
  applyAlwaysOnTop(flag: boolean): Promise<void>;
  /** Stores the window's place, size and flags, unless none changed since this call last stored them. */
  saveWindowState(): Promise<void>;
  /**
   * The page is going away: the save is sent at once, without reading the
   * window first (an unloading page may never see those answers), and once.
   */
  saveOnUnload(): void;
  /** A native window drag from the panel's header. */
  dragWindow(): Promise<void>;
  /** The key of the mode last applied (tests, diagnostics). */
  modeKey(): string | null;
  /** Resolves once no application is running. */
  settled(): Promise<void>;
  stop(): void;
}

export function createWindowModes(deps: WindowModeDeps): WindowModes {
  const { store, ops, log } = deps;
  let lastKey: string | null = null;
  let anchor: PanelAnchor | null = null;
  let running: Promise<void> | null = null;
  let again = false;
  let stopped = false;

  const stored = deps.storage?.getItem(PANEL_SIZE_KEY);
  store.set({ panelSize: parsePanelSize(stored ?? null) });

  const readGeometry = async (): Promise<CurrentGeometry> => {
    const [position, size, scale, workArea] = await Promise.all([ops.outerPosition(), ops.outerSize(), ops.scaleFactor(), ops.workArea()]);
    return { position, size, scale, workArea };
  };

  // The box is measured when the change happens, before the page draws the
  // new layout, so the window moves around where the character was.
  const apply = async (s: ShellState, box: Box | null) => {
    const mode = wantedMode(s);
    const characterSize = characterSizeFor(s.settings?.scale);
    const geometry = await readGeometry();
    const centre = localCentre(box, geometry);
    const placement = mode.expanded
      ? expandedPlacement({
          mode,
          characterSize,
          stored: { width: s.settings?.width ?? 0, height: s.settings?.height ?? 0 },
          geometry,
          centre,
          panelOpen: s.panelOpen,
          anchor,
        })
      : compactPlacement({ characterSize, geometry, centre, drawn: box !== null });
    // Sent together (in this order), so the window gets its new size and place
    // in one step rather than showing the new size at the old place first.
    // Beside the panel the layout draws the character where this placement
    // puts it, so it keeps its screen point.
    if (mode.expanded && s.panelOpen) store.set({ characterTop: placement.character.y });
    await Promise.all([ops.setMinSize(placement.minSize), ops.setSize(placement.size), ops.setPosition(placement.position)]);
    if (mode.expanded) {
      anchor = null;
      deps.takeCursor();
    }
    lastKey = mode.key;
  };

  const consider = () => {
    if (stopped || !deps.desktop) return;
    if (running) {
      again = true;
      return;
    }
    const s = store.get();
    if (s.booting || !s.settings) return;
    if (wantedMode(s).key === lastKey) return;
    running = apply(s, deps.measure().character())
      .catch((error: unknown) => log.error("Failed to apply Tavizo window mode", error))
      .finally(() => {
        running = null;
        if (again) {
          again = false;
          consider();
        }
      });
  };

  const unsubscribe = store.subscribe((s, prev) => {
    if (prev.panelOpen && !s.panelOpen) anchor = null;
    consider();
  });

  const saveWith = async (scale: number | undefined, label: string) => {
    const settings = store.get().settings;
    if (!settings) return;
    try {
      await deps.bridge.captureWindowState({ always_on_top: settings.always_on_top, scale: scale ?? settings.scale, opacity: settings.opacity });
    } catch (error) {
      log.error(label, error);
    }
  };

  // The periodic save writes the store only when the window or its flags
  // changed since its own last write: a companion that sits still does not
  // write its settings row every few seconds. Writers elsewhere (a drag's
  // end, the settings view) store the window as it stands when they run, so
  // only a change since then can make the row differ; a change of the
  // settings record forgets the last write, and a write at least every
  // minute bounds what a missed change could cost.
  const SAVE_AT_LEAST_EVERY_MS = 60_000;
  let saved: { key: string; at: number } | null = null;
  const forgetSaved = store.subscribe((s, prev) => {
    if (s.settings !== prev.settings) saved = null;
  });
  let unloadSaved = false;
  const saveIfChanged = async () => {
    const settings = store.get().settings;
    if (!settings) return;
    if (!deps.desktop) return saveWith(undefined, "Failed to save window state");
    let key: string;
    try {
      const [position, size] = await Promise.all([ops.outerPosition(), ops.outerSize()]);
      key = [position.x, position.y, size.width, size.height, settings.always_on_top, settings.scale, settings.opacity].join(",");
    } catch (error) {
      log.error("Failed to save window state", error);
      return;
    }
    const now = deps.clock.now();
    if (saved && saved.key === key && now - saved.at < SAVE_AT_LEAST_EVERY_MS) return;
    try {
      await deps.bridge.captureWindowState({ always_on_top: settings.always_on_top, scale: settings.scale, opacity: settings.opacity });
      saved = { key, at: now };
    } catch (error) {
      saved = null;
      log.error("Failed to save window state", error);
    }
  };

  return {
    async openPanel() {
      const s = store.get();
      const box = deps.measure().character();
      if (deps.desktop) {
        try {
          if (!box) throw new Error("the character is not drawn");
          const [position, scale, workArea] = await Promise.all([ops.outerPosition(), ops.scaleFactor(), ops.workArea()]);
          const local = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
          anchor = { screen: { x: position.x + local.x * scale, y: position.y + local.y * scale }, local };
          store.set({ characterTop: local.y });
          store.set({ panelSide: chooseSideDesktop({ position, scale, workArea, box, panelWidth: s.panelSize.width }) });
        } catch (error) {
          anchor = null;
          log.error("Failed to capture Tavizo anchor before opening panel", error);
        }
      } else if (box) {
        store.set({ panelSide: chooseSideBrowser({ viewportWidth: deps.measure().viewport().width, box, panelWidth: s.panelSize.width }) });
      }
      store.set({ panelOpen: true });
    },
    setPanelSize(size) {
      const next = clampPanelSize(size);
      store.set((s) => (s.panelSize.width === next.width && s.panelSize.height === next.height ? {} : { panelSize: next }));
      try {
        deps.storage?.setItem(PANEL_SIZE_KEY, JSON.stringify(next));
      } catch {
        // Storage full or refused: the size still holds for this run.
      }
    },
    async setCharacterScale(value) {
      const scale = clampScale(value);
      const settings = store.get().settings;
      if (settings) store.set({ settings: { ...settings, scale, updated_at: new Date(deps.clock.now()).toISOString() } });
      const s = store.get();
      try {
        await deps.bridge.captureWindowState({
          always_on_top: s.settings ? s.settings.always_on_top : true,
          scale,
          opacity: s.settings?.opacity ?? 1,
        });
      } catch (error) {
        log.error("Failed to save window state", error);
      }
    },
    async applyAlwaysOnTop(flag) {
      const settings = store.get().settings;
      if (settings) store.set({ settings: { ...settings, always_on_top: flag, updated_at: new Date(deps.clock.now()).toISOString() } });
      try {
        await deps.bridge.updateAlwaysOnTop(flag);
      } catch (error) {
        log.error("Failed to update always-on-top", error);
      }
    },
    saveWindowState: saveIfChanged,
    saveOnUnload() {
      if (unloadSaved || !store.get().settings) return;
      unloadSaved = true;
      void saveWith(undefined, "Failed to save window state");
    },
    setPanelOpen: (panelOpen) => store.set({ panelOpen }),
    async dragWindow() {
      if (!deps.desktop) return;
      try {
        await ops.startDragging();
      } catch (error) {
        log.error("Failed to drag Tavizo panel window", error);
      }
    },
    modeKey: () => lastKey,
    async settled() {
      while (running) await running;
    },
    stop() {
      stopped = true;
      unsubscribe();
      forgetSaved();
    },
  };
}
