// The page in a fake desktop host on fake timers with a random source the test scripts.
import { systemClock } from "../src/core/clock";
import type { Random } from "../src/core/random";
import { createBridge } from "../src/host/bridge";
import { createFakeHost, type FakeAnswer, type FakeHost } from "./fakeHost";
import type { EngineCommands } from "../src/records";
import { createApp, type App } from "../src/app/app";

export interface ScriptedRandom extends Random {
  /** Values handed out first, in order. */
  queue: number[];
  /** The value once the queue is empty. */
  fallback: number;
  draws: number;
}

export function scriptedRandom(fallback = 0.99): ScriptedRandom {
  const r: ScriptedRandom = {
    queue: [],
    fallback,
    draws: 0,
    next() {
      r.draws += 1;
      return r.queue.length > 0 ? r.queue.shift()! : r.fallback;
    },
  };
  return r;
}

export function playShell(answers: Record<string, FakeAnswer>, opts: { online?: boolean; fallback?: number } = {}) {
  const host: FakeHost = createFakeHost({ "plugin:app|version": "1.0.0", "plugin:autostart|is_enabled": false, ...answers });
  const errors: unknown[][] = [];
  const sounds: Array<[string, number]> = [];
  const spoken: string[] = [];
  const log = { error: (...a: unknown[]) => void errors.push(a), warn: (...a: unknown[]) => void errors.push(a) };
  const random = scriptedRandom(opts.fallback ?? 0.99);
  const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
  const shell: App = createApp({
    bridge,
    clock: systemClock,
    random,
    desktop: true,
    online: opts.online ?? true,
    log,
    sounds: { play: (name, volume) => void sounds.push([name, volume]), playEmotion: () => {} },
  });
  // Play and chat speak through the voice output; the test hears the lines.
  shell.voice.output.speakLine = async (line) => {
    spoken.push(line);
    return "played";
  };
  return { shell, host, errors, random, sounds, spoken };
}

import { createBubble } from "../src/state/bubble";
import { createFaces } from "../src/state/faces";
import { startLoops } from "../src/state/loops";
import { initialShellState, type ShellState } from "../src/state/shellState";
import { createStatusChip } from "../src/state/statusChip";
import { createStore } from "../src/state/store";
import { DEFAULT_CONFIG } from "../src/records";
import type { PlayContext } from "../src/play/context";
import { createStage } from "../src/play/stage";
import type { LoopSpec } from "../src/state/loops";

/** The pieces of the companion's life on a bare store, without the shell's other loops. */
export function playContext(answers: Record<string, FakeAnswer> = {}, over: Partial<ShellState> = {}) {
  const host = createFakeHost(answers);
  const store = createStore<ShellState>({
    ...initialShellState(systemClock.now(), true),
    booting: false,
    config: { ...DEFAULT_CONFIG, language: "en", onboarding_completed: true },
    ...over,
  });
  const random = scriptedRandom(0.99);
  const sounds: Array<[string, number]> = [];
  const spoken: string[] = [];
  const errors: unknown[][] = [];
  const faces = createFaces(store, systemClock, random);
  const ctx: PlayContext = {
    store,
    clock: systemClock,
    random,
    bridge: createBridge({ host: () => host, engine: () => ({}) as EngineCommands }),
    faces,
    chip: createStatusChip(store, systemClock),
    bubble: createBubble(store, systemClock),
    sounds: { play: (name, volume) => void sounds.push([name, volume]), playEmotion: () => {} },
    music: null,
    speak: async (line) => void spoken.push(line),
    track: () => {},
    log: { error: (...a: unknown[]) => void errors.push(a), warn: () => {} },
    mounted: () => true,
  };
  const stage = createStage(ctx);
  const run = (loops: LoopSpec<ShellState>[]) => startLoops(store, systemClock, loops);
  return { ctx, host, store, random, sounds, spoken, errors, stage, run };
}
