// Audio devices and microphone access: the input and output lists, testing a
// device before its choice is stored, the permission request, the texts of
// microphone failures, the guard of the always-on switch, and the reset of a
// chosen device that has vanished.
import { text, type TextPair } from "../lines/shellTexts";
import type { Bubble } from "../state/bubble";
import type { Faces } from "../state/faces";
import type { SavePreferences } from "../state/preferences";
import type { ShellState } from "../state/shellState";
import type { Store } from "../state/store";
import type { MediaStreamLike, VoicePlatform } from "./platform";
import {
  ALWAYS_ON_ENABLED,
  MIC_ACCESS_UNSUPPORTED,
  MIC_DEFAULT,
  MIC_ERRORS,
  MIC_FALLBACK_NAME,
  MIC_MISSING_VIEW,
  MIC_PERMISSION_HINT,
  MIC_PERMISSION_OK,
  MIC_UPDATED,
  SPEAKER_DEFAULT,
  SPEAKER_FAILED,
  SPEAKER_FALLBACK_NAME,
  SPEAKER_MISSING_VIEW,
  SPEAKER_UNSUPPORTED,
  SPEAKER_UPDATED,
} from "./texts";

export interface AudioDevice {
  id: string;
  label: string;
}

const errorName = (error: unknown): string =>
  error && typeof error === "object" && typeof (error as { name?: unknown }).name === "string" ? (error as { name: string }).name : "";

export const isDenial = (error: unknown): boolean => {
  const name = errorName(error).toLowerCase();
  return name === "notallowederror" || name === "securityerror";
};

/** The line that explains a microphone failure. */
export function micErrorText(error: unknown, chosenDevice: boolean, language: string): string {
  const pair = (): TextPair => {
    switch (errorName(error)) {
      case "NotAllowedError":
      case "SecurityError":
        return MIC_ERRORS.denied;
      case "NotFoundError":
      case "DevicesNotFoundError":
        return chosenDevice ? MIC_ERRORS.notFoundChosen : MIC_ERRORS.notFound;
      case "NotReadableError":
      case "TrackStartError":
        return MIC_ERRORS.busy;
      case "OverconstrainedError":
      case "ConstraintNotSatisfiedError":
        return MIC_ERRORS.constraints;
      default:
        return chosenDevice ? MIC_ERRORS.otherChosen : MIC_ERRORS.other;
    }
  };
  return text(pair(), language);
}

/** A device choice as the shell takes it: trimmed; blank, "default" and "communications" mean none. */
export function normalizeDeviceChoice(id: unknown): string | null {
  const trimmed = typeof id === "string" ? id.trim() : "";
  return trimmed === "" || trimmed === "default" || trimmed === "communications" ? null : trimmed;
}

export interface DeviceLists {
  audioInputDevices: AudioDevice[];
  audioOutputDevices: AudioDevice[];
  audioInputDetectedCount: number;
  audioOutputDetectedCount: number;
}

const EMPTY_DEVICE_LISTS: DeviceLists = {
  audioInputDevices: [],
  audioOutputDevices: [],
  audioInputDetectedCount: 0,
  audioOutputDetectedCount: 0,
};

/** The two lists from an enumeration: the system's own entries are counted but not listed. */
export function deviceLists(devices: ReadonlyArray<{ deviceId: string; kind: string; label: string }>, language: string): DeviceLists {
  const inputs: AudioDevice[] = [];
  const outputs: AudioDevice[] = [];
  let inputCount = 0;
  let outputCount = 0;
  for (const d of devices) {
    if (typeof d.deviceId !== "string" || d.deviceId === "") continue;
    const isInput = d.kind === "audioinput";
    if (!isInput && d.kind !== "audiooutput") continue;
    const list = isInput ? inputs : outputs;
    if (isInput) inputCount += 1;
    else outputCount += 1;
    if (d.deviceId === "default" || d.deviceId === "communications" || list.some((e) => e.id === d.deviceId)) continue;
    const label = (d.label ?? "").trim() || text(isInput ? MIC_FALLBACK_NAME : SPEAKER_FALLBACK_NAME, language, { n: list.length + 1 });
    list.push({ id: d.deviceId, label });
  }
  return {
    audioInputDevices: inputs,
    audioOutputDevices: outputs,
    audioInputDetectedCount: Math.max(inputCount, inputs.length),
    audioOutputDetectedCount: Math.max(outputCount, outputs.length),
  };
}

export interface AudioDevicesDeps {
  store: Store<ShellState>;
  platform: VoicePlatform;
  bubble: Bubble;
  faces: Faces;
  savePreferences: SavePreferences;
  /** Plays a sound when effects are on. */
  sound(name: "error"): void;
  log: Pick<Console, "error">;
}

export interface AudioDevices {
  refresh(): Promise<void>;
  chooseMic(id: string | null): Promise<void>;
  chooseSpeaker(id: string | null): Promise<void>;
  requestMicrophonePermission(showSuccess: boolean): Promise<boolean>;
  /** Opens a microphone (the given one exactly, then any); the caller owns the stream. */
  /** Opens the microphone (a chosen device, falling back to any); `sampleRate` is the rate a recording needs. */
  openMic(deviceId: string | null, sampleRate?: number | null): Promise<MediaStreamLike>;
  /** The always-on switch; `canListen` is whether voice input exists at all. */
  setAlwaysOnMic(on: boolean, canListen: boolean): Promise<void>;
  micAccess: boolean;
  enumeration: boolean;
  start(): void;
  stop(): void;
}

const stopStream = (stream: MediaStreamLike | null | undefined) => {
  for (const track of stream?.getTracks() ?? []) {
    try {
      track.stop();
    } catch {
      // already ended
    }
  }
};

export function createAudioDevices(deps: AudioDevicesDeps): AudioDevices {
  const { store, platform, bubble } = deps;
  const media = platform.mediaDevices;
  const enumeration = typeof media?.enumerateDevices === "function";
  const micAccess = typeof media?.getUserMedia === "function";
  const language = () => store.get().config.language;
  const say = (pair: TextPair, ms: number) => bubble.show(text(pair, language()), ms);
  let missingMic: string | null = null;
  let missingSpeaker: string | null = null;

  const refresh = async () => {
    if (!enumeration) {
      store.set(EMPTY_DEVICE_LISTS);
      return;
    }
    try {
      const devices = await media!.enumerateDevices!();
      store.set(deviceLists(devices, language()));
    } catch (error) {
      deps.log.error("Failed to enumerate audio devices", error);
      store.set(EMPTY_DEVICE_LISTS);
    }
  };

  const plainOpen = async (deviceId: string | null, sampleRate: number | null) => {
    if (!deviceId && !sampleRate) {
      try {
        return await media!.getUserMedia!({ audio: true });
      } catch (error) {
        // An open that asks for nothing cannot be overconstrained: WebKitGTK
        // reports a machine without any microphone so.
        if (/^(Overconstrained|ConstraintNotSatisfied)Error$/.test(errorName(error))) {
          throw Object.assign(new Error("no microphone was found"), { name: "NotFoundError" });
        }
        throw error;
      }
    }
    return media!.getUserMedia!({
      audio: { ...(deviceId ? { deviceId: { exact: deviceId } } : {}), ...(sampleRate ? { sampleRate } : {}) },
    });
  };
  // A sample-rate wish that no device meets (WebKit reports an absent
  // microphone so) is dropped once, so the failure told is the real one.
  const open = async (deviceId: string | null, sampleRate: number | null) => {
    try {
      return await plainOpen(deviceId, sampleRate);
    } catch (error) {
      if (!sampleRate || !/^(Overconstrained|ConstraintNotSatisfied)Error$/.test(errorName(error))) throw error;
      return plainOpen(deviceId, null);
    }
  };

  const openMic = async (deviceId: string | null, sampleRate: number | null = null): Promise<MediaStreamLike> => {
    if (!deviceId) return open(null, sampleRate);
    try {
      return await open(deviceId, sampleRate);
    } catch {
      return open(null, sampleRate);
    }
  };

  // A chosen device that vanished from a non-empty list goes back to the
  // system default in the view, once per id; nothing is saved.
  const watchMissing = (s: ShellState) => {
    const mic = s.config.mic_input_device_id ?? null;
    if (!mic) missingMic = null;
    else if (s.audioInputDevices.some((d) => d.id === mic)) missingMic = null;
    else if (s.audioInputDevices.length > 0 && mic !== missingMic) {
      missingMic = mic;
      store.set({ config: { ...store.get().config, mic_input_device_id: null } });
      say(MIC_MISSING_VIEW, 3200);
    }
    if (!platform.sinkSupported) return;
    const speaker = store.get().config.speaker_output_device_id ?? null;
    const outputs = store.get().audioOutputDevices;
    if (!speaker) missingSpeaker = null;
    else if (outputs.some((d) => d.id === speaker)) missingSpeaker = null;
    else if (outputs.length > 0 && speaker !== missingSpeaker) {
      missingSpeaker = speaker;
      store.set({ config: { ...store.get().config, speaker_output_device_id: null } });
      say(SPEAKER_MISSING_VIEW, 3200);
    }
  };

  let unsubscribe: (() => void) | null = null;
  const onDeviceChange = () => void refresh();

  return {
    refresh,
    openMic,
    micAccess,
    enumeration,
    async chooseMic(id) {
      const choice = normalizeDeviceChoice(id);
      missingMic = null;
      if (!choice) {
        void deps.savePreferences({ mic_input_device_id: null }, "Failed to update mic input preference");
        say(MIC_DEFAULT, 1800);
        return;
      }
      if (!micAccess) {
        void deps.savePreferences({ mic_input_device_id: choice }, "Failed to update mic input preference");
        return;
      }
      try {
        stopStream(await open(choice, null));
      } catch (error) {
        bubble.show(micErrorText(error, true, language()), 3600);
        deps.sound("error");
        await refresh();
        return;
      }
      void deps.savePreferences({ mic_input_device_id: choice }, "Failed to update mic input preference");
      await refresh();
      say(MIC_UPDATED, 2000);
    },
    async chooseSpeaker(id) {
      const choice = normalizeDeviceChoice(id);
      missingSpeaker = null;
      if (!choice) {
        void deps.savePreferences({ speaker_output_device_id: null }, "Failed to update speaker output preference");
        say(SPEAKER_DEFAULT, 1800);
        return;
      }
      if (!platform.sinkSupported) {
        say(SPEAKER_UNSUPPORTED, 3400);
        return;
      }
      try {
        const element = platform.createAudio();
        if (!element || typeof element.setSinkId !== "function") throw new Error("no audio element");
        await element.setSinkId(choice);
      } catch (error) {
        deps.log.error("Failed to set speaker output device", error);
        say(SPEAKER_FAILED, 3600);
        deps.sound("error");
        await refresh();
        return;
      }
      void deps.savePreferences({ speaker_output_device_id: choice }, "Failed to update speaker output preference");
      say(SPEAKER_UPDATED, 2000);
    },
    async requestMicrophonePermission(showSuccess) {
      if (!micAccess) {
        say(MIC_ACCESS_UNSUPPORTED, 3400);
        return false;
      }
      const chosen = normalizeDeviceChoice(store.get().config.mic_input_device_id);
      try {
        stopStream(await openMic(chosen));
      } catch (error) {
        let line = micErrorText(error, chosen !== null, language());
        if (isDenial(error)) line += ` ${text(MIC_PERMISSION_HINT, language())}`;
        bubble.show(line, 5200);
        deps.sound("error");
        await refresh();
        return false;
      }
      await refresh();
      if (showSuccess) say(MIC_PERMISSION_OK, 2600);
      return true;
    },
    async setAlwaysOnMic(on, canListen) {
      if (!on) {
        store.set({ alwaysOnMic: false });
        return;
      }
      const s = store.get();
      if (s.config.muted || s.onboarding || s.chatPending || !canListen) return;
      if (!micAccess) {
        store.set({ alwaysOnMic: true });
        return;
      }
      const chosen = normalizeDeviceChoice(s.config.mic_input_device_id);
      const listed = s.audioInputDevices.length === 0 || s.audioInputDevices.some((d) => d.id === chosen);
      try {
        stopStream(await openMic(chosen && listed ? chosen : null));
      } catch (error) {
        deps.faces.set("confused");
        bubble.show(micErrorText(error, chosen !== null, language()), 4200);
        deps.sound("error");
        return;
      }
      await refresh();
      store.set({ alwaysOnMic: true });
      say(ALWAYS_ON_ENABLED, 2200);
    },
    start() {
      unsubscribe = store.subscribe((s, prev) => {
        if (
          s.audioInputDevices !== prev.audioInputDevices ||
          s.audioOutputDevices !== prev.audioOutputDevices ||
          s.config.mic_input_device_id !== prev.config.mic_input_device_id ||
          s.config.speaker_output_device_id !== prev.config.speaker_output_device_id
        ) {
          watchMissing(s);
        }
      });
      if (enumeration) void refresh();
      media?.addEventListener?.("devicechange", onDeviceChange);
    },
    stop() {
      unsubscribe?.();
      unsubscribe = null;
      media?.removeEventListener?.("devicechange", onDeviceChange);
    },
  };
}
