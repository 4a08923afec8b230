// What voice input and output use of the web platform, as small interfaces so
// tests can hand in recording fakes. The real platform is read once at mount.
import captureWorkletUrl from "./captureWorklet.js?url";

export interface MediaTrackLike {
  stop(): void;
}
export interface MediaStreamLike {
  getTracks(): MediaTrackLike[];
}
export interface DeviceInfoLike {
  deviceId: string;
  kind: string;
  label: string;
}
/** What the page asks of a microphone: a device, and for recording the sample rate it needs. */
export interface MicConstraints {
  deviceId?: { exact: string };
  sampleRate?: number;
}
export interface MediaDevicesLike {
  enumerateDevices?: () => Promise<DeviceInfoLike[]>;
  getUserMedia?: (constraints: { audio: boolean | MicConstraints }) => Promise<MediaStreamLike>;
  addEventListener?: (type: "devicechange", listener: () => void) => void;
  removeEventListener?: (type: "devicechange", listener: () => void) => void;
}

export interface RecorderLike {
  readonly state: string;
  readonly mimeType: string;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  onerror: ((event: unknown) => void) | null;
  start(timesliceMs: number): void;
  stop(): void;
}
export interface RecorderType {
  new (stream: MediaStreamLike, options: { mimeType?: string }): RecorderLike;
  isTypeSupported?(type: string): boolean;
}

export interface RecognitionResultLike {
  readonly isFinal: boolean;
  readonly length: number;
  [index: number]: { transcript: string };
}
export interface RecognitionEventLike {
  resultIndex: number;
  results: { length: number; [index: number]: RecognitionResultLike };
}
export interface RecognitionLike {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  maxAlternatives: number;
  onresult: ((event: RecognitionEventLike) => void) | null;
  onerror: ((event: { error?: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}
export type RecognitionType = new () => RecognitionLike;

/** The media element the voice plays through. */
export interface AudioElementLike {
  src: string;
  preload: string;
  volume: number;
  playbackRate: number;
  preservesPitch: boolean;
  onended: (() => void) | null;
  onerror: (() => void) | null;
  play(): Promise<void>;
  pause(): void;
  setSinkId?: (id: string) => Promise<void>;
}

export interface AudioParamLike {
  value: number;
}
export interface AudioNodeLike {
  connect(target: AudioNodeLike | AudioParamLike): unknown;
  disconnect(): void;
}
export interface AudioContextLike {
  readonly destination: AudioNodeLike;
  createMediaElementSource(element: AudioElementLike): AudioNodeLike;
  createGain(): AudioNodeLike & { gain: AudioParamLike };
  createOscillator(): AudioNodeLike & { type: string; frequency: AudioParamLike; start(): void; stop(): void };
  createConstantSource(): AudioNodeLike & { offset: AudioParamLike; start(): void; stop(): void };
  createBiquadFilter(): AudioNodeLike & { type: string; frequency: AudioParamLike; Q: AudioParamLike; gain: AudioParamLike; detune: AudioParamLike };
  createWaveShaper(): AudioNodeLike & { curve: Float32Array | null; oversample: string };
  createDelay(maxSeconds: number): AudioNodeLike & { delayTime: AudioParamLike };
  createDynamicsCompressor(): AudioNodeLike & {
    threshold: AudioParamLike;
    knee: AudioParamLike;
    ratio: AudioParamLike;
    attack: AudioParamLike;
    release: AudioParamLike;
  };
  resume(): Promise<void>;
  close(): Promise<void>;
}

/** A node of the recording graph: the microphone's source, the worklet or the script processor. */
export interface CaptureNodeLike {
  connect(target: CaptureNodeLike | unknown): unknown;
  disconnect(): void;
  port?: { onmessage: ((event: { data: unknown }) => void) | null };
  onaudioprocess?: ((event: { inputBuffer: { numberOfChannels: number; getChannelData(channel: number): Float32Array } }) => void) | null;
}
/** The audio context a PCM recording runs in. */
export interface CaptureContextLike {
  readonly sampleRate: number;
  readonly state?: string;
  readonly destination: unknown;
  audioWorklet?: { addModule(url: string): Promise<void> };
  createWorkletNode?: (processor: string) => CaptureNodeLike;
  createScriptProcessor?: (bufferSize: number, inputs: number, outputs: number) => CaptureNodeLike;
  createMediaStreamSource(stream: MediaStreamLike): CaptureNodeLike;
  resume(): Promise<void>;
  close(): Promise<void>;
}

export interface VoicePlatform {
  mediaDevices: MediaDevicesLike | null;
  Recorder: RecorderType | null;
  Recognition: RecognitionType | null;
  createAudioContext: (() => AudioContextLike) | null;
  /** A context for recording PCM from a microphone stream, where Web Audio offers one. */
  createCaptureContext: (() => CaptureContextLike) | null;
  /** The URL of the capture worklet module (served by the page's own origin). */
  captureWorkletUrl: string | null;
  createAudio: (src?: string) => AudioElementLike | null;
  /** Media elements can choose their output device. */
  sinkSupported: boolean;
  /** The platform's own speech synthesis, only ever cancelled. */
  speechSynthesis: { cancel(): void } | null;
  speechSynthesisPresent: boolean;
}

/** A platform with nothing: no devices, no recorder, no audio. */
const NO_VOICE_PLATFORM: VoicePlatform = {
  mediaDevices: null,
  Recorder: null,
  Recognition: null,
  createAudioContext: null,
  createCaptureContext: null,
  captureWorkletUrl: null,
  createAudio: () => null,
  sinkSupported: false,
  speechSynthesis: null,
  speechSynthesisPresent: false,
};

export function browserVoicePlatform(): VoicePlatform {
  if (typeof window === "undefined") return NO_VOICE_PLATFORM;
  const w = window as unknown as Record<string, unknown>;
  const nav = typeof navigator !== "undefined" ? (navigator as unknown as { mediaDevices?: MediaDevicesLike }) : {};
  const devices = nav.mediaDevices ?? null;
  const ContextType = (w.AudioContext ?? w.webkitAudioContext) as (new () => AudioContextLike) | undefined;
  const Recognition = (w.SpeechRecognition ?? w.webkitSpeechRecognition) as RecognitionType | undefined;
  const synthesis = (w.speechSynthesis as { cancel(): void } | undefined) ?? null;
  const hasAudio = typeof w.HTMLMediaElement === "function";
  const sinkSupported = hasAudio && typeof (w.HTMLMediaElement as { prototype: Record<string, unknown> }).prototype.setSinkId === "function";
  const WorkletNode = w.AudioWorkletNode as (new (ctx: unknown, name: string) => CaptureNodeLike) | undefined;
  const createCaptureContext = ContextType
    ? (): CaptureContextLike => {
        const ctx = new ContextType() as unknown as CaptureContextLike;
        // The context's own methods, bound; the worklet node is made here so the rest never touches globals.
        const real = ctx as unknown as Record<string, unknown>;
        const wrapped: CaptureContextLike = {
          get sampleRate() {
            return ctx.sampleRate;
          },
          get state() {
            return ctx.state;
          },
          destination: ctx.destination,
          audioWorklet: ctx.audioWorklet,
          createWorkletNode: WorkletNode ? (name: string) => new WorkletNode(ctx, name) : undefined,
          createScriptProcessor:
            typeof real.createScriptProcessor === "function"
              ? (size: number, inputs: number, outputs: number) =>
                  (real.createScriptProcessor as (a: number, b: number, c: number) => CaptureNodeLike).call(ctx, size, inputs, outputs)
              : undefined,
          createMediaStreamSource: (stream: MediaStreamLike) => (real.createMediaStreamSource as (s: MediaStreamLike) => CaptureNodeLike).call(ctx, stream),
          resume: () => (real.resume as () => Promise<void>).call(ctx),
          close: () => (real.close as () => Promise<void>).call(ctx),
        };
        return wrapped;
      }
    : null;
  return {
    mediaDevices: devices,
    Recorder: (w.MediaRecorder as RecorderType | undefined) ?? null,
    Recognition: Recognition ?? null,
    createAudioContext: ContextType ? () => new ContextType() : null,
    createCaptureContext,
    captureWorkletUrl: WorkletNode ? captureWorkletUrl : null,
    createAudio: (src) => (typeof w.Audio === "function" ? (new (w.Audio as new (s?: string) => AudioElementLike)(src)) : null),
    sinkSupported,
    speechSynthesis: synthesis,
    speechSynthesisPresent: synthesis !== null && typeof w.SpeechSynthesisUtterance === "function",
  };
}
