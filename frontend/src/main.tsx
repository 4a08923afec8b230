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
import { createSoundEngine, type SoundName } from "./presentation/sound";
import type { AvatarEmotion } from "./presentation/faces";
import { buildCloudSettings, resolveCloudSettings } from "./cloud/config";
import type { CloudEnv } from "./cloud/controller";

let engine: EngineCommands | null = null;
const bridge = createBridge({
  clock: systemClock,
  engine: () => (engine ??= createBrowserModeEngine({ storage: window.localStorage, clock: systemClock, random: systemRandom })),
});

// Read-only counters for the idle-cost checks of the test suite and benchmarks.
Object.defineProperty(window, "__TAVIZO_PAGE_STATS__", {
  value: Object.freeze({ shellCalls: () => bridge.shellCalls(), shellCallsByCommand: () => bridge.shellCallsByCommand() }),
  enumerable: false,
});

// Inside the shell the effects play through the desktop's sound server.
const soundEngine = createSoundEngine(undefined, {
  effects: isDesktopShell()
    ? { play: (name, tones, volume) => bridge.playEffect(name, tones.map((t) => [t.freq, t.ms, t.pauseMs, t.gain] as const), volume) }
    : undefined,
});
soundEngine.resumeOnFirstGesture();
// The shell has already decided whether a sound may play and how loud.
const sounds = {
  play: (name: string, volume: number) => soundEngine.playSound(name as SoundName, true, volume),
  playEmotion: (face: string, volume: number) => soundEngine.playEmotionSound(face as AvatarEmotion | "bored", true, volume),
};
const music = {
  start: (req: Parameters<typeof soundEngine.startPerformanceMusic>[0]) => soundEngine.startPerformanceMusic(req),
  stop: () => soundEngine.stopPerformanceMusic(),
};

// Off unless the build named a usable service; then the page talks to it directly.
const cloudSettings = resolveCloudSettings(buildCloudSettings(), (text) => console.warn(text));
const cloud: CloudEnv | null = cloudSettings
  ? {
      settings: cloudSettings,
      fetch: (url, init) => window.fetch(url, { ...init, credentials: "omit" }),
      storage: window.localStorage,
    }
  : null;

const root = document.getElementById("root");
if (root) {
  const online = typeof navigator !== "undefined" && typeof navigator.onLine === "boolean" ? navigator.onLine : true;
  render(
    <AppShell deps={{ bridge, clock: systemClock, random: systemRandom, desktop: isDesktopShell(), online, sounds, music, cloud }} />,
    root,
  );
}
