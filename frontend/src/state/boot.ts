// The start-up sequence: one bootstrap call, the OS start-at-login read,
// emotions normalised, and the whole payload taken over in one step. Nothing
// is applied once the view has gone away.
import type { Bridge } from "../host/bridge";
import type { BootstrapPayload } from "../records";
import { listed } from "./messages";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

export interface BootDeps {
  store: Store<ShellState>;
  bridge: Bridge;
  desktop: boolean;
  log: Pick<Console, "error" | "warn">;
  mounted: () => boolean;
  /** The cloud restore step, when the build names a cloud service (joins with the cloud client). */
  cloudRestore?: (payload: BootstrapPayload) => Promise<BootstrapPayload>;
}

export async function runBoot(deps: BootDeps): Promise<void> {
  const { store, bridge, desktop, log } = deps;
  if (desktop) {
    bridge.readAppVersion().then(
      (version) => deps.mounted() && store.set({ appVersion: version }),
      () => log.error("Failed to read app version"),
    );
  } else {
    store.set({ appVersion: "web" });
  }
  try {
    let payload = await bridge.bootstrapVoxa();
    if (deps.cloudRestore && payload.config.onboarding_completed) payload = await deps.cloudRestore(payload);
    let config = payload.config;
    if (desktop) {
      try {
        config = { ...config, auto_start: await bridge.readAutostartEnabled() };
      } catch {
        log.error("Failed to read native auto-start state");
      }
    }
    const messages = (Array.isArray(payload.recent_messages) ? payload.recent_messages : []).map((m) => listed(m, true));
    if (!deps.mounted()) return;
    store.set({
      settings: payload.settings,
      config,
      profile: payload.profile,
      messages,
      onboarding: payload.onboarding_needed === true,
    });
  } catch (error) {
    log.error("Failed to bootstrap Tavizo", error);
  } finally {
    if (deps.mounted()) store.set({ booting: false });
  }
}
