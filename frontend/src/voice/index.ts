// Voice for the page: the output (built first, since play and chat speak
// through it), then input and the audio devices on top of it, with the
// operations the panel, the settings view and onboarding call.
import type { Clock } from "../core/clock";
import type { Bridge } from "../host/bridge";
import type { Bubble } from "../state/bubble";
import type { AvatarEmotion } from "../state/emotion";
import type { Faces } from "../state/faces";
import type { SavePreferences } from "../state/preferences";
import { playSound, soundVolume, type ShellSounds } from "../state/sounds";
import type { ShellState } from "../state/shellState";
import type { Store } from "../state/store";
import type { AppConfig } from "../records";
import { createAudioDevices, type AudioDevices } from "./devices";
import { modelAllowed } from "../cloud/experience";
import { createVoiceInput, type VoiceInput } from "./input";
import type { Notice, SpeakOutcome, VoiceOutput } from "./output";
import { clampVolume } from "../core/num";
import { clampSpeechRate } from "../host/bridge";
import type { VoicePlatform } from "./platform";

export type { SpeakOutcome, Notice, VoiceOutput, VoiceOutputDeps } from "./output";
export { createVoiceOutput } from "./output";
export { micErrorText, normalizeDeviceChoice } from "./devices";

interface VoiceDeps {
  store: Store<ShellState>;
  clock: Clock;
  bridge: Bridge;
  platform: VoicePlatform;
  desktop: boolean;
  faces: Faces;
  bubble: Bubble;
  savePreferences: SavePreferences;
  log: Pick<Console, "error" | "warn">;
  sounds: ShellSounds | null;
  markInteraction(): void;
  stopPerformance(face?: AvatarEmotion): void;
  submit(text: string): void;
  /** The voice output the rest of the page already speaks through. */
  output: VoiceOutput;
}

export interface Voice {
  output: VoiceOutput;
  input: VoiceInput;
  devices: AudioDevices;
  speakLine(line: string, after: AvatarEmotion, config?: AppConfig): Promise<SpeakOutcome>;
  stopVoice(fallback?: AvatarEmotion): void;
  /** The panel's sttAvailable: a way to listen exists and the model is allowed. */
  sttAvailable(s: ShellState): boolean;
  ttsAvailable(s: ShellState): boolean;
  audioOutputSupported: boolean;
  toggleMute(muted: boolean): Promise<boolean>;
  toggleSoundEffects(enabled: boolean): Promise<boolean>;
  setAlwaysOnMic(on: boolean): Promise<void>;
  changeOutputVolume(value: unknown): Promise<boolean>;
  changeSpeechRate(value: unknown): Promise<boolean>;
  previewVoice(notice: Notice): Promise<void>;
  previewVoiceProfile(language: string, profile: string): Promise<void>;
  start(): Promise<void>;
  /** Unmount or unload: captures released, the voice stopped. */
  stop(): void;
}

export function createVoice(deps: VoiceDeps): Voice {
  const { store } = deps;
  const sound = (name: string) => void playSound(deps.sounds, store.get(), name);
  const { output } = deps;
  const devices = createAudioDevices({
    store,
    platform: deps.platform,
    bubble: deps.bubble,
    faces: deps.faces,
    savePreferences: deps.savePreferences,
    sound,
    log: deps.log,
  });
  const input = createVoiceInput({
    store,
    clock: deps.clock,
    bridge: deps.bridge,
    platform: deps.platform,
    desktop: deps.desktop,
    faces: deps.faces,
    bubble: deps.bubble,
    devices,
    savePreferences: deps.savePreferences,
    log: deps.log,
    sound,
    markInteraction: deps.markInteraction,
    stopPerformance: deps.stopPerformance,
    submit: deps.submit,
    stopVoice: (face) => output.stopVoice(face),
  });

  return {
    output,
    input,
    devices,
    speakLine: output.speakLine,
    stopVoice: output.stopVoice,
    sttAvailable: (s) => input.available && modelAllowed(s.featureFlags),
    ttsAvailable: output.ttsAvailable,
    audioOutputSupported: deps.platform.sinkSupported,
    async toggleMute(muted) {
      if (muted) input.muteSideEffects();
      return deps.savePreferences({ muted }, "Failed to update mute mode");
    },
    async toggleSoundEffects(enabled) {
      const saved = deps.savePreferences({ sound_effects_enabled: enabled }, "Failed to update sound effects preference");
      // The switch answers with its own click, also when the effects go off.
      deps.sounds?.play(enabled ? "toggle_on" : "toggle_off", soundVolume(store.get()));
      return saved;
    },
    setAlwaysOnMic: (on) => devices.setAlwaysOnMic(on, input.available),
    changeOutputVolume: (value) => deps.savePreferences({ output_volume: clampVolume(value) }, "Failed to update output volume preference"),
    changeSpeechRate: (value) => deps.savePreferences({ speech_rate: clampSpeechRate(value) }, "Failed to update speech rate preference"),
    previewVoice: output.previewVoice,
    previewVoiceProfile: output.previewVoiceProfile,
    async start() {
      devices.start();
      await input.bind();
    },
    stop() {
      input.release();
      devices.stop();
      output.stopVoice();
    },
  };
}
