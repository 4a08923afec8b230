// Optimistic preference saves. The view shows the new value at once; the
// stored record replaces it when the save succeeds. Only the newest save's
// result is applied, so an older answer arriving late never rolls a newer
// choice back, and callers learn whether the save succeeded before they say so.
import { clampOr } from "../core/num";
import type { Bridge, PreferenceInput } from "../host/bridge";
import type { AppConfig } from "../records";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

export interface PreferenceDeps {
  store: Store<ShellState>;
  bridge: Bridge;
  desktop: boolean;
  log: Pick<Console, "error">;
  /** Shows the short failure notice. */
  notifyFailure: () => void;
}

/** The values a save sends, prepared from a config: every preference, a few made safe. */
export function preferenceInput(config: AppConfig): PreferenceInput {
  const { onboarding_completed: _completed, ...values } = config;
  return {
    ...values,
    user_name: config.user_name ?? "",
    user_about: config.user_about ?? "",
    output_volume: clampOr(config.output_volume, 0, 1, 1),
    speech_rate: clampOr(config.speech_rate, 0.75, 2.4, 1),
    auto_start: Boolean(config.auto_start),
  };
}

export type SavePreferences = (patch: Partial<AppConfig>, failureLabel: string) => Promise<boolean>;

export function createPreferenceSaver(deps: PreferenceDeps): SavePreferences {
  let latest = 0;
  return async (patch, failureLabel) => {
    const { store, bridge } = deps;
    const merged: AppConfig = { ...store.get().config, ...patch };
    const seq = ++latest;
    store.set({ config: merged, savingPreferences: true });
    const sent = preferenceInput(merged);
    try {
      const stored = await bridge.updatePreferences(sent);
      if (seq !== latest) return true;
      const config: AppConfig = { ...stored, language: sent.language === "en" ? "en" : "id" };
      store.set({ config });
      if (deps.desktop) void bridge.setAutostartEnabled(Boolean(stored.auto_start)).catch(() => false);
      return true;
    } catch (error) {
      deps.log.error(failureLabel, error);
      if (seq === latest) deps.notifyFailure();
      return false;
    } finally {
      if (seq === latest) store.set({ savingPreferences: false });
    }
  };
}
