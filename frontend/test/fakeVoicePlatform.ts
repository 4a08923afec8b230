// Recording fakes of the media platform for the voice tests: a microphone
// that opens or fails by name, a recorder that delivers the chunks it is
// given, a speech recognition run driven by hand, audio elements and an
// audio context that remember every node, value and connection.
import type {
  AudioContextLike,
  CaptureContextLike,
  CaptureNodeLike,
  AudioElementLike,
  AudioNodeLike,
  DeviceInfoLike,
  MediaStreamLike,
  RecognitionLike,
  RecorderLike,
  VoicePlatform,
} from "../src/voice/platform";

export interface FakeNode extends AudioNodeLike {
  kind: string;
  values: Record<string, unknown>;
  targets: Array<{ node: FakeNode; param?: string }>;
  started: boolean;
  stopped: boolean;
  disconnected: boolean;
}

export interface FakeAudio extends AudioElementLike {
  played: boolean;
  paused: boolean;
  sinkId: string | null;
  end(): void;
}

export interface FakeRecorder extends RecorderLike {
  timeslice: number | null;
  stream: MediaStreamLike;
  options: { mimeType?: string };
  /** Chunks the recorder delivers when it is stopped. */
  chunksOnStop: Blob[];
  /** Delivers chunks, then stops as the platform does. */
  finish(chunks: Blob[]): void;
}

export interface FakeRecognition extends RecognitionLike {
  started: boolean;
  stopped: boolean;
  aborted: boolean;
}

/** A capture context of the PCM path: the test feeds it samples as a microphone would. */
export interface FakeCapture {
  state: string;
  closed: boolean;
  /** Samples through the capture graph (the worklet's port or the script processor), one quantum a call. */
  feed(...channels: number[][]): void;
  /** What resume() does: resolve, reject with an error of this name, or never settle. */
  resume: "ok" | "hang" | string;
  /** The worklet module fails to load (the context then uses its script processor). */
  workletFails: boolean;
  usedWorklet: boolean;
}

export interface FakePlatformControls {
  platform: VoicePlatform;
  devices: DeviceInfoLike[];
  /** Error name the next opens fail with, per device id ("*" for any microphone). */
  failOpen: Record<string, string>;
  opens: Array<string | null>;
  tracksStopped: number;
  recorders: FakeRecorder[];
  recognitions: FakeRecognition[];
  audios: FakeAudio[];
  contexts: Array<{ nodes: FakeNode[]; closed: boolean; destination: FakeNode }>;
  captures: FakeCapture[];
  /** How the next capture context behaves. */
  nextCapture: Partial<Pick<FakeCapture, "resume" | "workletFails">>;
  /** Error name an open asking for a sample rate fails with (as WebKit does without any device). */
  failRate: string | null;
  /** Constraints of every microphone open. */
  constraints: unknown[];
  fireDeviceChange(): void;
}

const param = (node: FakeNode, name: string, initial = 0) => {
  const p = { value: initial };
  Object.defineProperty(node.values, name, { get: () => p.value, enumerable: true });
  (p as unknown as { owner: FakeNode; name: string }).owner = node;
  (p as unknown as { owner: FakeNode; name: string }).name = name;
  return p;
};

function fakeContext(record: FakePlatformControls["contexts"]): AudioContextLike {
  const nodes: FakeNode[] = [];
  const node = (kind: string): FakeNode => {
    const n: FakeNode = {
      kind,
      values: {},
      targets: [],
      started: false,
      stopped: false,
      disconnected: false,
      connect(target) {
        const t = target as unknown as { owner?: FakeNode; name?: string };
        if (t.owner) n.targets.push({ node: t.owner, param: t.name });
        else n.targets.push({ node: target as FakeNode });
        return target;
      },
      disconnect() {
        n.disconnected = true;
      },
    };
    nodes.push(n);
    return n;
  };
  const destination = node("destination");
  const entry = { nodes, closed: false, destination };
  record.push(entry);
  const withStart = <T extends FakeNode>(n: T) =>
    Object.assign(n, {
      start() {
        n.started = true;
      },
      stop() {
        n.stopped = true;
      },
    });
  return {
    destination,
    createMediaElementSource: () => node("source"),
    createGain() {
      const n = node("gain");
      return Object.assign(n, { gain: param(n, "gain", 1) });
    },
    createOscillator() {
      const n = withStart(node("oscillator"));
      const o = Object.assign(n, { type: "sine", frequency: param(n, "frequency", 440) });
      Object.defineProperty(n.values, "type", { get: () => o.type, enumerable: true });
      return o;
    },
    createConstantSource() {
      const n = withStart(node("constant"));
      return Object.assign(n, { offset: param(n, "offset", 1) });
    },
    createBiquadFilter() {
      const n = node("biquad");
      const f = Object.assign(n, {
        type: "lowpass",
        frequency: param(n, "frequency", 350),
        Q: param(n, "Q", 1),
        gain: param(n, "gain", 0),
        detune: param(n, "detune", 0),
      });
      Object.defineProperty(n.values, "type", { get: () => f.type, enumerable: true });
      return f;
    },
    createWaveShaper() {
      const n = node("shaper");
      return Object.assign(n, { curve: null as Float32Array | null, oversample: "none" });
    },
    createDelay(max: number) {
      const n = node("delay");
      n.values.max = max;
      return Object.assign(n, { delayTime: param(n, "delayTime", 0) });
    },
    createDynamicsCompressor() {
      const n = node("compressor");
      return Object.assign(n, {
        threshold: param(n, "threshold"),
        knee: param(n, "knee"),
        ratio: param(n, "ratio"),
        attack: param(n, "attack"),
        release: param(n, "release"),
      });
    },
    resume: async () => undefined,
    close: async () => {
      entry.closed = true;
    },
  };
}

function fakeCapture(c: FakePlatformControls, worklet: boolean): CaptureContextLike {
  const cap: FakeCapture = {
    state: "suspended",
    closed: false,
    resume: c.nextCapture.resume ?? "ok",
    workletFails: c.nextCapture.workletFails ?? false,
    usedWorklet: false,
    feed: () => undefined,
  };
  c.captures.push(cap);
  let sink: CaptureNodeLike | null = null;
  let sourceConnected = false;
  const node = (): CaptureNodeLike => ({ connect: () => undefined, disconnect: () => undefined });
  cap.feed = (...channels) => {
    if (!sink || !sourceConnected || cap.state !== "running") return;
    const data = channels.map((ch) => Float32Array.from(ch));
    if (sink.port) sink.port.onmessage?.({ data: data[0]!.map((_, i) => data.reduce((a, ch) => a + ch[i]!, 0) / data.length) });
    else sink.onaudioprocess?.({ inputBuffer: { numberOfChannels: data.length, getChannelData: (i) => data[i]! } });
  };
  return {
    sampleRate: 44100,
    get state() {
      return cap.state;
    },
    destination: node(),
    audioWorklet: worklet
      ? {
          addModule: async () => {
            if (cap.workletFails) throw new Error("module refused");
          },
        }
      : undefined,
    createWorkletNode: worklet
      ? () => {
          cap.usedWorklet = true;
          sink = { ...node(), port: { onmessage: null } };
          return sink;
        }
      : undefined,
    createScriptProcessor: () => {
      sink = { ...node(), onaudioprocess: null };
      return sink;
    },
    createMediaStreamSource: () => ({
      connect: () => void (sourceConnected = true),
      disconnect: () => void (sourceConnected = false),
    }),
    resume: () => {
      if (cap.resume === "hang") return new Promise<void>(() => undefined);
      if (cap.resume !== "ok") return Promise.reject(Object.assign(new Error("Failed to start the audio device"), { name: cap.resume }));
      cap.state = "running";
      return Promise.resolve();
    },
    close: async () => {
      cap.closed = true;
      cap.state = "closed";
    },
  };
}

export function fakeVoicePlatform(
  options: { recorder?: boolean; recognition?: boolean; audioContext?: boolean; sink?: boolean; recorderTypes?: string[]; capture?: boolean; worklet?: boolean } = {},
): FakePlatformControls {
  const listeners = new Set<() => void>();
  const c: FakePlatformControls = {
    platform: null as unknown as VoicePlatform,
    devices: [],
    failOpen: {},
    opens: [],
    tracksStopped: 0,
    recorders: [],
    recognitions: [],
    audios: [],
    contexts: [],
    captures: [],
    nextCapture: {},
    constraints: [],
    failRate: null,
    fireDeviceChange: () => listeners.forEach((l) => l()),
  };
  const stream = (): MediaStreamLike => ({ getTracks: () => [{ stop: () => void (c.tracksStopped += 1) }] });

  class Recorder implements FakeRecorder {
    static isTypeSupported = (type: string) => (options.recorderTypes ?? ["audio/webm;codecs=opus"]).includes(type);
    state = "inactive";
    mimeType: string;
    ondataavailable: ((event: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    onerror: ((event: unknown) => void) | null = null;
    timeslice: number | null = null;
    chunksOnStop: Blob[] = [];
    constructor(
      public stream: MediaStreamLike,
      public options: { mimeType?: string },
    ) {
      this.mimeType = options.mimeType ?? "audio/mp4";
      c.recorders.push(this);
    }
    start(timeslice: number) {
      this.timeslice = timeslice;
      this.state = "recording";
    }
    stop() {
      if (this.state === "inactive") return;
      this.finish(this.chunksOnStop);
    }
    finish(chunks: Blob[]) {
      for (const data of chunks) this.ondataavailable?.({ data });
      this.state = "inactive";
      this.onstop?.();
    }
  }

  class Recognition implements FakeRecognition {
    lang = "";
    continuous = true;
    interimResults = false;
    maxAlternatives = 0;
    onresult: RecognitionLike["onresult"] = null;
    onerror: RecognitionLike["onerror"] = null;
    onend: RecognitionLike["onend"] = null;
    started = false;
    stopped = false;
    aborted = false;
    constructor() {
      c.recognitions.push(this);
    }
    start() {
      this.started = true;
    }
    stop() {
      this.stopped = true;
      this.onend?.();
    }
    abort() {
      this.aborted = true;
    }
  }

  const createAudio = (src = ""): FakeAudio => {
    const a: FakeAudio = {
      src,
      preload: "",
      volume: 1,
      playbackRate: 1,
      preservesPitch: true,
      onended: null,
      onerror: null,
      played: false,
      paused: false,
      sinkId: null,
      async play() {
        a.played = true;
      },
      pause() {
        a.paused = true;
      },
      end() {
        a.onended?.();
      },
    };
    if (options.sink) {
      a.setSinkId = async (id: string) => {
        if (c.failOpen[`sink:${id}`]) throw Object.assign(new Error("sink"), { name: c.failOpen[`sink:${id}`] });
        a.sinkId = id;
      };
    }
    c.audios.push(a);
    return a;
  };

  c.platform = {
    mediaDevices: {
      enumerateDevices: async () => c.devices.map((d) => ({ ...d })),
      async getUserMedia(constraints) {
        c.constraints.push(constraints.audio);
        const id = typeof constraints.audio === "object" ? (constraints.audio.deviceId?.exact ?? null) : null;
        c.opens.push(id);
        const rated = typeof constraints.audio === "object" && constraints.audio.sampleRate !== undefined;
        const failure = (rated && c.failRate) || c.failOpen[id ?? "*"];
        if (failure) throw Object.assign(new Error(failure), { name: failure });
        return stream();
      },
      addEventListener: (_type, l) => void listeners.add(l),
      removeEventListener: (_type, l) => void listeners.delete(l),
    },
    Recorder: options.recorder === false ? null : Recorder,
    Recognition: options.recognition ? Recognition : null,
    createAudioContext: options.audioContext === false ? null : () => fakeContext(c.contexts),
    createCaptureContext: options.capture ? () => fakeCapture(c, options.worklet ?? false) : null,
    captureWorkletUrl: options.capture && options.worklet ? "/capture-worklet.js" : null,
    createAudio,
    sinkSupported: Boolean(options.sink),
    speechSynthesis: null,
    speechSynthesisPresent: false,
  };
  return c;
}
