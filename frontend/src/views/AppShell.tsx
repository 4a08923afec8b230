// The root view: creates the shell once per mount, starts it, and draws the
// character group with the panel and the onboarding screen.
import { useEffect, useMemo } from "preact/hooks";
import type { Bridge } from "../host/bridge";
import { createShell, type Shell, type ShellDeps } from "../state/shell";
import { CompactView } from "./compact/CompactView";
import { Onboarding } from "./onboarding/Onboarding";
import { CompanionPanel } from "./panel/CompanionPanel";
import { useSelect } from "./useStore";

export interface AppShellProps {
  deps: ShellDeps;
  /** Called with the shell once it exists (diagnostics and tests). */
  onShell?: (shell: Shell) => void;
}

export function AppShell({ deps, onShell }: AppShellProps) {
  const shell = useMemo(() => createShell(deps), [deps]);
  useEffect(() => {
    onShell?.(shell);
    void shell.start();
    const online = () => shell.actions.setOnline(true);
    const offline = () => shell.actions.setOnline(false);
    const unload = () => shell.unload();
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
      shell.stop();
    };
  }, [shell]);

  const booting = useSelect(shell.store, (s) => s.booting);
  const panelOpen = useSelect(shell.store, (s) => s.panelOpen);
  const onboarding = useSelect(shell.store, (s) => s.onboarding);
  const panelSide = useSelect(shell.store, (s) => s.panelSide);
  const backupBusy = useSelect(shell.store, (s) => s.backupBusy);

  if (booting) return <div class="tavizo-shell tavizo-shell-booting" data-testid="booting" />;
  const expanded = panelOpen || onboarding;
  return (
    <div class="tavizo-shell" data-testid="shell" onContextMenu={(e) => e.preventDefault()}>
      <div class={`tavizo-layout ${expanded ? "tavizo-layout-expanded" : "tavizo-layout-compact"}${panelOpen ? ` tavizo-side-${panelSide}` : ""}`}>
        <CompactView shell={shell} />
        {panelOpen && <CompanionPanel shell={shell} bridge={deps.bridge} />}
        {onboarding && (
          <Onboarding
            shell={shell}
            bridge={deps.bridge}
            sounds={deps.sounds ?? null}
            cloud={shell.cloud.onboarding}
            onImportBackup={(file) => shell.flows.importBackup(file)}
            backupBusy={backupBusy}
            track={(name, props) => shell.hooks.trackEvent(name, props)}
          />
        )}
      </div>
    </div>
  );
}

export type { Bridge };
