// Recording as PCM through Web Audio, encoded in the page as a 16-bit mono
// WAV file. WebKitGTK's own recorder writes only fragmented MP4 that decodes
// in part, so where the recorder offers no WebM this is the path that gives a
// complete clip. It behaves like a media recorder: one WAV chunk when it
// stops, or none when the microphone delivered no audio at all.
import type { Clock } from "../core/clock";
import type { CaptureContextLike, CaptureNodeLike, MediaStreamLike, RecorderLike } from "./platform";

export const WAV_MIME = "audio/wav";
/** The processor's name inside the capture worklet module. */
const CAPTURE_PROCESSOR = "tavizo-pcm-capture";
/** How long a starting audio context may take before the recording counts as failed. */
const CAPTURE_START_MS = 3000;
const SCRIPT_BUFFER = 4096;

/** A 16-bit mono PCM WAV file of the samples (each clamped to -1..1). */
export function encodeWav(chunks: readonly Float32Array[], sampleRate: number): Uint8Array<ArrayBuffer> {
  const count = chunks.reduce((n, c) => n + c.length, 0);
  const bytes = new Uint8Array(44 + count * 2);
  const view = new DataView(bytes.buffer);
  const ascii = (at: number, s: string) => {
    for (let i = 0; i < s.length; i += 1) bytes[at + i] = s.charCodeAt(i);
  };
  const rate = Math.round(sampleRate);
  ascii(0, "RIFF");
  view.setUint32(4, 36 + count * 2, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  view.setUint32(16, 16, true); // size of the format block
  view.setUint16(20, 1, true); // integer PCM
  view.setUint16(22, 1, true); // one channel
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true); // bytes a second
  view.setUint16(32, 2, true); // bytes a frame
  view.setUint16(34, 16, true); // bits a sample
  ascii(36, "data");
  view.setUint32(40, count * 2, true);
  let at = 44;
  for (const chunk of chunks) {
    for (let i = 0; i < chunk.length; i += 1) {
      const v = Math.max(-1, Math.min(1, chunk[i] ?? 0));
      view.setInt16(at, v < 0 ? Math.round(v * 0x8000) : Math.round(v * 0x7fff), true);
      at += 2;
    }
  }
  return bytes;
}

/**
 * Whether the samples carry any audio. A microphone that never delivered
 * (a source without a rate, a suspended device) gives nothing or only exact
 * zeros; any real microphone, even in a quiet room, gives noise.
 */
export function hasAudio(chunks: readonly Float32Array[]): boolean {
  return chunks.some((c) => c.some((v) => v !== 0));
}

/** The channels of one render quantum mixed down to one. */
export function mixDown(channels: readonly Float32Array[]): Float32Array | null {
  const first = channels[0];
  if (!first || first.length === 0) return null;
  if (channels.length === 1) return first.slice(0);
  const out = new Float32Array(first.length);
  for (const ch of channels) for (let i = 0; i < out.length; i += 1) out[i]! += (ch[i] ?? 0) / channels.length;
  return out;
}

interface PcmRecorderDeps {
  createContext: () => CaptureContextLike;
  /** The capture worklet module's URL, when the page ships one. */
  workletUrl: string | null;
  clock: Pick<Clock, "setTimeout" | "clearTimeout">;
}

interface Prepared {
  ctx: CaptureContextLike;
  worklet: boolean;
}

/** A recording being made ready: its context starts while the microphone opens. */
interface PcmCapture {
  /** The recorder of the opened microphone's stream. */
  recorder(stream: MediaStreamLike): RecorderLike;
  /** The microphone did not open: the context is closed. */
  cancel(): void;
}

export function preparePcmCapture(deps: PcmRecorderDeps): PcmCapture {
  let ctx: CaptureContextLike | null = null;
  let prepared: Promise<Prepared>;
  try {
    const c = deps.createContext();
    ctx = c;
    prepared = (async () => {
      await c.resume();
      // The worklet runs on the audio thread and drops nothing when the page
      // is busy; the script processor is the way of contexts without worklets.
      let worklet = false;
      if (deps.workletUrl && c.audioWorklet && c.createWorkletNode) {
        try {
          await c.audioWorklet.addModule(deps.workletUrl);
          worklet = true;
        } catch {
          // the script processor then
        }
      }
      return { ctx: c, worklet };
    })();
  } catch (error) {
    prepared = Promise.reject(error);
  }
  prepared.catch(() => undefined); // told when the recording starts
  return {
    recorder: (stream) => pcmRecorder(stream, prepared, ctx, deps),
    cancel: () => void ctx?.close().catch(() => undefined),
  };
}

function pcmRecorder(stream: MediaStreamLike, prepared: Promise<Prepared>, context: CaptureContextLike | null, deps: PcmRecorderDeps): RecorderLike {
  let ctx: CaptureContextLike | null = context;
  let source: CaptureNodeLike | null = null;
  let sink: CaptureNodeLike | null = null;
  const chunks: Float32Array[] = [];
  let started: Promise<boolean> | null = null;
  let finished = false;

  const take = (data: Float32Array | null) => {
    if (!finished && data && data.length > 0) chunks.push(data);
  };

  const teardown = () => {
    for (const node of [source, sink]) {
      try {
        node?.disconnect();
      } catch {
        // already disconnected
      }
    }
    if (sink?.port) sink.port.onmessage = null;
    if (sink && "onaudioprocess" in sink) sink.onaudioprocess = null;
    source = sink = null;
    const c = ctx;
    ctx = null;
    if (c) void c.close().catch(() => undefined);
  };

  const connect = ({ ctx: c, worklet }: Prepared) => {
    source = c.createMediaStreamSource(stream);
    if (worklet) {
      const node = c.createWorkletNode!(CAPTURE_PROCESSOR);
      node.port!.onmessage = (event) => take(event.data as Float32Array);
      source.connect(node);
      sink = node;
      return;
    }
    if (!c.createScriptProcessor) throw new Error("no way to read the microphone's samples");
    const node = c.createScriptProcessor(SCRIPT_BUFFER, 1, 1);
    node.onaudioprocess = (event) => {
      const input = event.inputBuffer;
      const channels: Float32Array[] = [];
      for (let i = 0; i < input.numberOfChannels; i += 1) channels.push(input.getChannelData(i));
      take(mixDown(channels));
    };
    source.connect(node);
    // A script processor runs only while it leads to the output; it writes silence there.
    node.connect(c.destination);
    sink = node;
  };

  const startUp = async (): Promise<boolean> => {
    let timer: ReturnType<Clock["setTimeout"]> | null = null;
    const late = new Promise<never>((_, reject) => {
      timer = deps.clock.setTimeout(() => reject(new Error("the audio device did not start")), CAPTURE_START_MS);
    });
    try {
      const ready = await Promise.race([prepared, late]);
      if (ready.ctx.state !== undefined && ready.ctx.state !== "running") throw new Error(`the audio device is ${ready.ctx.state}`);
      connect(ready);
      return true;
    } finally {
      deps.clock.clearTimeout(timer);
    }
  };

  const recorder: RecorderLike = {
    state: "inactive",
    mimeType: WAV_MIME,
    ondataavailable: null,
    onstop: null,
    onerror: null,
    start() {
      if (started) return;
      (recorder as { state: string }).state = "recording";
      started = startUp().catch((error: unknown) => {
        if (finished) return false;
        finished = true;
        (recorder as { state: string }).state = "inactive";
        teardown();
        recorder.onerror?.({ error });
        return false;
      });
    },
    stop() {
      if (!started || recorder.state === "inactive") return;
      (recorder as { state: string }).state = "inactive";
      // A release while the device is still starting waits for it, so a clip
      // that began is not lost and a device that fails is told as a failure.
      void started.then((ok) => {
        if (!ok || finished) return;
        finished = true;
        const rate = ctx?.sampleRate ?? 0;
        teardown();
        if (hasAudio(chunks)) recorder.ondataavailable?.({ data: new Blob([encodeWav(chunks, rate)], { type: WAV_MIME }) });
        chunks.length = 0;
        recorder.onstop?.();
      });
    },
  };
  return recorder;
}
