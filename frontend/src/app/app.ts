// The page put together: the state and its shared facilities first, then each
// area on what it needs, in this order: the window's modes, cloud, the shows,
// voice output, play, chat, voice input, the pointer, the flows. Every area builds its own actions
// and loops; this module only hands each one the parts it uses and starts and
// stops them together. Views take the areas; nothing here knows about Preact.
import type { Clock } from "../core/clock";
import type { Random } from "../core/random";
import type { Bridge } from "../host/bridge";
import { companionName } from "../lines/language";
import { SAVE_FAILED_NOTICE, text } from "../lines/shellTexts";
import type { AppConfig } from "../records";
import { runBoot, type BootDeps } from "../state/boot";
import { createBubble, type Bubble } from "../state/bubble";
import { createFaces, type Faces } from "../state/faces";
import { startLoops, type LoopScheduler } from "../state/loops";
import { createNotice } from "../state/notice";
import { createOnline } from "../state/online";
import { createPreferenceSaver, type SavePreferences } from "../state/preferences";
import { initialShellState, type ShellState } from "../state/shellState";
import { playSound, type ShellSounds } from "../state/sounds";
import { createSparks, type Sparks } from "../state/sparks";
import { createStatusChip, type StatusChip } from "../state/statusChip";
import { createStore, type Store } from "../state/store";
import { shellLoops } from "../state/timers";
import { startReactions } from "../state/reactions";
import { tierForLevel } from "../presentation/evolution";
import { performanceLine } from "../presentation/performance";
import { createVoice, createVoiceOutput, type Voice } from "../voice";
import { browserVoicePlatform, type VoicePlatform } from "../voice/platform";
import { createPlay, type Play } from "../play/play";
import { createShows } from "../play/stage";
import type { MusicPort, PlayContext, TrackEvent } from "../play/context";
import type { AttachmentReaders, FileLike } from "../state/attachments";
import { browserAttachmentReaders } from "../state/attachmentsRead";
import { createChat, type Chat, type ChatHooks } from "../state/chat";
import { createNativeDrops } from "../state/nativeDrop";
import { createPointer, type Pointer } from "../state/pointer";
import { domMeasure, emptyMeasure, type PageMeasure } from "../state/windowDom";
import { windowOps } from "../state/windowHost";
import { createWindowModes, type WindowModes } from "../state/windowModes";
import { createCloudController, type CloudController, type CloudEnv } from "../cloud/controller";
import { createFlows, type Flows } from "../flows/flows";
import type { CloudAccountSeam, KeyValueStorage } from "../flows/types";

export interface AppDeps {
  bridge: Bridge;
  clock: Clock;
  random: Random;
  /** Fixed once at mount: whether the page runs inside the desktop shell. */
  desktop: boolean;
  online: boolean;
  log?: Pick<Console, "error" | "warn">;
  cloudRestore?: BootDeps["cloudRestore"];
  /** The cloud service the build names; without it the cloud is off. */
  cloud?: CloudEnv | null;
  sounds?: ShellSounds | null;
  /** The web platform's media, speech and audio; the real one by default. */
  voicePlatform?: VoicePlatform;
  /** How attachment files are read; the browser's readers by default. */
  attachmentReaders?: AttachmentReaders<FileLike>;
  /** Performance tunes. */
  music?: MusicPort | null;
  /** Sees every usage event the page raises (they go to the cloud's analytics as well). */
  track?: TrackEvent;
  /** Measures the drawn page (the DOM by default). */
  measure?: () => PageMeasure;
  /** Browser storage for the panel size (window.localStorage by default). */
  storage?: Pick<Storage, "getItem" | "setItem"> | null;
  /** Browser storage of the update schedule; localStorage by default. */
  updaterStorage?: KeyValueStorage | null;
  confirm?: (message: string) => boolean;
  download?: (fileName: string, text: string) => void;
  /** The reset's cloud account step; by default the cloud client's when the cloud is on, null for none. */
  cloudAccount?: CloudAccountSeam | null;
}

export interface App {
  store: Store<ShellState>;
  clock: Clock;
  faces: Faces;
  chip: StatusChip;
  bubble: Bubble;
  sparks: Sparks;
  savePreferences: SavePreferences;
  /** A sound effect, when effects are on, at the output volume. */
  playSound(name: string): void;
  /** Every usage event: the page's own sink and the cloud's analytics. */
  trackEvent: TrackEvent;
  setOnline(online: boolean): void;
  cloud: CloudController;
  /** The companion's own life: shows, care, idle behaviours, challenges; markInteraction. */
  play: Play;
  /** The composer, its attachments and every message to the companion. */
  chat: Chat;
  /** Voice output and input, the audio devices; speakLine. */
  voice: Voice;
  window: WindowModes;
  pointer: Pointer;
  /** Backup, reset and update. */
  flows: Flows;
  /** Starts the boot sequence and the loops. */
  start(): Promise<void>;
  /** Unmount: stops every timer and drops late results. */
  stop(): void;
  /** Page unload: the unmount work plus one window-state save. */
  unload(): void;
  loops(): LoopScheduler<ShellState> | null;
}

/** The reset flow's cloud step on the cloud controller. */
function cloudResetSeam(cloud: CloudController): CloudAccountSeam {
  return {
    signedIn: () => cloud.refreshStatus().authenticated,
    reset: () => cloud.resetAccount(),
    afterLocalReset: () => void cloud.refreshStatus(),
  };
}


export function createApp(deps: AppDeps): App {
  const { bridge, clock, random, desktop } = deps;
  const log = deps.log ?? console;
  const sounds = deps.sounds ?? null;
  let mounted = true;
  const isMounted = () => mounted;

  // ---- the state and the shared facilities ----
  const store = createStore<ShellState>(initialShellState(clock.now(), deps.online));
  const config = (): AppConfig => store.get().config;
  const faces = createFaces(store, clock, random);
  const chip = createStatusChip(store, clock);
  const bubble = createBubble(store, clock, sounds);
  const measure = deps.measure ?? (() => (typeof document !== "undefined" ? domMeasure(document) : emptyMeasure));
  const sparks = createSparks({ store, clock, random, measure });
  // The window's modes follow the state from the start. A mode that expands
  // the window takes the mouse back through the pointer, which is built on
  // the areas above (a double click opens the panel through the modes).
  const ops = windowOps(bridge);
  const storage = deps.storage !== undefined ? deps.storage : typeof localStorage !== "undefined" ? localStorage : null;
  const windowModes = createWindowModes({ store, clock, bridge, ops, desktop, measure, storage, log, takeCursor: () => pointer.layoutChanged() });
  // The compact view's notice under the figure, for 4.2 s.
  const notice = createNotice(clock, (shown) => store.set({ notice: shown }));
  const reactions = startReactions({ store, clock, bubble, sounds, tierOf: tierForLevel });
  const savePreferences = createPreferenceSaver({
    store,
    bridge,
    desktop,
    log,
    notifyFailure: () => notice.show(text(SAVE_FAILED_NOTICE, config().language), 4200),
  });
  const effect = (name: string) => void playSound(sounds, store.get(), name);
  const setOnline = createOnline({ store, faces, bubble });

  // ---- cloud ----
  const cloud = createCloudController({ env: deps.cloud ?? null, store, bridge, clock, random, log, savePreferences, mounted: isMounted });
  const trackEvent: TrackEvent = (name, props) => {
    deps.track?.(name, props);
    cloud.trackEvent(name, props);
  };

  // ---- the shows, then the voice they and chat speak through ----
  const base: Omit<PlayContext, "speak"> = { store, clock, random, bridge, faces, chip, bubble, sounds, music: deps.music ?? null, track: trackEvent, log, mounted: isMounted };
  const shows = createShows(base);
  const platform = deps.voicePlatform ?? browserVoicePlatform();
  const output = createVoiceOutput({
    store,
    clock,
    bridge,
    platform,
    faces,
    bubble,
    desktop,
    log,
    stopPerformance: (face) => shows.stopPerformance(face),
    // Spoken characters count as usage; the flags are refreshed once it settles.
    reportUsage: (ttsChars) => {
      const track = cloud.trackAiUsage as unknown as (usage: Record<string, number>) => Promise<unknown>;
      void Promise.resolve()
        .then(() => track({ tts_chars: ttsChars }))
        .catch(() => undefined)
        .finally(() => void cloud.refreshExperience());
    },
  });

  // ---- play ----
  const play = createPlay(
    { ...base, speak: (line, face, cfg) => output.speakLine(line, face, cfg) },
    { sparks: (kind) => sparks.burst(kind), postSocialActivity: (type, metadata) => cloud.postActivity(type, metadata) },
    shows,
  );

  // ---- chat ----
  const chatHooks: ChatHooks = {
    stopPerformance: () => shows.stopPerformance(),
    startPerformance: (kind) => shows.startPerformance(kind),
    performanceLine: (kind, seed) => performanceLine(config().language, "start", kind, companionName(config()), seed, () => random.next()),
    speakLine: (line, emotion) => void output.speakLine(line, emotion),
    challengePending: () => play.challenges.pending() !== null,
    answerChallenge: (t) => play.challenges.answer(t) ?? undefined,
    featureFlags: () => store.get().featureFlags,
    refreshFeatureFlags: () => void cloud.refreshExperience(),
    trackEvent,
    trackAiUsage: (usage) => cloud.trackAiUsage(usage),
  };
  const chat = createChat({
    store,
    bridge,
    clock,
    random,
    faces,
    bubble,
    markInteraction: play.markInteraction,
    playSound: effect,
    hooks: chatHooks,
    readers: deps.attachmentReaders ?? (browserAttachmentReaders as AttachmentReaders<FileLike>),
    mounted: isMounted,
    log,
  });

  // ---- voice input and the devices, on the output ----
  const voice = createVoice({
    store,
    clock,
    bridge,
    platform,
    desktop,
    faces,
    bubble,
    savePreferences,
    log,
    sounds,
    markInteraction: play.markInteraction,
    stopPerformance: (face) => shows.stopPerformance(face),
    submit: (message) => void chat.submitChatMessage(message),
    output,
  });

  // ---- the pointer on the character, over the window's modes ----
  const pointer = createPointer({
    store,
    clock,
    random,
    ops,
    desktop,
    measure,
    log,
    sounds,
    sparks,
    lines: { click: () => play.idle.clickLine(), moved: (d) => play.idle.movedLine(d) },
    markInteraction: play.markInteraction,
    openPanel: () => windowModes.openPanel(),
    saveWindowState: () => windowModes.saveWindowState(),
  });

  // ---- backup, reset, update ----
  const flows = createFlows({
    store,
    bridge,
    clock,
    desktop,
    log,
    faces,
    bubble,
    chip,
    sounds,
    storage: deps.updaterStorage,
    track: trackEvent,
    confirm: deps.confirm,
    download: deps.download,
    cloud: deps.cloudAccount !== undefined ? deps.cloudAccount : cloud.configured ? cloudResetSeam(cloud) : null,
  });

  const nativeDrops = createNativeDrops({ store, clock, bridge, bubble, log, addAttachments: (files) => chat.addAttachments(files) });

  let scheduler: LoopScheduler<ShellState> | null = null;
  const stop = () => {
    mounted = false;
    nativeDrops.stop();
    windowModes.stop();
    pointer.stop();
    sparks.stop();
    flows.updater.stop();
    reactions.stop();
    play.stop();
    voice.stop();
    chat.stop();
    cloud.stop();
    scheduler?.stop();
    scheduler = null;
    faces.stop();
    chip.stop();
    bubble.stop();
    notice.stop();
  };

  return {
    store,
    clock,
    faces,
    chip,
    bubble,
    sparks,
    savePreferences,
    playSound: effect,
    trackEvent,
    setOnline,
    cloud,
    play,
    chat,
    voice,
    window: windowModes,
    pointer,
    flows,
    async start() {
      void voice.start();
      cloud.start();
      flows.updater.start();
      if (desktop) void nativeDrops.start();
      const loopActions = { pollProactive: () => play.care.pollProactive(), captureWindowState: () => windowModes.saveWindowState() };
      scheduler = startLoops(store, clock, [...shellLoops({ store, clock, actions: loopActions, faces, desktop }), ...play.loops(), ...cloud.loops]);
      const cloudRestore = deps.cloudRestore ?? (cloud.configured ? cloud.bootRestore : undefined);
      await runBoot({ store, bridge, desktop, log, mounted: isMounted, cloudRestore });
      // The first word on the connection waits for the stored preferences
      // (the sound switch above all); its face is part of the start and quiet.
      if (mounted) reactions.quietly(() => setOnline(store.get().online));
    },
    stop,
    unload() {
      windowModes.saveOnUnload();
      stop();
    },
    loops: () => scheduler,
  };
}
