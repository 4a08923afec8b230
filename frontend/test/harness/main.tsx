// The real app with its voice, plus the settings view and a hold-to-talk
// button of its own, for the browser tests of voice and settings. The page
// runs against whatever desktop host the test injects before load.
import "../../src/style.css";
import { render } from "preact";
import { useState } from "preact/hooks";
import { systemClock } from "../../src/core/clock";
import { systemRandom } from "../../src/core/random";
import { createBridge } from "../../src/host/bridge";
import { isDesktopShell } from "../../src/host/host";
import { createBrowserModeEngine } from "../../src/engine/engine";
import type { EngineCommands } from "../../src/records";
import type { App } from "../../src/app/app";
import type { PanelApp } from "../../src/views/panel/modal";
import { AppShell } from "../../src/views/AppShell";
import { SettingsView } from "../../src/views/settings/SettingsView";

let engine: EngineCommands | null = null;
const bridge = createBridge({
  clock: systemClock,
  engine: () => (engine ??= createBrowserModeEngine({ storage: window.localStorage, clock: systemClock, random: systemRandom })),
});

const sounds = {
  played: [] as string[],
  play(name: string) {
    sounds.played.push(name);
  },
  playEmotion() {},
};

function Overlay({ app }: { app: PanelApp }) {
  const [open, setOpen] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  (window as unknown as { __openSettings: () => void }).__openSettings = () => setOpen(true);
  return (
    <div>
      <button
        type="button"
        data-testid="hold-to-talk"
        style="position:fixed;left:4px;bottom:4px;z-index:80"
        onPointerDown={() => app.voice.input.pressStart()}
        onPointerUp={() => app.voice.input.pressEnd()}
      >
        mic
      </button>
      {notice && (
        <p data-testid="panel-notice" style="position:fixed;left:60px;bottom:4px;z-index:80;margin:0;color:#0ff">
          {notice}
        </p>
      )}
      {open && (
        <SettingsView
          app={app}
          bridge={bridge}
          notice={notice}
          onClose={() => setOpen(false)}
          showNotice={(text) => {
            setNotice(text);
            (window as unknown as { __notices: string[] }).__notices.push(text);
          }}
        />
      )}
    </div>
  );
}

(window as unknown as { __notices: string[] }).__notices = [];
(window as unknown as { __sounds: string[] }).__sounds = sounds.played;
const onApp = (app: App) => {
  (window as unknown as { __shell: App }).__shell = app;
  render(<Overlay app={app} />, document.getElementById("settings-root")!);
};

render(
  <AppShell deps={{ bridge, clock: systemClock, random: systemRandom, desktop: isDesktopShell(), online: true, sounds }} onApp={onApp} />,
  document.getElementById("root")!,
);
