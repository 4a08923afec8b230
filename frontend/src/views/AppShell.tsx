// The root view: creates the app once per mount, starts it, and draws the
// character group with the panel and the onboarding screen.
import { useEffect, useMemo } from "preact/hooks";
import type { Bridge } from "../host/bridge";
import { createApp, type App, type AppDeps } from "../app/app";
import { CompactView } from "./compact/CompactView";
import { Onboarding } from "./onboarding/Onboarding";
import { CompanionPanel } from "./panel/CompanionPanel";
import { useSelect } from "./useStore";

export interface AppShellProps {
  deps: AppDeps;
  /** Called with the app once it exists (diagnostics and tests). */
  onApp?: (app: App) => void;
}

export function AppShell({ deps, onApp }: AppShellProps) {
  const app = useMemo(() => createApp(deps), [deps]);
  useEffect(() => {
    onApp?.(app);
    void app.start();
    const online = () => app.setOnline(true);
    const offline = () => app.setOnline(false);
    const unload = () => app.unload();
    const menu = (e: Event) => e.preventDefault();
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    window.addEventListener("beforeunload", unload);
    window.addEventListener("contextmenu", menu, true);
    return () => {
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
      window.removeEventListener("beforeunload", unload);
      window.removeEventListener("contextmenu", menu, true);
      app.stop();
    };
  }, [app]);

  const booting = useSelect(app.store, (s) => s.booting);
  const panelOpen = useSelect(app.store, (s) => s.panelOpen);
  const onboarding = useSelect(app.store, (s) => s.onboarding);
  const panelSide = useSelect(app.store, (s) => s.panelSide);
  const backupBusy = useSelect(app.store, (s) => s.backupBusy);

  if (booting) return <div class="tavizo-shell tavizo-shell-booting" data-testid="booting" />;
  const expanded = panelOpen || onboarding;
  return (
    <div class="tavizo-shell" data-testid="shell" onContextMenu={(e) => e.preventDefault()}>
      <div class={`tavizo-layout ${expanded ? "tavizo-layout-expanded" : "tavizo-layout-compact"}${panelOpen ? ` tavizo-side-${panelSide}` : ""}`}>
        <CompactView app={app} />
        {panelOpen && <CompanionPanel app={app} bridge={deps.bridge} />}
        {onboarding && (
          <Onboarding
            app={app}
            bridge={deps.bridge}
            sounds={deps.sounds ?? null}
            cloud={app.cloud.onboarding}
            onImportBackup={(file) => app.flows.importBackup(file)}
            backupBusy={backupBusy}
            track={(name, props) => app.trackEvent(name, props)}
          />
        )}
      </div>
    </div>
  );
}

export type { Bridge };
