// The companion's voice: every line goes through speakLine, which asks the
// back end for speech and plays it through the robot chain (or plainly), or
// falls back to the speaking face without audio. One voice at a time; each
// line carries a generation, so an answer that arrives after a newer line was
// asked for is dropped instead of talking over it.
import type { Clock } from "../core/clock";
import type { Bridge } from "../host/bridge";
import { companionName } from "../lines/language";
import { text, type TextPair } from "../lines/shellTexts";
import { computeEvolution, type EvolutionVoice } from "../presentation/evolution";
import type { Bubble } from "../state/bubble";
import type { AvatarEmotion } from "../state/emotion";
import type { Faces } from "../state/faces";
import type { ShellState } from "../state/shellState";
import type { Store } from "../state/store";
import type { AppConfig } from "../records";
import { flagStatusMessage, limitedText, voiceAllowed } from "../cloud/experience";
import type { AudioElementLike, VoicePlatform } from "./platform";
import { clampVolume } from "../core/num";
import { clampSpeechRate } from "../host/bridge";
import { PLAIN_RATE, FAST_RATE, buildRobotChain, robotChainParams, robotPlaybackRate } from "./robotChain";
import {
  PREVIEW_LINE,
  PREVIEW_PLAYED_NOTICE,
  PREVIEW_PLAYING_BUBBLE,
  PREVIEW_PLAYING_NOTICE,
  VOICE_DISABLED_NOTICE,
  VOICE_PREVIEW_LINES,
} from "./texts";

/** How a line ended up: audio started, the speaking face without audio, or dropped for a newer line. */
export type SpeakOutcome = "played" | "silent" | "dropped";

const PREVIEW_SETTLE_MS = 1800;
/** How long a preview's failure stays in view. */
const PREVIEW_FAILURE_MS = 4200;
/** A bubble that stays until something else replaces or clears it. */
export const UNTIMED_BUBBLE_MS = 2_000_000_000;

export interface VoiceOutputDeps {
  store: Store<ShellState>;
  clock: Clock;
  bridge: Bridge;
  platform: VoicePlatform;
  faces: Faces;
  bubble: Bubble;
  desktop: boolean;
  log: Pick<Console, "error" | "warn">;
  /** Stops a running performance; with a face, that face shows afterwards. */
  stopPerformance(face?: AvatarEmotion): void;
  /** Reports spoken characters to the usage counters, when a cloud client is wired. */
  reportUsage?(ttsChars: number): void;
}

export type Notice = (text: string, durationMs?: number) => void;

export interface VoiceOutput {
  speakLine(line: string, after: AvatarEmotion, config?: AppConfig): Promise<SpeakOutcome>;
  stopVoice(fallback?: AvatarEmotion): void;
  routeAudioOutput(element: AudioElementLike, speakerId: string | null | undefined): Promise<void>;
  /** The settings view's Test button; resolves when its notices are done. */
  previewVoice(notice: Notice): Promise<void>;
  /** The onboarding screen's preview of one voice in one language. */
  previewVoiceProfile(language: string, profile: string): Promise<void>;
  /** Speech synthesis can be offered (the panel's ttsAvailable). */
  ttsAvailable(s: ShellState): boolean;
}

function voicePreviewLine(language: string, profile: string): string {
  return text(VOICE_PREVIEW_LINES[profile] ?? (VOICE_PREVIEW_LINES.other as TextPair), language);
}

export function createVoiceOutput(deps: VoiceOutputDeps): VoiceOutput {
  const { store, clock, bridge, platform, faces, desktop, log } = deps;
  let current: AudioElementLike | null = null;
  let stopHook: (() => void) | null = null;
  let generation = 0;

  const evolutionVoice = (config: AppConfig): EvolutionVoice => {
    const p = store.get().profile;
    return computeEvolution({ level: p?.level, createdAt: p?.created_at, userName: config.user_name, companionName: companionName(config) }).voice;
  };

  const endSpeaking = (after: AvatarEmotion) => {
    store.set({ voicePlaying: false });
    faces.setIf("speaking", after);
  };

  const stopVoice = (fallback: AvatarEmotion = "idle") => {
    const element = current;
    current = null;
    stopHook?.();
    stopHook = null;
    if (element) {
      element.onended = null;
      element.onerror = null;
      try {
        element.pause();
        element.src = "";
      } catch {
        // an element that never loaded
      }
    }
    try {
      platform.speechSynthesis?.cancel();
    } catch {
      // nothing to cancel
    }
    store.set({ voicePlaying: false });
    const pending = faces.speakingTimerPending();
    faces.cancelSpeakingTimer();
    if (pending) faces.setIf("speaking", fallback);
  };

  const routeAudioOutput = async (element: AudioElementLike, speakerId: string | null | undefined) => {
    const id = typeof speakerId === "string" ? speakerId.trim() : "";
    if (id === "" || !platform.sinkSupported || typeof element.setSinkId !== "function") return;
    try {
      await element.setSinkId(id);
    } catch (error) {
      log.error("Failed to route audio output device", error);
    }
  };

  const reportUsage = (line: string) => {
    try {
      deps.reportUsage?.(line.trim().length);
    } catch {
      // usage counting never stops the voice
    }
  };

  async function playCompanionVoice(line: string, config: AppConfig, after: AvatarEmotion, gen: number, onFailure?: (message: string) => void): Promise<SpeakOutcome> {
    if (!desktop || config.muted || !voiceAllowed(store.get().featureFlags)) return "silent";
    const payload = await bridge.synthesizeSpeech({ text: line, language: config.language, voice_profile: config.voice_profile }, onFailure);
    if (gen !== generation) return "dropped";
    if (!payload || typeof payload.audio_base64 !== "string" || payload.audio_base64 === "") return "silent";
    stopVoice();
    const source = `data:${payload.mime_type};base64,${payload.audio_base64}`;
    const volume = clampVolume(config.output_volume);
    const rate = clampSpeechRate(config.speech_rate);
    const profile = typeof config.voice_profile === "string" ? config.voice_profile : "";
    const robot = profile.startsWith("robot_");
    const robotRate = robotPlaybackRate(rate, profile);
    const fast = robotRate > FAST_RATE;

    if (robot && robotRate < PLAIN_RATE && platform.createAudioContext) {
      const element = platform.createAudio(source);
      if (!element) return "silent";
      element.preload = "auto";
      element.volume = 1;
      element.playbackRate = robotRate;
      element.preservesPitch = false;
      current = element;
      store.set({ voicePlaying: true });
      faces.cancelSpeakingTimer();
      faces.set("speaking");
      let hookRan = false;
      let chain: ReturnType<typeof buildRobotChain> | null = null;
      let ctx: ReturnType<NonNullable<VoicePlatform["createAudioContext"]>> | null = null;
      const hook = () => {
        if (hookRan) return;
        hookRan = true;
        if (chain) chain.stop();
        else void ctx?.close().catch(() => undefined);
        if (current === element) current = null;
        if (stopHook === hook) stopHook = null;
      };
      stopHook = hook;
      element.onended = element.onerror = () => {
        hook();
        if (current === null || current === element) endSpeaking(after);
      };
      try {
        ctx = platform.createAudioContext();
        chain = buildRobotChain(ctx, element, robotChainParams(profile, config.language, fast, volume, evolutionVoice(config)));
        await routeAudioOutput(element, config.speaker_output_device_id);
        await ctx.resume();
        chain.start();
        await element.play();
        reportUsage(line);
        return "played";
      } catch (error) {
        log.warn("Robot voice playback failed", error);
        element.onended = element.onerror = null;
        try {
          element.pause();
          element.src = "";
        } catch {
          // nothing loaded
        }
        hook();
        endSpeaking(after);
        return "silent";
      }
    }

    const element = platform.createAudio(source);
    if (!element) return "silent";
    element.volume = volume;
    element.playbackRate = robot ? robotRate : rate;
    element.preservesPitch = !robot;
    current = element;
    store.set({ voicePlaying: true });
    faces.cancelSpeakingTimer();
    faces.set("speaking");
    element.onended = element.onerror = () => {
      if (current === element) current = null;
      endSpeaking(after);
    };
    try {
      await routeAudioOutput(element, config.speaker_output_device_id);
      await element.play();
      reportUsage(line);
      return "played";
    } catch (error) {
      log.warn("Voice playback failed", error);
      element.onended = element.onerror = null;
      if (current === element) current = null;
      endSpeaking(after);
      return "silent";
    }
  }

  // `onFailure` hears why the speech command gave no voice (the previews say it).
  const speak = async (line: string, after: AvatarEmotion, config?: AppConfig, onFailure?: (message: string) => void): Promise<SpeakOutcome> => {
    deps.stopPerformance();
    const gen = ++generation;
    const cfg = config ?? store.get().config;
    const outcome = await playCompanionVoice(line, cfg, after, gen, onFailure);
    if (outcome === "silent" && gen === generation) faces.showSpeakingFace(line, after, cfg.speech_rate);
    return outcome;
  };
  const speakLine = (line: string, after: AvatarEmotion, config?: AppConfig) => speak(line, after, config);

  const delay = (ms: number) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms));
  let settingsPreview = false;
  let onboardingPreview = false;

  return {
    speakLine,
    stopVoice,
    routeAudioOutput,
    async previewVoice(notice) {
      if (settingsPreview) return;
      const s = store.get();
      if (!voiceAllowed(s.featureFlags)) {
        notice(flagStatusMessage(s.featureFlags, s.config.language) ?? text(VOICE_DISABLED_NOTICE, s.config.language), 2600);
        return;
      }
      settingsPreview = true;
      const language = s.config.language;
      notice(text(PREVIEW_PLAYING_NOTICE, language), 1700);
      const settled = delay(PREVIEW_SETTLE_MS);
      const line = text(PREVIEW_LINE, language, { companion: companionName(s.config) });
      let failure: string | null = null;
      try {
        // The outcome is told 1,800 ms after the press (or when the voice has
        // answered, if that takes longer): played, or why there is no voice.
        const [outcome] = await Promise.all([speak(line, "happy", undefined, (message) => (failure = message)), settled]);
        if (outcome === "played") notice(text(PREVIEW_PLAYED_NOTICE, store.get().config.language), 2200);
        else if (failure !== null) notice(failure, PREVIEW_FAILURE_MS);
      } finally {
        settingsPreview = false;
      }
    },
    async previewVoiceProfile(language, profile) {
      const s = store.get();
      if (!voiceAllowed(s.featureFlags)) {
        deps.bubble.show(limitedText(s.featureFlags, s.config.language, companionName(s.config)), 4200);
        return;
      }
      if (onboardingPreview) return;
      onboardingPreview = true;
      store.set({ previewingVoice: true });
      const shown = text(PREVIEW_PLAYING_BUBBLE, language, { companion: companionName(s.config) });
      deps.bubble.show(shown, UNTIMED_BUBBLE_MS);
      let failure: string | null = null;
      try {
        await speak(voicePreviewLine(language, profile), "happy", { ...s.config, language, voice_profile: profile, muted: false }, (message) => (failure = message));
        // A voice that cannot be made says why in place of the preview text.
        if (failure !== null) deps.bubble.show(failure, PREVIEW_FAILURE_MS);
        await delay(PREVIEW_SETTLE_MS);
      } finally {
        onboardingPreview = false;
        store.set({ previewingVoice: false });
        if (store.get().bubbleText === shown) deps.bubble.hide();
      }
    },
    ttsAvailable(s) {
      // Inside the desktop shell the voice is the back end's; the webview's own
      // speech synthesis (absent in WebKitGTK) is never what speaks.
      return (desktop || platform.speechSynthesisPresent) && voiceAllowed(s.featureFlags);
    },
  };
}
