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
import { normalizeAvatarEmotion } from "./emotion";
import { createFaces, type Faces } from "./faces";
import { startLoops, type LoopScheduler } from "./loops";
import { appendMessages, listed, localMessage } from "./messages";
import { createPreferenceSaver, type SavePreferences } from "./preferences";
import { initialShellState, type ShellState } from "./shellState";
import { createStatusChip, type StatusChip } from "./statusChip";
import { createStore, type Store } from "./store";
import { shellLoops } from "./timers";
import { startReactions, type ShellSounds } from "./reactions";
import { tierForLevel } from "../presentation/evolution";
import type { AvatarEmotion } from "./emotion";
import { createVoice, type Notice, type SpeakOutcome, type Voice } from "../voice";
import { browserVoicePlatform, type VoicePlatform } from "../voice/platform";

export interface ShellDeps {
  bridge: Bridge;
  clock: Clock;
  random: Random;
  /** Fixed once at mount: whether the page runs inside the desktop shell. */
  desktop: boolean;
  online: boolean;
  log?: Pick<Console, "error" | "warn">;
  cloudRestore?: BootDeps["cloudRestore"];
  sounds?: ShellSounds | null;
  /** The web platform's media, speech and audio; the real one by default. */
  voicePlatform?: VoicePlatform;
}

export interface ShellActions {
  markInteraction(): void;
  savePreferences: SavePreferences;
  setOnline(online: boolean): void;
  setComposerText(text: string): void;
  /** Sends a chat message; the reply also shows in the bubble when asked. */
  sendChat(message: string, options?: { bubble?: boolean }): Promise<void>;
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
  faces: Faces;
  chip: StatusChip;
  bubble: Bubble;
  voice: Voice;
  actions: ShellActions;
  /** Starts the boot sequence and the loops. */
  start(): Promise<void>;
  /** Unmount: stops every timer and drops late results. */
  stop(): void;
  /** Page unload: the unmount work plus one window-state save. */
  unload(): void;
  loops(): LoopScheduler<ShellState> | null;
  lastInteraction(): number;
}

export function createShell(deps: ShellDeps): Shell {
  const { bridge, clock, random, desktop } = deps;
  const log = deps.log ?? console;
  const store = createStore<ShellState>(initialShellState(clock.now(), deps.online));
  const faces = createFaces(store, clock, random);
  const chip = createStatusChip(store, clock);
  const bubble = createBubble(store, clock);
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

  const appendFromBackend = (event: ChatMessage | null | undefined, cut: boolean) => {
    if (!event) return;
    store.set((s) => ({ messages: appendMessages(s.messages, [listed(event, true)], cut) }));
  };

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
      if (store.get().idleMotion) store.set({ idleMotion: null });
    },
    savePreferences,
    setOnline,
    setComposerText: (composerText) => store.set({ composerText }),
    async sendChat(message, options = {}) {
      const trimmed = message.trim();
      const s = store.get();
      if (trimmed === "" || s.chatPending) return;
      actions.markInteraction();
      const user = localMessage("user", message, "idle", clock.now());
      store.set((st) => ({ messages: appendMessages(st.messages, [user], false), chatPending: true, composerText: "" }));
      faces.set("thinking");
      try {
        const result = await bridge.sendChatMessage({ message, attachments: [], language_override: language() });
        if (!mounted) return;
        const reply = listed(result.reply, true);
        store.set((st) => ({ messages: appendMessages(st.messages, [reply], false), profile: result.profile, chatPending: false }));
        faces.set(normalizeAvatarEmotion(reply.emotion));
        if (options.bubble) bubble.show(reply.content);
      } catch (error) {
        if (!mounted) return;
        const line = localMessage("assistant", errorText(error), "confused", clock.now());
        store.set((st) => ({ messages: appendMessages(st.messages, [line], false), chatPending: false }));
        faces.set("confused");
        if (options.bubble) bubble.show(line.content);
      }
    },
    async petAction(action) {
      if (store.get().petActionPending) return;
      actions.markInteraction();
      store.set({ petActionPending: true });
      try {
        const result = await bridge.performPetAction(action, language());
        if (!mounted) return;
        store.set({ profile: result.profile, petActionPending: false });
        appendFromBackend(result.event, true);
        faces.set(normalizeAvatarEmotion(result.event?.emotion));
        if (action === "feed") chip.set("feeding", 5200);
        else if (action === "rest") chip.set("resting", 5200);
        else chip.clear();
        if (result.event?.content) bubble.show(result.event.content);
      } catch (error) {
        if (!mounted) return;
        store.set({ petActionPending: false });
        chip.clear();
        log.error("Failed to run pet action", error);
      }
    },
    async pollProactive() {
      try {
        const result = await bridge.generateProactiveEvent(language());
        if (!mounted) return;
        store.set({ profile: result.profile });
        if (result.event) {
          appendFromBackend(result.event, true);
          faces.set(normalizeAvatarEmotion(result.event.emotion));
          bubble.show(result.event.content);
        }
      } catch (error) {
        log.error("Failed to generate proactive event", error);
      }
    },
    async captureWindowState() {
      const settings = store.get().settings;
      if (!settings) return;
      try {
        await bridge.captureWindowState({ always_on_top: settings.always_on_top, scale: settings.scale, opacity: settings.opacity });
      } catch (error) {
        log.error("Failed to capture window state", error);
      }
    },
    setPanelOpen: (panelOpen) => store.set({ panelOpen }),
    setPointerPressed: (pointerPressed) => store.set({ pointerPressed }),
    showBubble: (t, ms) => bubble.show(t, ms),
    speakLine: (line, after, cfg) => voice.speakLine(line, after, cfg),
    stopVoice: (fallback) => voice.stopVoice(fallback),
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
    playSound: (name, volume) => deps.sounds?.play(name, volume),
    markInteraction: () => actions.markInteraction(),
    stopPerformance: (face) => actions.stopPerformance?.(face),
    submit: (message) => void actions.sendChat(message),
  });

  const stopAll = () => {
    mounted = false;
    stopReactions();
    voice.stop();
    scheduler?.stop();
    scheduler = null;
    faces.stop();
    chip.stop();
    bubble.stop();
    clock.clearTimeout(noticeTimer);
  };

  return {
    store,
    faces,
    chip,
    bubble,
    voice,
    actions,
    async start() {
      setOnline(deps.online);
      void voice.start();
      scheduler = startLoops(store, clock, shellLoops({ store, clock, actions, faces, desktop }));
      await runBoot({ store, bridge, desktop, log, mounted: () => mounted, cloudRestore: deps.cloudRestore });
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
