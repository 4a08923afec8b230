// Voice input: hold to talk, the Alt+Space events of the desktop host and the
// hands-free loop. Inside the desktop host a capture is a recording that the
// back end transcribes: WebM/Opus where the webview's recorder offers it, else
// PCM through Web Audio as WAV (WebKitGTK's recorder writes MP4 that decodes
// only in part); elsewhere, and as a fallback, the platform's speech
// recognition listens. One capture at a time; every outcome has its
// bubble, sound and re-arm delay.
import type { Clock, TimerId } from "../core/clock";
import type { Bridge } from "../host/bridge";
import { errorText } from "../host/host";
import { companionName } from "../lines/language";
import { OFFLINE_TEXT, text, type TextPair } from "../lines/shellTexts";
import type { Bubble } from "../state/bubble";
import type { AvatarEmotion } from "../state/emotion";
import type { Faces } from "../state/faces";
import type { SavePreferences } from "../state/preferences";
import type { ShellState } from "../state/shellState";
import type { Store } from "../state/store";
import { blobToBase64 } from "./base64";
import { isDenial, micErrorText, normalizeDeviceChoice, type AudioDevices } from "./devices";
import { limitedText, modelAllowed } from "../cloud/experience";
import { UNTIMED_BUBBLE_MS } from "./output";
import { preparePcmCapture, WAV_MIME } from "./pcm";
import type { MediaStreamLike, RecognitionLike, RecorderLike, VoicePlatform } from "./platform";
import {
  CLOUD_RECORDING_UNAVAILABLE,
  HANDS_FREE_STOPPED_NO_KEY,
  HANDS_FREE_STOPPED_REFUSED,
  LISTENING,
  LOCAL_FALLBACK_ACTIVE,
  MIC_GONE_SAVED,
  NO_AUDIO,
  NOT_CAUGHT,
  RECOGNITION_DENIED,
  RECOGNITION_NO_DEVICE,
  RECOGNITION_NO_SPEECH,
  RECOGNITION_OTHER,
  RECORDING_FAILED,
  STT_UNAVAILABLE,
  TRANSCRIPTION_FAILED,
} from "./texts";

type CaptureMode = "manual" | "auto";

const RECORDING_MIME = "audio/webm;codecs=opus";
const RECORDING_FALLBACK_MIME = "audio/webm";
const CHUNK_MS = 200;
/** The rate asked of the microphone for a recording: WebKitGTK opens it at rate 0, giving no audio, without one. */
const RECORDING_SAMPLE_RATE = 48000;
const AUTO_RECORDING_MS = 5200;
const HANDS_FREE_ARM_MS = 320;
/** How long the reason the always-on microphone stopped stays in the bubble. */
const HANDS_FREE_STOPPED_MS = 7000;
const SHORTCUT_PRESSED = "kesto://voice-shortcut-pressed";
const SHORTCUT_RELEASED = "kesto://voice-shortcut-released";

/** What a finished capture leads to: bubble, sound, face and the hands-free re-arm delay. */
interface CaptureOutcome {
  bubble: { text: TextPair; ms: number } | null;
  error: boolean;
  face: AvatarEmotion;
  rearmMs: number | null;
  sends: boolean;
}

type CaptureResult = "no-chunks" | "empty-transcript" | "transcript" | "transcription-failed" | "recognition-empty" | "recognition-heard";

export const CAPTURE_OUTCOMES: Record<CaptureResult, CaptureOutcome> = {
  "no-chunks": { bubble: { text: NO_AUDIO, ms: 2600 }, error: true, face: "idle", rearmMs: 650, sends: false },
  "empty-transcript": { bubble: { text: NOT_CAUGHT, ms: 2600 }, error: true, face: "idle", rearmMs: 650, sends: false },
  transcript: { bubble: null, error: false, face: "idle", rearmMs: 950, sends: true },
  "transcription-failed": { bubble: { text: TRANSCRIPTION_FAILED, ms: 3200 }, error: true, face: "confused", rearmMs: 900, sends: false },
  "recognition-empty": { bubble: null, error: false, face: "idle", rearmMs: 600, sends: false },
  "recognition-heard": { bubble: null, error: false, face: "idle", rearmMs: 900, sends: true },
};

/**
 * A transcription failure that the next try would meet again unchanged: no
 * key ("no-key") or a key the service refuses ("refused", with its status).
 * Anything else (the network, a bad clip, a busy service) may pass next time.
 */
function lastingTranscriptionFailure(message: string): { kind: "no-key" } | { kind: "refused"; status: string } | null {
  if (message.includes("cloud stt unavailable")) return { kind: "no-key" };
  const refused = /^status=(40[13])\b/.exec(message.trim());
  return refused ? { kind: "refused", status: refused[1]! } : null;
}

/** The recording's MIME type: WebM/Opus, else WebM, else none (the recorder's own default). */
export function recordingFormat(Recorder: Pick<NonNullable<VoicePlatform["Recorder"]>, "isTypeSupported">): string | null {
  if (typeof Recorder.isTypeSupported !== "function") return RECORDING_FALLBACK_MIME;
  if (Recorder.isTypeSupported(RECORDING_MIME)) return RECORDING_MIME;
  if (Recorder.isTypeSupported(RECORDING_FALLBACK_MIME)) return RECORDING_FALLBACK_MIME;
  return null;
}

/**
 * How the desktop host records: its recorder where it offers WebM, else PCM
 * through Web Audio as WAV, else the recorder in its own type; null when it
 * cannot record at all.
 */
type RecordingPath = { kind: "recorder"; format: string | null } | { kind: "pcm" };

export function recordingPath(platform: Pick<VoicePlatform, "Recorder" | "createCaptureContext">): RecordingPath | null {
  const Recorder = platform.Recorder;
  const webm = Recorder ? recordingFormat(Recorder) : null;
  if (Recorder && webm) return { kind: "recorder", format: webm };
  if (platform.createCaptureContext) return { kind: "pcm" };
  if (Recorder) return { kind: "recorder", format: null };
  return null;
}

/** The bubble text of a recognition error code. */
function recognitionErrorText(code: string): TextPair {
  if (code === "not-allowed" || code === "service-not-allowed") return RECOGNITION_DENIED;
  if (code === "audio-capture") return RECOGNITION_NO_DEVICE;
  if (code === "no-speech") return RECOGNITION_NO_SPEECH;
  return RECOGNITION_OTHER;
}

interface VoiceInputDeps {
  store: Store<ShellState>;
  clock: Clock;
  bridge: Bridge;
  platform: VoicePlatform;
  desktop: boolean;
  faces: Faces;
  bubble: Bubble;
  devices: AudioDevices;
  savePreferences: SavePreferences;
  log: Pick<Console, "error" | "warn">;
  sound(name: "listen_start" | "listen_end" | "error"): void;
  markInteraction(): void;
  stopPerformance(face?: AvatarEmotion): void;
  /** Sends a heard text through the chat pipeline. */
  submit(text: string): void;
  stopVoice(fallback?: AvatarEmotion): void;
}

export interface VoiceInput {
  readonly recorderAvailable: boolean;
  readonly recognitionAvailable: boolean;
  /** Either way of listening exists. */
  readonly available: boolean;
  start(mode?: CaptureMode): Promise<void>;
  stop(): void;
  pressStart(): void;
  pressEnd(): void;
  /** Mute on: every capture ends without sending; then the voice stops. */
  muteSideEffects(): void;
  /** Subscribes the shortcut events and the hands-free loop. */
  bind(): Promise<void>;
  /** Unmount or unload: everything is released. */
  release(): void;
}

export function createVoiceInput(deps: VoiceInputDeps): VoiceInput {
  const { store, clock, bridge, platform, faces, bubble, devices, log } = deps;
  const media = platform.mediaDevices;
  const micAccess = typeof media?.getUserMedia === "function";
  const path = recordingPath(platform);
  const recorderAvailable = deps.desktop && path !== null && micAccess;
  const recognitionAvailable = platform.Recognition !== null;
  const available = recorderAvailable || recognitionAvailable;

  let auto = false;
  let captureMode: CaptureMode = "manual";
  let recorder: RecorderLike | null = null;
  let stream: MediaStreamLike | null = null;
  let chunks: Blob[] = [];
  let recording = false;
  let autoStop: TimerId | null = null;
  let recognition: RecognitionLike | null = null;
  let lastHeard = "";
  // A release that comes while the microphone is still opening ends the capture once it runs.
  let stopRequested = false;
  let capturing = false;
  let rearmTimer: TimerId | null = null;
  let armTimer: TimerId | null = null;
  let unbind: Array<() => void> = [];

  const s = () => store.get();
  const lang = () => s().config.language;
  const say = (pair: TextPair, ms: number, values: Record<string, string> = {}) => bubble.show(text(pair, lang(), values), ms);

  const fail = (line: string, ms: number) => {
    store.set({ listening: false });
    faces.set("confused");
    bubble.show(line, ms);
    deps.sound("error");
  };

  const stopTracks = () => {
    for (const track of stream?.getTracks() ?? []) {
      try {
        track.stop();
      } catch {
        // already ended
      }
    }
    stream = null;
  };

  const releaseRecorder = () => {
    clock.clearTimeout(autoStop);
    autoStop = null;
    const r = recorder;
    recorder = null;
    chunks = [];
    recording = false;
    if (r) {
      r.ondataavailable = null;
      r.onstop = null;
      r.onerror = null;
      try {
        if (r.state !== "inactive") r.stop();
      } catch {
        // already stopped
      }
    }
    stopTracks();
  };

  const rearm = (ms: number | null) => {
    if (ms === null || captureMode !== "auto") return;
    clock.clearTimeout(rearmTimer);
    rearmTimer = clock.setTimeout(() => {
      rearmTimer = null;
      const st = s();
      if (!auto || !st.alwaysOnMic || st.config.muted || st.onboarding) return;
      void start("auto");
    }, ms);
  };

  const applyOutcome = (result: CaptureResult, heard = "") => {
    const o = CAPTURE_OUTCOMES[result];
    store.set({ listening: false });
    if (o.bubble) say(o.bubble.text, o.bubble.ms);
    else bubble.hide();
    faces.set(o.face);
    if (o.error) deps.sound("error");
    if (o.sends) {
      store.set({ composerText: heard });
      deps.submit(heard);
    }
    rearm(o.rearmMs);
  };

  const showHeard = (heard: string) => {
    lastHeard = heard;
    store.set({ composerText: heard });
  };

  /** Starts a recognition run; false when none could start (its failure is already told unless `quiet`). */
  const startRecognition = (quiet = false): boolean => {
    const Type = platform.Recognition;
    const unavailable = (message: string) => {
      log.warn("Speech recognition could not start", message);
      if (!quiet) fail(text(STT_UNAVAILABLE, lang()), 2600);
      return false;
    };
    if (!Type) return unavailable("speech-recognition-start-failed");
    let run: RecognitionLike;
    try {
      run = new Type();
      run.lang = lang() === "en" ? "en-US" : "id-ID";
      run.continuous = false;
      run.interimResults = true;
      run.maxAlternatives = 1;
    } catch (error) {
      return unavailable(errorText(error, "speech-recognition-start-failed"));
    }
    let finalText = "";
    let failed = false;
    run.onresult = (event) => {
      const interim: string[] = [];
      for (let i = event.resultIndex; i < event.results.length; i += 1) {
        const result = event.results[i];
        if (!result) continue;
        const transcript = result[0]?.transcript ?? "";
        if (result.isFinal) {
          const t = transcript.trim();
          if (t !== "") {
            finalText = finalText === "" ? t : `${finalText} ${t}`;
            showHeard(finalText);
          }
        } else if (transcript.trim() !== "") interim.push(transcript.trim());
      }
      if (interim.length > 0) showHeard(interim.join(" "));
    };
    run.onerror = (event) => {
      const code = event?.error || "speech-recognition-error";
      failed = true;
      if (code === "not-allowed" || code === "service-not-allowed") store.set({ alwaysOnMic: false });
      fail(text(recognitionErrorText(code), lang()), 2400);
    };
    run.onend = () => {
      if (recognition === run) recognition = null;
      capturing = false;
      const heard = (finalText || lastHeard).trim();
      lastHeard = "";
      if (failed) {
        rearm(600);
        return;
      }
      applyOutcome(heard === "" ? "recognition-empty" : "recognition-heard", heard);
    };
    try {
      recognition = run;
      run.start();
    } catch (error) {
      recognition = null;
      return unavailable(errorText(error, "speech-recognition-start-failed"));
    }
    if (stopRequested) run.stop();
    return true;
  };

  const onRecorderStop = async (r: RecorderLike, format: string | null) => {
    if (recorder !== r) return;
    clock.clearTimeout(autoStop);
    autoStop = null;
    const taken = chunks;
    chunks = [];
    recording = false;
    stopTracks();
    recorder = null;
    capturing = false;
    if (taken.length === 0) {
      applyOutcome("no-chunks");
      return;
    }
    // The clip's true type: the recorder's, else the one asked for, else the chunks'.
    const type = r.mimeType || format || taken[0]?.type || RECORDING_FALLBACK_MIME;
    const blob = new Blob(taken, { type });
    let heard: string;
    try {
      const audio_base64 = await blobToBase64(blob);
      const result = await bridge.transcribeAudio({ audio_base64, mime_type: type, language: lang() });
      heard = (result?.text ?? "").trim();
    } catch (error) {
      const message = errorText(error, "unknown stt error");
      log.error("Cloud transcription failed", message);
      const lasting = lastingTranscriptionFailure(message);
      if (lasting && captureMode === "auto") {
        // Listening again would only fail the same way every few seconds: the
        // hands-free loop ends here, once, with the reason.
        store.set({ alwaysOnMic: false, listening: false });
        clock.clearTimeout(rearmTimer);
        rearmTimer = null;
        if (lasting.kind === "no-key") say(HANDS_FREE_STOPPED_NO_KEY, HANDS_FREE_STOPPED_MS);
        else say(HANDS_FREE_STOPPED_REFUSED, HANDS_FREE_STOPPED_MS, { reason: lasting.status });
        faces.set("confused");
        deps.sound("error");
        return;
      }
      applyOutcome("transcription-failed");
      const st = s();
      if (captureMode !== "auto" && recognitionAvailable && !st.config.muted && !st.onboarding && !st.chatPending) {
        store.set({ listening: true });
        faces.set("listening");
        capturing = true;
        stopRequested = false;
        if (startRecognition()) say(LOCAL_FALLBACK_ACTIVE, 2800);
        else capturing = false;
      }
      return;
    }
    applyOutcome(heard === "" ? "empty-transcript" : "transcript", heard);
  };

  const record = async () => {
    const st = s();
    let chosen = normalizeDeviceChoice(st.config.mic_input_device_id);
    if (chosen && st.audioInputDevices.length > 0 && !st.audioInputDevices.some((d) => d.id === chosen)) {
      chosen = null;
      void deps.savePreferences({ mic_input_device_id: null }, "Failed to fallback mic input preference");
      say(MIC_GONE_SAVED, 3200);
    }
    // The PCM path's audio context starts while the microphone opens, so the clip begins with the hold.
    const capture =
      path?.kind === "pcm" ? preparePcmCapture({ createContext: platform.createCaptureContext!, workletUrl: platform.captureWorkletUrl, clock }) : null;
    try {
      // Only the recorder's own WebM path records right at the device's own rate.
      const rate = path?.kind === "recorder" && path.format ? null : RECORDING_SAMPLE_RATE;
      stream = await devices.openMic(chosen, rate);
      void devices.refresh();
    } catch (error) {
      capture?.cancel();
      releaseRecorder();
      if (isDenial(error)) store.set({ alwaysOnMic: false });
      if (!capturing) return;
      if (startRecognition(true)) {
        say(CLOUD_RECORDING_UNAVAILABLE, 2800);
        return;
      }
      capturing = false;
      const configured = typeof s().config.mic_input_device_id === "string" && s().config.mic_input_device_id!.trim() !== "";
      fail(micErrorText(error, configured, lang()), 3600);
      return;
    }
    if (!capturing) {
      // Muted or unloaded while the microphone was opening.
      capture?.cancel();
      stopTracks();
      return;
    }
    // The microphone is open: from here a failure is the recorder's, not the microphone's.
    let format: string | null = null;
    try {
      let r: RecorderLike;
      if (capture) {
        format = WAV_MIME;
        r = capture.recorder(stream);
      } else {
        const Recorder = platform.Recorder!;
        format = path?.kind === "recorder" ? path.format : null;
        // A webview that records no WebM type records in its own default type.
        r = format ? new Recorder(stream, { mimeType: format }) : new Recorder(stream, {});
      }
      recorder = r;
      chunks = [];
      recording = true;
      r.ondataavailable = (event) => {
        if (recorder === r && event.data && event.data.size > 0) chunks.push(event.data);
      };
      r.onerror = (event) => {
        if (recorder !== r) return;
        log.warn("Voice recording failed", errorText((event as { error?: unknown })?.error ?? event, "recorder error"));
        recorderFailed();
      };
      const recordedFormat = format;
      r.onstop = () => void onRecorderStop(r, recordedFormat);
      r.start(CHUNK_MS);
      if (captureMode === "auto") {
        autoStop = clock.setTimeout(() => {
          autoStop = null;
          if (recorder === r && r.state !== "inactive") r.stop();
        }, AUTO_RECORDING_MS);
      }
      if (stopRequested) r.stop();
    } catch (error) {
      log.warn("Voice recording could not start", errorText(error, "recorder error"));
      if (startRecognition(true)) {
        releaseRecorder();
        say(CLOUD_RECORDING_UNAVAILABLE, 2800);
        return;
      }
      recorderFailed();
    }
  };

  // The recorder could not start or stop: its own line, never the microphone's.
  const recorderFailed = () => {
    releaseRecorder();
    capturing = false;
    fail(text(RECORDING_FAILED, lang()), 2400);
  };

  async function start(mode: CaptureMode = "manual"): Promise<void> {
    const st = s();
    const manual = mode === "manual";
    if (!modelAllowed(st.featureFlags)) {
      if (manual) {
        bubble.show(limitedText(st.featureFlags, st.config.language, companionName(st.config)), 5200);
        faces.set("confused");
        deps.sound("error");
      }
      return;
    }
    if (!available || st.config.muted || st.onboarding || st.chatPending || st.listening || capturing || !st.online) {
      if (manual && !st.online && available && !st.config.muted && !st.onboarding && !st.chatPending && !st.listening) {
        bubble.show(text(OFFLINE_TEXT, lang(), { companion: companionName(st.config) }), 5200);
        faces.set("confused");
        deps.sound("error");
      }
      return;
    }
    if (manual) deps.markInteraction();
    deps.stopPerformance();
    auto = mode === "auto";
    captureMode = mode;
    stopRequested = false;
    capturing = true;
    deps.sound("listen_start");
    lastHeard = "";
    store.set({ listening: true });
    faces.set("listening");
    say(LISTENING, UNTIMED_BUBBLE_MS);

    if (recorderAvailable) {
      await record();
      return;
    }
    if (micAccess) {
      try {
        const probe = await devices.openMic(normalizeDeviceChoice(st.config.mic_input_device_id));
        for (const track of probe.getTracks()) track.stop();
        void devices.refresh();
      } catch (error) {
        capturing = false;
        store.set({ alwaysOnMic: false });
        const configured = normalizeDeviceChoice(st.config.mic_input_device_id) !== null;
        fail(micErrorText(error, configured, lang()), 3600);
        return;
      }
    }
    if (!capturing) return;
    if (!startRecognition()) capturing = false;
  }

  function stop(): void {
    auto = false;
    clock.clearTimeout(autoStop);
    autoStop = null;
    deps.sound("listen_end");
    stopRequested = true;
    if (recording && recorder) {
      try {
        recorder.stop();
      } catch (error) {
        log.warn("Voice recording could not stop", errorText(error, "recorder error"));
        recorderFailed();
      }
    } else if (recognition) {
      recognition.stop();
    }
  }

  const abortAll = () => {
    capturing = false;
    auto = false;
    clock.clearTimeout(rearmTimer);
    clock.clearTimeout(armTimer);
    rearmTimer = armTimer = null;
    const run = recognition;
    recognition = null;
    if (run) {
      run.onresult = run.onerror = null;
      run.onend = null;
      try {
        run.abort();
      } catch {
        // not running
      }
    }
    releaseRecorder();
    lastHeard = "";
  };

  // Hands-free: arm a capture 320 ms after the companion is free again.
  const arm = (st: ShellState) => {
    clock.clearTimeout(armTimer);
    armTimer = null;
    if (!st.alwaysOnMic) {
      if (captureMode === "auto" && (recording || recognition)) {
        auto = false;
        if (recording && recorder) recorder.stop();
        recognition?.stop();
      }
      return;
    }
    if (st.onboarding || st.config.muted || st.chatPending || st.listening || st.emotion === "speaking" || !st.online || !modelAllowed(st.featureFlags)) return;
    armTimer = clock.setTimeout(() => {
      armTimer = null;
      void start("auto");
    }, HANDS_FREE_ARM_MS);
  };

  const armInputs = (st: ShellState) =>
    [st.alwaysOnMic, st.config.muted, st.onboarding, st.chatPending, st.listening, st.emotion, st.online, modelAllowed(st.featureFlags)] as const;

  return {
    recorderAvailable,
    recognitionAvailable,
    available,
    start,
    stop,
    pressStart() {
      void devices.requestMicrophonePermission(false);
      void start("manual");
    },
    pressEnd() {
      if (s().listening) stop();
    },
    muteSideEffects() {
      deps.stopPerformance("idle");
      // Released before the switch goes off, so nothing recorded is sent.
      abortAll();
      store.set({ alwaysOnMic: false });
      store.set({ listening: false });
      if (s().bubbleText === text(LISTENING, lang())) bubble.hide();
      if (s().emotion === "listening") faces.set("idle");
      deps.stopVoice();
    },
    async bind() {
      const unsubscribe = store.subscribe((st, prev) => {
        const a = armInputs(st);
        const b = armInputs(prev);
        if (a.some((v, i) => v !== b[i])) arm(st);
      });
      unbind.push(unsubscribe);
      if (!deps.desktop) return;
      const listenTo = async (event: string, handler: () => void, failure: string) => {
        try {
          unbind.push(await bridge.listen(event, handler));
        } catch (error) {
          log.error(failure, error);
        }
      };
      await listenTo(SHORTCUT_PRESSED, () => {
        if (!s().listening) void start("manual");
      }, "Failed to bind voice shortcut pressed listener");
      await listenTo(SHORTCUT_RELEASED, () => {
        if (s().listening) stop();
      }, "Failed to bind voice shortcut released listener");
    },
    release() {
      for (const u of unbind) u();
      unbind = [];
      abortAll();
    },
  };
}
