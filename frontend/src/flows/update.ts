// The self-update: a scheduled check at start (when the last one is older than
// the period) and every 30 minutes, a manual check from the settings view, and
// the download, install and restart of what the shell's updater finds.
import { text } from "../lines/shellTexts";
import { playSound } from "../state/sounds";
import type { ShellState } from "../state/shellState";
import {
  UPDATE_CHECKING,
  UPDATE_DOWNLOADING_BUBBLE,
  UPDATE_FAILED,
  UPDATE_FOUND,
  UPDATE_FOUND_BUBBLE,
  UPDATE_INSTALLED,
  UPDATE_INSTALLED_BUBBLE,
  UPDATE_LATEST,
} from "./texts";
import type { FlowDeps, KeyValueStorage } from "./types";

export const UPDATE_PERIOD_MS = 1_800_000;
export const LAST_CHECK_KEY = "tavizo-updater-last-check-v1";
export const INSTALLING_KEY = "tavizo-updater-installing-version-v1";

export interface Updater {
  /** One check; a manual one reports its outcome in the notice. */
  check(manual: boolean): Promise<void>;
  /** Starts following the state: the schedule and the installing-version rule. */
  start(): void;
  stop(): void;
}

function safeStorage(storage: KeyValueStorage | null | undefined): KeyValueStorage {
  const fallback = new Map<string, string>();
  const s = storage ?? null;
  const guard = <T>(fn: () => T, otherwise: T): T => {
    try {
      return fn();
    } catch {
      return otherwise;
    }
  };
  return {
    getItem: (k) => (s ? guard(() => s.getItem(k), null) : (fallback.get(k) ?? null)),
    setItem: (k, v) => (s ? guard(() => s.setItem(k, v), undefined) : void fallback.set(k, v)),
    removeItem: (k) => (s ? guard(() => s.removeItem(k), undefined) : void fallback.delete(k)),
  };
}

export function createUpdater(deps: FlowDeps): Updater {
  const { store, bridge, clock, log, desktop } = deps;
  const storage = safeStorage(deps.storage === undefined ? globalThis.localStorage : deps.storage);
  const language = () => store.get().config.language;
  let running = false;
  let timer: ReturnType<typeof clock.setTimeout> | null = null;
  let unsubscribe: (() => void) | null = null;
  // An interrupted install leaves its version in storage; that version gets
  // one attempt in each run, so it is never skipped for good.
  const attempted = new Set<string>();

  const notice = (appUpdateNotice: string) => store.set({ appUpdateNotice });

  async function check(manual: boolean): Promise<void> {
    if (!desktop || running) return;
    running = true;
    store.set({ appUpdateChecking: true });
    if (manual) notice(text(UPDATE_CHECKING, language()));
    try {
      const update = await bridge.checkAppUpdate();
      if (!update) {
        const current = store.get().appVersion;
        store.set({ appLatestVersion: current });
        if (manual) notice(text(UPDATE_LATEST, language(), { version: current }));
        return;
      }
      const version = update.version;
      store.set({ appLatestVersion: version });
      if (storage.getItem(INSTALLING_KEY) === version && attempted.has(version)) return;
      attempted.add(version);
      storage.setItem(INSTALLING_KEY, version);
      notice(text(UPDATE_FOUND, language(), { version }));
      deps.bubble.show(text(UPDATE_FOUND_BUBBLE, language(), { version }), 6200);
      playSound(deps.sounds, store.get(), "receive");
      deps.bubble.show(text(UPDATE_DOWNLOADING_BUBBLE, language(), { version }), 6000);
      await bridge.downloadAndInstallAppUpdate();
      storage.removeItem(INSTALLING_KEY);
      notice(text(UPDATE_INSTALLED, language(), { version }));
      deps.bubble.show(text(UPDATE_INSTALLED_BUBBLE, language()), 3600);
      await bridge.restartApp();
    } catch (error) {
      log.error("Failed to check/install updater", error);
      notice(text(UPDATE_FAILED, language()));
      storage.removeItem(INSTALLING_KEY);
    } finally {
      running = false;
      store.set({ appUpdateChecking: false });
    }
  }

  const scheduledCheck = () => {
    storage.setItem(LAST_CHECK_KEY, String(clock.now()));
    void check(false);
  };

  const arm = () => {
    timer = clock.setTimeout(() => {
      scheduledCheck();
      arm();
    }, UPDATE_PERIOD_MS);
  };

  const restartSchedule = (s: ShellState) => {
    clock.clearTimeout(timer);
    timer = null;
    if (!desktop || s.booting || s.onboarding) return;
    const last = Number(storage.getItem(LAST_CHECK_KEY) ?? "0");
    if (!Number.isFinite(last) || clock.now() - last > UPDATE_PERIOD_MS) scheduledCheck();
    arm();
  };

  // The version whose install was started is dropped once it is the one running.
  const settleInstalled = (version: string) => {
    if (version !== "unknown" && storage.getItem(INSTALLING_KEY) === version) storage.removeItem(INSTALLING_KEY);
  };

  return {
    check,
    start() {
      if (unsubscribe) return;
      settleInstalled(store.get().appVersion);
      restartSchedule(store.get());
      unsubscribe = store.subscribe((s, prev) => {
        if (s.appVersion !== prev.appVersion) settleInstalled(s.appVersion);
        if (
          s.config !== prev.config ||
          s.appVersion !== prev.appVersion ||
          s.panelOpen !== prev.panelOpen ||
          s.booting !== prev.booting ||
          s.onboarding !== prev.onboarding
        )
          restartSchedule(s);
      });
    },
    stop() {
      unsubscribe?.();
      unsubscribe = null;
      clock.clearTimeout(timer);
      timer = null;
    },
  };
}
