// The shell: one store for everything the root view holds, the controllers by
// concern, and the loop scheduler running the timer table. Views get the
// store and the actions; nothing here knows about Preact.
import type { Clock } from "../core/clock";
import type { Random } from "../core/random";
import type { Bridge } from "../host/bridge";
import { errorText } from "../host/host";
import { companionName } from "../lines/language";
import { OFFLINE_TEXT, BACK_ONLINE_TEXT, SAVE_FAILED_NOTICE, text } from "../lines/shellTexts";
import type { AppConfig, ChatMessage } from "../records";
import { runBoot, type BootDeps } from "./boot";
import { createBubble, type Bubble } from "./bubble";
import { createFaces, type Faces } from "./faces";
import { startLoops, type LoopScheduler } from "./loops";
import { appendMessages, listed, localMessage } from "./messages";
import { createPreferenceSaver, type SavePreferences } from "./preferences";
import { initialShellState, type ShellState } from "./shellState";
import { createStatusChip, type StatusChip } from "./statusChip";
import { createStore, type Store } from "./store";
import { shellLoops } from "./timers";
import { startReactions } from "./reactions";
import { tierForLevel } from "../presentation/evolution";
import type { AvatarEmotion } from "./emotion";
import { createVoice, type Notice, type SpeakOutcome, type Voice } from "../voice";
import { browserVoicePlatform, type VoicePlatform } from "../voice/platform";
import { createPlay, type Play } from "../play/play";
import type { MusicPort, TrackEvent } from "../play/context";
import { stateFlags, type VoiceFlags } from "../voice/flags";
import { performanceLine } from "../presentation/performance";
import type { ChatAttachmentInput } from "../records";
import type { AttachmentReaders, FileLike } from "./attachments";
import { browserAttachmentReaders } from "./attachmentsRead";
import { createAttachmentStaging } from "./attachmentsStaging";
import { createChat, type ChatHooks, type SubmitOptions } from "./chat";
import type { FriendChatPort } from "./chatFriends";
import { playSound as playEffect, type ShellSounds } from "./sounds";
import { createPointer, type Pointer } from "./pointer";
import { domMeasure, emptyMeasure, type PageMeasure } from "./windowDom";
import { windowOps } from "./windowHost";
import { createWindowModes, type WindowModes } from "./windowModes";
import { createCloudController, type CloudController, type CloudEnv } from "../cloud/controller";
import { createFlows, type Flows } from "../flows/flows";
import type { CloudAccountSeam, KeyValueStorage } from "../flows/types";

export interface ShellDeps {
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
  /** Sees every usage event the shell raises (they go to the cloud's analytics as well). */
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

export interface ShellActions {
  markInteraction(): void;
  savePreferences: SavePreferences;
  setOnline(online: boolean): void;
  setComposerText(text: string): void;
  /** Every message to the companion: challenge, busy reply, refusals or the back end. */
  submitChatMessage(text: string, attachments?: ChatAttachmentInput[], options?: SubmitOptions): Promise<void>;
  /** The quick-chat field's send: no attachments; the reply also shows in the bubble when asked. */
  sendChat(message: string, options?: { bubble?: boolean }): Promise<void>;
  /** Stages chosen or dropped files; removes one staged attachment. */
  addAttachments(files: readonly FileLike[]): Promise<void>;
  removeAttachment(id: string): void;
  setMiniGameOpen(open: boolean): void;
  /** The panel grip's new size (the window follows it). */
  setPanelSize(size: { width: number; height: number }): void;
  /** Inside the desktop shell: moves the window with the pointer. */
  startDragging(): void;
  /** Whether voice input can be used (hold-to-talk). */
  sttAvailable(): boolean;
  /** Whether the social view may open: no cloud, not signed in, or ready. */
  socialAccess(): "unconfigured" | "signed-out" | "ready";
  /** Fetches the leaderboard now (the open leaderboard view asks every 15 s). */
  refreshLeaderboard(): void;
  petAction(action: "feed" | "rest" | "play"): Promise<void>;
  pollProactive(): Promise<void>;
  captureWindowState(): Promise<void>;
  setPanelOpen(open: boolean): void;
  setPointerPressed(pressed: boolean): void;
  showBubble(text: string, timeMs?: number): void;
  /** The one way to make the companion speak a line. */
  speakLine(line: string, after: AvatarEmotion, config?: AppConfig): Promise<SpeakOutcome>;
  stopVoice(fallback?: AvatarEmotion): void;
  /** Stops a running performance (with a face to show afterwards); set by the performance controller. */
  stopPerformance?(face?: AvatarEmotion): void;
  voicePressStart(): void;
  voicePressEnd(): void;
  setAlwaysOnMic(on: boolean): Promise<void>;
  toggleMute(muted: boolean): Promise<boolean>;
  toggleSoundEffects(enabled: boolean): Promise<boolean>;
  toggleAutoStart(enabled: boolean): Promise<boolean>;
  chooseMicInput(id: string | null): Promise<void>;
  chooseSpeakerOutput(id: string | null): Promise<void>;
  requestMicrophonePermission(): Promise<boolean>;
  changeOutputVolume(value: unknown): Promise<boolean>;
  changeSpeechRate(value: unknown): Promise<boolean>;
  /** The settings view's voice test; its notices go to the given panel notice. */
  previewVoice(notice: Notice): Promise<void>;
  /** The onboarding screen's preview of one voice. */
  previewVoiceProfile(language: string, profile: string): Promise<void>;
}

export interface Shell {
  store: Store<ShellState>;
  clock: Clock;
  /**
   * What chat asks of flows that live elsewhere (performances, voice output,
   * challenges, cloud flags and analytics). Replace a member to wire a flow in.
   */
  hooks: ChatHooks;
  /** The friend chat of the chat room's friend tabs; none until the cloud is wired in. */
  friendChat: FriendChatPort | null;
  faces: Faces;
  chip: StatusChip;
  bubble: Bubble;
  voice: Voice;
  /** The companion's own life: shows, care, idle behaviours, challenges. */
  play: Play;
  window: WindowModes;
  pointer: Pointer;
  actions: ShellActions;
  cloud: CloudController;
  /** Backup, reset and update. */
  flows: Flows;
  /** Starts the boot sequence and the loops. */
  start(): Promise<void>;
  /** Unmount: stops every timer and drops late results. */
  stop(): void;
  /** Page unload: the unmount work plus one window-state save. */
  unload(): void;
  loops(): LoopScheduler<ShellState> | null;
  lastInteraction(): number;
}

/** The reset flow's cloud step on the cloud controller. */
function cloudResetSeam(cloud: CloudController): CloudAccountSeam {
  return {
    signedIn: () => cloud.refreshStatus().authenticated,
    reset: () => cloud.resetAccount(),
    afterLocalReset: () => void cloud.refreshStatus(),
  };
}

export function createShell(deps: ShellDeps): Shell {
  const { bridge, clock, random, desktop } = deps;
  const log = deps.log ?? console;
  const store = createStore<ShellState>(initialShellState(clock.now(), deps.online));
  const faces = createFaces(store, clock, random);
  const chip = createStatusChip(store, clock);
  const bubble = createBubble(store, clock, deps.sounds ?? null);
  const measure = deps.measure ?? (() => (typeof document !== "undefined" ? domMeasure(document) : emptyMeasure));
  const storage = deps.storage !== undefined ? deps.storage : typeof localStorage !== "undefined" ? localStorage : null;
  const ops = windowOps(bridge);
  let pointer: Pointer | null = null;
  const windowModes = createWindowModes({
    store,
    clock,
    bridge,
    ops,
    desktop,
    measure,
    storage,
    log,
    takeCursor: () => pointer?.layoutChanged(),
  });
  let mounted = true;
  let scheduler: LoopScheduler<ShellState> | null = null;
  let lastInteraction = clock.now();
  let noticeTimer: ReturnType<Clock["setTimeout"]> | null = null;
  let onlineSeen: boolean | null = null;
  const stopReactions = startReactions({ store, clock, bubble, sounds: deps.sounds ?? null, tierOf: tierForLevel });

  const config = (): AppConfig => store.get().config;
  const language = () => config().language;

  const showNotice = (pair: typeof SAVE_FAILED_NOTICE) => {
    clock.clearTimeout(noticeTimer);
    const shown = text(pair, language());
    store.set({ notice: shown });
    noticeTimer = clock.setTimeout(() => {
      if (store.get().notice === shown) store.set({ notice: null });
    }, 4200);
  };

  const savePreferences = createPreferenceSaver({
    store,
    bridge,
    desktop,
    log,
    notifyFailure: () => showNotice(SAVE_FAILED_NOTICE),
  });

  const cloud = createCloudController({
    env: deps.cloud ?? null,
    store,
    bridge,
    clock,
    random,
    log,
    savePreferences,
    mounted: () => mounted,
  });

  const play: Play = createPlay(
    {
      store,
      clock,
      random,
      bridge,
      faces,
      chip,
      bubble,
      sounds: deps.sounds ?? null,
      music: deps.music ?? null,
      speak: (line, face, cfg) => actions.speakLine(line, face, cfg),
      track: (name, props) => hooks.trackEvent(name, props),
      log,
      mounted: () => mounted,
    },
    {
      markInteraction: () => actions.markInteraction(),
      lastInteraction: () => lastInteraction,
      touch: (now) => void (lastInteraction = now),
      sparks: (kind) => pointer?.burst(kind),
      postSocialActivity: (type, metadata) => cloud.postActivity(type, metadata),
    },
  );

  const hooks: ChatHooks = {
    stopPerformance: () => actions.stopPerformance?.(),
    startPerformance: (kind) => play.stage.startPerformance(kind),
    performanceLine: (kind, seed) =>
      performanceLine(language(), "start", kind, companionName(config()), seed, () => random.next()),
    speakLine: (line, emotion) => void actions.speakLine(line, emotion),
    challengePending: () => play.challenges.pending() !== null,
    answerChallenge: (t) => play.challenges.answer(t) ?? undefined,
    featureFlags: () => store.get().featureFlags,
    refreshFeatureFlags: () => void cloud.refreshExperience(),
    trackEvent: (name, props) => {
      deps.track?.(name, props);
      cloud.trackEvent(name, props);
    },
    trackAiUsage: (usage) => cloud.trackAiUsage(usage),
  };

  const playSound = (name: string) => void playEffect(deps.sounds, store.get(), name);

  const chat = createChat({
    store,
    bridge,
    clock,
    random,
    faces,
    bubble,
    markInteraction: () => actions.markInteraction(),
    playSound,
    hooks: () => hooks,
    mounted: () => mounted,
    log,
  });

  const staging = createAttachmentStaging({
    store,
    clock,
    random,
    bubble,
    readers: deps.attachmentReaders ?? (browserAttachmentReaders as AttachmentReaders<FileLike>),
    mounted: () => mounted,
    log,
  });

  const setOnline = (online: boolean) => {
    const previous = onlineSeen;
    onlineSeen = online;
    store.set({ online });
    const companion = companionName(config());
    if (previous === null) {
      if (!online) {
        bubble.show(text(OFFLINE_TEXT, language(), { companion }), 6400);
        faces.set("confused");
      }
      return;
    }
    if (previous === online) return;
    if (online) bubble.show(text(BACK_ONLINE_TEXT, language(), { companion }), 2800);
    else {
      bubble.show(text(OFFLINE_TEXT, language(), { companion }), 6400);
      faces.set("confused");
      store.set({ alwaysOnMic: false });
    }
  };

  const actions: ShellActions = {
    markInteraction() {
      lastInteraction = clock.now();
      play.idle.onInteraction(lastInteraction);
    },
    savePreferences,
    setOnline,
    setComposerText: (composerText) => store.set({ composerText, composerNotice: null }),
    submitChatMessage: (t, attachments = [], options = {}) => chat.submitChatMessage(t, attachments, options),
    sendChat: (message, options = {}) => chat.submitChatMessage(message, [], { showReplyBubble: options.bubble === true }),
    addAttachments: (files) => staging.addAttachments(files),
    removeAttachment: (id) => staging.removeAttachment(id),
    setMiniGameOpen: (miniGameOpen) => store.set({ miniGameOpen }),
    setPanelSize: (panelSize) => windowModes.setPanelSize(panelSize),
    sttAvailable: () => voice.sttAvailable(store.get()),
    socialAccess: () => (!cloud.configured ? "unconfigured" : cloud.refreshStatus().authenticated ? "ready" : "signed-out"),
    refreshLeaderboard: () => void cloud.refreshLeaderboard(),
    startDragging: () => void windowModes.dragWindow(),
    petAction: (action) => play.onPetAction(action),
    pollProactive: () => play.care.pollProactive(),
    captureWindowState: () => windowModes.saveWindowState(),
    setPanelOpen: (panelOpen) => store.set({ panelOpen }),
    setPointerPressed: (pointerPressed) => store.set({ pointerPressed }),
    showBubble: (t, ms) => bubble.show(t, ms),
    speakLine: (line, after, cfg) => voice.speakLine(line, after, cfg),
    stopVoice: (fallback) => voice.stopVoice(fallback),
    stopPerformance: (face) => play.stage.stopPerformance(face),
    voicePressStart: () => voice.input.pressStart(),
    voicePressEnd: () => voice.input.pressEnd(),
    setAlwaysOnMic: (on) => voice.setAlwaysOnMic(on),
    toggleMute: (muted) => voice.toggleMute(muted),
    toggleSoundEffects: (enabled) => voice.toggleSoundEffects(enabled),
    toggleAutoStart: (enabled) => savePreferences({ auto_start: enabled }, "Failed to update auto-start preference"),
    chooseMicInput: (id) => voice.devices.chooseMic(id),
    chooseSpeakerOutput: (id) => voice.devices.chooseSpeaker(id),
    requestMicrophonePermission: () => voice.devices.requestMicrophonePermission(true),
    changeOutputVolume: (value) => voice.changeOutputVolume(value),
    changeSpeechRate: (value) => voice.changeSpeechRate(value),
    previewVoice: (notice) => voice.previewVoice(notice),
    previewVoiceProfile: (language, profile) => voice.previewVoiceProfile(language, profile),
  };

  const voice = createVoice({
    store,
    clock,
    bridge,
    platform: deps.voicePlatform ?? browserVoicePlatform(),
    desktop,
    faces,
    bubble,
    savePreferences,
    log,
    sounds: deps.sounds ?? null,
    markInteraction: () => actions.markInteraction(),
    stopPerformance: (face) => actions.stopPerformance?.(face),
    submit: (message) => void actions.submitChatMessage(message),
    // The cloud's flags, wherever the cloud client keeps them.
    flags: (s) => (hooks.featureFlags() as VoiceFlags | null) ?? stateFlags(s),
    // Spoken characters count as usage; the flags are refreshed once it settles.
    reportUsage: (ttsChars) => {
      const track = hooks.trackAiUsage as unknown as (usage: Record<string, number>) => Promise<unknown>;
      void Promise.resolve()
        .then(() => track({ tts_chars: ttsChars }))
        .catch(() => undefined)
        .finally(() => hooks.refreshFeatureFlags());
    },
  });
  pointer = createPointer({
    store,
    clock,
    random,
    ops,
    desktop,
    measure,
    log,
    sounds: deps.sounds ?? null,
    markInteraction: () => actions.markInteraction(),
    openPanel: () => windowModes.openPanel(),
    saveWindowState: () => windowModes.saveWindowState(),
  });
  const pointerRef = pointer;
  pointerRef.setLines({ click: () => play.idle.clickLine(), moved: (d) => play.idle.movedLine(d) });

  const flows = createFlows({
    store,
    bridge,
    clock,
    desktop,
    log,
    faces,
    bubble,
    chip,
    sounds: deps.sounds ?? null,
    storage: deps.updaterStorage,
    track: (name, props) => hooks.trackEvent(name, props),
    confirm: deps.confirm,
    download: deps.download,
    cloud: deps.cloudAccount !== undefined ? deps.cloudAccount : cloud.configured ? cloudResetSeam(cloud) : null,
  });

  const stopAll = () => {
    mounted = false;
    windowModes.stop();
    pointerRef.stop();
    flows.updater.stop();
    stopReactions();
    play.stop();
    voice.stop();
    chat.stop();
    cloud.stop();
    scheduler?.stop();
    scheduler = null;
    faces.stop();
    chip.stop();
    bubble.stop();
    clock.clearTimeout(noticeTimer);
  };

  return {
    store,
    clock,
    hooks,
    friendChat: cloud.friendChatPort,
    faces,
    chip,
    bubble,
    voice,
    play,
    window: windowModes,
    pointer: pointerRef,
    actions,
    cloud,
    flows,
    async start() {
      setOnline(deps.online);
      void voice.start();
      cloud.start();
      flows.updater.start();
      scheduler = startLoops(store, clock, [...shellLoops({ store, clock, actions, faces, desktop }), ...play.loops(), ...cloud.loops]);
      const cloudRestore = deps.cloudRestore ?? (cloud.configured ? cloud.bootRestore : undefined);
      await runBoot({ store, bridge, desktop, log, mounted: () => mounted, cloudRestore });
    },
    stop: stopAll,
    unload() {
      if (store.get().settings) void actions.captureWindowState();
      stopAll();
    },
    loops: () => scheduler,
    lastInteraction: () => lastInteraction,
  };
}
