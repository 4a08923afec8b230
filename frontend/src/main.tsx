import "@fontsource/sora/400.css";
import "@fontsource/sora/600.css";
import "./style.css";
import { render } from "preact";
import { systemClock } from "./core/clock";
import { systemRandom } from "./core/random";
import { createBridge } from "./host/bridge";
import { isDesktopShell } from "./host/host";
import { createBrowserModeEngine } from "./engine/engine";
import { AppShell } from "./views/AppShell";
import type { EngineCommands } from "./records";

let engine: EngineCommands | null = null;
const bridge = createBridge({
  clock: systemClock,
  engine: () => (engine ??= createBrowserModeEngine({ storage: window.localStorage, clock: systemClock, random: systemRandom })),
});

// Read-only counters for the idle-cost checks of the test suite and benchmarks.
Object.defineProperty(window, "__TAVIZO_PAGE_STATS__", {
  value: Object.freeze({ shellCalls: () => bridge.shellCalls() }),
  enumerable: false,
});

const root = document.getElementById("root");
if (root) {
  const online = typeof navigator !== "undefined" && typeof navigator.onLine === "boolean" ? navigator.onLine : true;
  render(
    <AppShell deps={{ bridge, clock: systemClock, random: systemRandom, desktop: isDesktopShell(), online }} />,
    root,
  );
}
