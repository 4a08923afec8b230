import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { createBridge } from "../host/bridge";
import { createFakeHost, type FakeAnswer } from "../../test/fakeHost";
import { preferenceValuesOf, type AppConfig, type EngineCommands, type PreferenceArgs } from "../records";
import { createApp } from "../app/app";
import { bootstrapPayload } from "../../test/shellKit";
import { deviceLists, micErrorText } from "./devices";
import { fakeVoicePlatform } from "../../test/fakeVoicePlatform";
import { CAPTURE_OUTCOMES, recordingFormat } from "./input";
import { robotChainParams } from "./robotChain";
import { computeEvolution } from "../presentation/evolution";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const storedConfig = (a: PreferenceArgs): AppConfig => ({
  ...preferenceValuesOf(a),
  language: a.language === "en" ? "en" : "id",
  user_name: a.userName || null,
  user_about: a.userAbout || null,
  kesto_name: a.kestoName || "Tavizo",
  onboarding_completed: true,
});

async function voiceShell(
  answers: Record<string, FakeAnswer> = {},
  opts: { platform?: Parameters<typeof fakeVoicePlatform>[0]; config?: Partial<AppConfig>; online?: boolean } = {},
) {
  const host = createFakeHost({
    "plugin:app|version": "1.0.0",
    "plugin:autostart|is_enabled": false,
    bootstrap_voxa: bootstrapPayload({ config: { ...bootstrapPayload().config, ...opts.config } }),
    update_preferences: (a: Record<string, unknown>) => storedConfig(a as unknown as PreferenceArgs),
    send_chat_message: (a: Record<string, unknown>) => ({
      reply: { id: 9, role: "assistant", content: `you said ${String(a.message)}`, emotion: "happy", created_at: "" },
      profile: bootstrapPayload().profile,
      remembered: false,
    }),
    ...answers,
  });
  const fake = fakeVoicePlatform(opts.platform);
  const sounds: string[] = [];
  const errors: unknown[][] = [];
  const log = { error: (...a: unknown[]) => void errors.push(a), warn: () => {} };
  const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
  const shell = createApp({
    bridge,
    clock: systemClock,
    random: sequenceRandom([0.99]),
    desktop: true,
    online: opts.online ?? true,
    log,
    sounds: { play: (name) => void sounds.push(name), playEmotion: () => {} },
    voicePlatform: fake.platform,
  });
  await shell.start();
  await vi.advanceTimersByTimeAsync(0);
  const calls = (cmd: string) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  return { shell, host, fake, sounds, errors, calls, s: () => shell.store.get() };
}

const clip = (text: string) => new Blob([new TextEncoder().encode(text)], { type: "audio/webm;codecs=opus" });

describe("micErrorText", () => {
  it.each([
    ["NotAllowedError", false, "en", "Microphone permission is denied. Enable mic access for Tavizo in system/browser settings."],
    ["SecurityError", true, "id", "Izin microphone ditolak. Aktifkan akses mic untuk Tavizo di pengaturan sistem/browser."],
    ["NotFoundError", true, "en", "Selected microphone was not found. I will switch to system default."],
    ["DevicesNotFoundError", false, "en", "No microphone device was detected."],
    ["NotReadableError", false, "id", "Mic sedang dipakai aplikasi lain atau tidak siap. Tutup aplikasi lain yang memakai mic lalu coba lagi."],
    ["TrackStartError", true, "en", "Microphone is busy or unavailable. Close other apps using the mic and try again."],
    ["OverconstrainedError", false, "en", "Mic constraints do not match the selected device. Please choose another one."],
    ["ConstraintNotSatisfiedError", true, "id", "Konfigurasi mic tidak cocok dengan device yang dipilih. Coba pilih device lain."],
    ["AbortError", true, "en", "Selected microphone is not accessible. Please choose another mic device."],
    ["", false, "id", "Mic tidak bisa diakses. Periksa izin microphone dan coba lagi."],
  ])("%s (chosen %s, %s)", (name, chosen, lang, out) => {
    expect(micErrorText(name ? Object.assign(new Error("x"), { name }) : null, chosen, lang)).toBe(out);
  });
});

describe("recording format", () => {
  it.each([
    [["audio/webm;codecs=opus", "audio/webm"], "audio/webm;codecs=opus"],
    [["audio/webm"], "audio/webm"],
    [[] as string[], null],
  ])("supported %j records as %s", (types, out) => {
    expect(recordingFormat({ isTypeSupported: (t: string) => types.includes(t) })).toBe(out);
  });
  it("a recorder without the type test gets WebM", () => expect(recordingFormat({})).toBe("audio/webm"));
});

describe("device lists", () => {
  it("default, communications and two microphones list two and count four; blank labels get a number", () => {
    const lists = deviceLists(
      [
        { deviceId: "default", kind: "audioinput", label: "Default" },
        { deviceId: "communications", kind: "audioinput", label: "Comms" },
        { deviceId: "mic-a", kind: "audioinput", label: " USB Mic " },
        { deviceId: "mic-b", kind: "audioinput", label: "" },
        { deviceId: "", kind: "audioinput", label: "hidden" },
        { deviceId: "spk", kind: "audiooutput", label: "" },
        { deviceId: "cam", kind: "videoinput", label: "Camera" },
      ],
      "en",
    );
    expect(lists.audioInputDevices).toEqual([
      { id: "mic-a", label: "USB Mic" },
      { id: "mic-b", label: "Microphone 2" },
    ]);
    expect(lists.audioInputDetectedCount).toBe(4);
    expect(lists.audioOutputDevices).toEqual([{ id: "spk", label: "Speaker 1" }]);
    expect(lists.audioOutputDetectedCount).toBe(1);
  });
});

describe("hold to talk through the recorder", () => {
  const failed = () => Promise.reject("OpenAI transcription failed: 401");
  it.each([
    { name: "no chunks", chunks: [] as string[], answer: { text: "x" } as FakeAnswer, transcribed: 0, bubble: "I did not hear your voice. Please speak closer to the mic.", sent: null, face: "idle", error: true },
    { name: "empty transcript", chunks: ["a"], answer: { text: "  " }, transcribed: 1, bubble: "I could not catch your voice. Please try again closer to the mic.", sent: null, face: "idle", error: true },
    // The reply is spoken, so the face is the speaking one.
    { name: "a transcript", chunks: ["ab", "cd"], answer: { text: " halo robot " }, transcribed: 1, bubble: null, sent: "halo robot", face: "speaking", error: false },
    {
      name: "failed transcription",
      chunks: ["a"],
      answer: failed as FakeAnswer,
      transcribed: 1,
      bubble: "Voice transcription failed. Check OPENAI_API_KEY, internet connection, then try again.",
      sent: null,
      face: "confused",
      error: true,
    },
  ])("$name", async ({ chunks, answer, transcribed, bubble, sent, face, error }) => {
    const t = await voiceShell({ transcribe_audio: answer }, { config: { language: "en" } });
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.s().listening).toBe(true);
    expect(t.s().emotion).toBe("listening");
    expect(t.s().bubbleText).toBe("I am listening to you...");
    const rec = t.fake.recorders.at(-1)!;
    expect(rec.options.mimeType).toBe("audio/webm;codecs=opus");
    expect(rec.timeslice).toBe(200);
    rec.chunksOnStop = chunks.map(clip);
    t.shell.voice.input.pressEnd();
    await vi.advanceTimersByTimeAsync(0);
    const sentAudio = t.calls("transcribe_audio");
    expect(sentAudio.length).toBe(transcribed);
    if (transcribed) {
      expect(sentAudio[0]).toEqual({ audioBase64: btoa(chunks.join("")), mimeType: "audio/webm;codecs=opus", language: "en" });
    }
    expect(t.s().listening).toBe(false);
    expect(t.s().bubbleText).toBe(bubble);
    expect(t.calls("send_chat_message").map((a) => a.message)).toEqual(sent ? [sent] : []);
    expect(t.s().emotion).toBe(face);
    expect(t.sounds.includes("error")).toBe(error);
    expect(t.sounds.slice(0, 2)).toEqual(["listen_start", "listen_end"]);
    expect(t.fake.tracksStopped).toBeGreaterThanOrEqual(1);
    t.shell.stop();
  });

  it("re-arm delays of the outcomes", () => {
    expect(Object.fromEntries(Object.entries(CAPTURE_OUTCOMES).map(([k, o]) => [k, o.rearmMs]))).toEqual({
      "no-chunks": 650,
      "empty-transcript": 650,
      transcript: 950,
      "transcription-failed": 900,
      "recognition-empty": 600,
      "recognition-heard": 900,
    });
  });

  it("a failed manual transcription with recognition at hand listens locally at once", async () => {
    const t = await voiceShell({ transcribe_audio: () => Promise.reject("boom") }, { platform: { recognition: true }, config: { language: "en" } });
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    t.fake.recorders[0]!.chunksOnStop = [clip("a")];
    t.shell.voice.input.pressEnd();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.recognitions.length).toBe(1);
    expect(t.fake.recognitions[0]!.lang).toBe("en-US");
    expect(t.s().bubbleText).toBe("Local mic fallback is active.");
    expect(t.s().listening).toBe(true);
    expect(t.errors.some((e) => e[0] === "Cloud transcription failed")).toBe(true);
    t.shell.stop();
  });

  it("a release before the microphone has opened still ends the recording", async () => {
    const t = await voiceShell({ transcribe_audio: { text: "" } });
    t.shell.voice.input.pressStart();
    t.shell.voice.input.pressEnd();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.recorders[0]!.state).toBe("inactive");
    expect(t.s().listening).toBe(false);
    t.shell.stop();
  });

  it("a chosen microphone that is gone records on the default, saves none and says so", async () => {
    const t = await voiceShell({ transcribe_audio: { text: "" } }, { config: { mic_input_device_id: "old-mic" } });
    // The view already reset the vanished device once the list arrived.
    t.fake.devices.push({ deviceId: "mic-a", kind: "audioinput", label: "A" });
    t.fake.fireDeviceChange();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.s().config.mic_input_device_id).toBeNull();
    expect(t.s().bubbleText).toBe("Mic yang dipilih tidak terdeteksi lagi. Aku ganti ke default sistem.");
    expect(t.calls("update_preferences")).toEqual([]);
    t.fake.fireDeviceChange();
    await vi.advanceTimersByTimeAsync(0);
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.opens.at(-1)).toBeNull();
    t.shell.stop();
  });
});

describe("Alt+Space from the desktop host", () => {
  it("pressed starts a capture, released stops it and the transcript is sent", async () => {
    const t = await voiceShell({ transcribe_audio: { text: "buka catatan" } });
    t.host.fire("kesto://voice-shortcut-pressed");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.recorders.length).toBe(1);
    t.host.fire("kesto://voice-shortcut-pressed");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.recorders.length).toBe(1);
    const rec = t.fake.recorders[0]!;
    rec.ondataavailable?.({ data: clip("voice") });
    t.host.fire("kesto://voice-shortcut-released");
    await vi.advanceTimersByTimeAsync(0);
    expect(rec.state).toBe("inactive");
    expect(t.calls("send_chat_message").map((a) => a.message)).toEqual(["buka catatan"]);
    t.shell.stop();
    expect(t.host.listenerCount("kesto://voice-shortcut-pressed")).toBe(0);
  });

  it("while muted does nothing: no sound, no bubble, no capture", async () => {
    const t = await voiceShell({}, { config: { muted: true } });
    t.host.fire("kesto://voice-shortcut-pressed");
    t.host.fire("kesto://voice-shortcut-released");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.recorders).toEqual([]);
    expect(t.sounds).toEqual([]);
    expect(t.s().bubbleText).toBeNull();
    t.shell.stop();
  });
});

describe("hands-free", () => {
  it("waits out the speaking face and starts 320 ms later; records 5,200 ms", async () => {
    const t = await voiceShell({ transcribe_audio: { text: "" } });
    await t.shell.voice.setAlwaysOnMic(true);
    expect(t.s().alwaysOnMic).toBe(true);
    expect(t.s().bubbleText).toBe("Mic selalu aktif berhasil dinyalakan.");
    // The companion is speaking (no audio: muted voice fallback timer).
    t.shell.faces.showSpeakingFace("satu dua tiga empat lima enam", "happy");
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.fake.recorders.length).toBe(0);
    await vi.advanceTimersByTimeAsync(2222 - 1000);
    expect(t.s().emotion).toBe("happy");
    await vi.advanceTimersByTimeAsync(319);
    expect(t.fake.recorders.length).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.fake.recorders.length).toBe(1);
    const rec = t.fake.recorders[0]!;
    await vi.advanceTimersByTimeAsync(5199);
    expect(rec.state).toBe("recording");
    await vi.advanceTimersByTimeAsync(1);
    expect(rec.state).toBe("inactive");
    t.shell.stop();
  });

  it("is refused while a chat reply is pending, without a bubble", async () => {
    const t = await voiceShell({ send_chat_message: () => new Promise(() => {}) });
    void t.shell.chat.sendChat("halo");
    await t.shell.voice.setAlwaysOnMic(true);
    expect(t.s().alwaysOnMic).toBe(false);
    expect(t.s().bubbleText).toBeNull();
    t.shell.stop();
  });

  it("muting switches it off, drops the running recording unsent and stops the voice", async () => {
    const t = await voiceShell({ transcribe_audio: { text: "jangan kirim" } });
    await t.shell.voice.setAlwaysOnMic(true);
    await vi.advanceTimersByTimeAsync(320);
    const rec = t.fake.recorders[0]!;
    rec.ondataavailable?.({ data: clip("a") });
    await t.shell.voice.toggleMute(true);
    await vi.advanceTimersByTimeAsync(6000);
    expect(t.s().alwaysOnMic).toBe(false);
    expect(t.s().listening).toBe(false);
    expect(t.calls("transcribe_audio")).toEqual([]);
    expect(t.calls("update_preferences").at(-1)!.muted).toBe(true);
    t.shell.stop();
  });
});

describe("recording as WAV where the recorder offers no WebM", () => {
  const pcm = { recorderTypes: ["audio/mp4"], capture: true };
  const wavOf = (b64: string) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const view = new DataView(bytes.buffer);
    return { bytes, rate: view.getUint32(24, true), samples: view.getUint32(40, true) / 2, first: view.getInt16(44, true) };
  };
  const speech = [0.5, -0.25, 0.1, 0];

  it.each([
    { name: "the worklet", platform: { ...pcm, worklet: true }, worklet: true },
    { name: "the script processor, when the worklet module fails", platform: { ...pcm, worklet: true }, workletFails: true, worklet: false },
    { name: "the script processor of a context without worklets", platform: pcm, worklet: false },
  ])("hold to talk sends one WAV clip, read through $name", async ({ platform, workletFails, worklet }) => {
    const t = await voiceShell({ transcribe_audio: { text: "halo robot" } }, { platform, config: { language: "en" } });
    t.fake.nextCapture = { workletFails: workletFails ?? false };
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    // The microphone is asked for a sample rate: without one WebKitGTK opens it at rate 0.
    expect(t.fake.constraints.at(-1)).toEqual({ sampleRate: 48000 });
    expect(t.fake.recorders).toEqual([]);
    const cap = t.fake.captures[0]!;
    expect(cap.usedWorklet).toBe(worklet);
    cap.feed(speech);
    cap.feed(speech, [0, 0.25, 0.1, 0]); // a stereo quantum is mixed down
    t.shell.voice.input.pressEnd();
    await vi.advanceTimersByTimeAsync(0);
    const [sent] = t.calls("transcribe_audio");
    expect(sent!.mimeType).toBe("audio/wav");
    const wav = wavOf(sent!.audioBase64 as string);
    expect([wav.rate, wav.samples, wav.bytes.length, wav.first]).toEqual([44100, 8, 44 + 16, Math.round(0.5 * 0x7fff)]);
    expect(cap.closed).toBe(true);
    expect(t.calls("send_chat_message").map((a) => a.message)).toEqual(["halo robot"]);
    t.shell.stop();
  });

  it.each([
    { name: "a context that cannot start its audio device", resume: "InvalidStateError", wait: 0, line: "Voice recording failed." },
    { name: "a context that never starts", resume: "hang", wait: 3000, line: "Voice recording failed." },
    { name: "a microphone that delivers only zeros", resume: "ok", feed: [0, 0, 0], wait: 0, line: "I did not hear your voice. Please speak closer to the mic." },
    { name: "a release before any sample arrived", resume: "ok", wait: 0, line: "I did not hear your voice. Please speak closer to the mic." },
  ])("$name: says so and sends nothing", async ({ resume, feed, wait, line }) => {
    const t = await voiceShell({ transcribe_audio: { text: "x" } }, { platform: pcm, config: { language: "en" } });
    t.fake.nextCapture = { resume };
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    if (feed) t.fake.captures[0]!.feed(feed);
    t.shell.voice.input.pressEnd();
    await vi.advanceTimersByTimeAsync(wait);
    expect(t.s().bubbleText).toBe(line);
    expect(t.s().listening).toBe(false);
    expect(t.sounds).toContain("error");
    expect(t.calls("transcribe_audio")).toEqual([]);
    expect(t.fake.tracksStopped).toBeGreaterThanOrEqual(1);
    // The next hold records again.
    t.fake.nextCapture = {};
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.s().listening).toBe(true);
    t.shell.stop();
  });

  it.each([
    // WebKit reports an absent microphone as an unmet sample rate; the open without it tells the truth.
    { name: "no microphone", failRate: "OverconstrainedError", failOpen: "NotFoundError", line: "No microphone device was detected." },
    // WebKitGTK without any microphone fails even an open that asks for nothing as overconstrained.
    { name: "no microphone, told as unmet constraints", failRate: null, failOpen: "OverconstrainedError", line: "No microphone device was detected." },
    { name: "a denied microphone", failRate: null, failOpen: "NotAllowedError", line: "Microphone permission is denied. Enable mic access for Tavizo in system/browser settings." },
    { name: "a busy microphone", failRate: null, failOpen: "NotReadableError", line: "Microphone is busy or unavailable. Close other apps using the mic and try again." },
  ])("$name: the microphone's own line", async ({ failRate, failOpen, line }) => {
    const t = await voiceShell({}, { platform: pcm, config: { language: "en" } });
    t.fake.failRate = failRate;
    t.fake.failOpen["*"] = failOpen;
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.s().bubbleText).toBe(line);
    expect(t.s().emotion).toBe("confused");
    // The context that started beside the opening microphone is closed again.
    expect(t.fake.captures.map((c) => c.closed)).toEqual([true]);
    t.shell.stop();
  });

  it("a recorder in its own type that refuses to start: the recording's line, not the microphone's", async () => {
    const t = await voiceShell({}, { platform: { recorderTypes: [] }, config: { language: "en" } });
    const Real = t.fake.platform.Recorder!;
    t.fake.platform.Recorder = class extends (Real as unknown as new (...a: unknown[]) => { start(ms: number): void }) {
      override start() {
        throw Object.assign(new Error("The MediaRecorder is unsupported on this platform"), { name: "NotSupportedError" });
      }
    } as unknown as typeof Real;
    t.shell.voice.input.pressStart();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.s().bubbleText).toBe("Voice recording failed.");
    expect(t.s().emotion).toBe("confused");
    expect(t.fake.tracksStopped).toBeGreaterThanOrEqual(1);
    t.shell.stop();
  });

  it("Alt+Space and hands-free record the same way", async () => {
    const t = await voiceShell({ transcribe_audio: { text: "" } }, { platform: pcm });
    t.host.fire("kesto://voice-shortcut-pressed");
    await vi.advanceTimersByTimeAsync(0);
    t.fake.captures[0]!.feed(speech);
    t.host.fire("kesto://voice-shortcut-released");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.calls("transcribe_audio").map((a) => a.mimeType)).toEqual(["audio/wav"]);
    await t.shell.voice.setAlwaysOnMic(true);
    await vi.advanceTimersByTimeAsync(3000);
    const cap = t.fake.captures.at(-1)!;
    expect(t.fake.captures.length).toBe(2);
    cap.feed(speech);
    await vi.advanceTimersByTimeAsync(5200);
    expect(cap.closed).toBe(true);
    expect(t.calls("transcribe_audio").map((a) => a.mimeType)).toEqual(["audio/wav", "audio/wav"]);
    t.shell.stop();
  });
});

describe("voice output", () => {
  const speech = (tag: string) => ({ audio_base64: btoa(tag), mime_type: "audio/mpeg" });

  it("two quick replies: the first stops when the second plays; a late older answer is dropped", async () => {
    const pending: Array<(v: unknown) => void> = [];
    const t = await voiceShell({ synthesize_speech: () => new Promise((r) => pending.push(r)) });
    const first = t.shell.voice.speakLine("one", "happy");
    await vi.advanceTimersByTimeAsync(0);
    pending[0]!(speech("one"));
    expect(await first).toBe("played");
    const a = t.fake.audios[0]!;
    expect(a.played).toBe(true);
    const second = t.shell.voice.speakLine("two", "calm");
    const third = t.shell.voice.speakLine("three", "proud");
    await vi.advanceTimersByTimeAsync(0);
    pending[2]!(speech("three"));
    expect(await third).toBe("played");
    expect(a.paused).toBe(true);
    pending[1]!(speech("two"));
    expect(await second).toBe("dropped");
    expect(t.fake.audios.map((x) => x.src)).toEqual(["", `data:audio/mpeg;base64,${btoa("three")}`]);
    expect(t.s().emotion).toBe("speaking");
    t.fake.audios[1]!.end();
    expect(t.s().emotion).toBe("proud");
    t.shell.stop();
  });

  it("muted: no synthesis, the speaking face for the line's time, then the face afterwards", async () => {
    const t = await voiceShell({ synthesize_speech: speech("x") }, { config: { muted: true } });
    expect(await t.shell.voice.speakLine("satu dua tiga", "happy")).toBe("silent");
    expect(t.calls("synthesize_speech")).toEqual([]);
    expect(t.s().emotion).toBe("speaking");
    await vi.advanceTimersByTimeAsync(1111);
    expect(t.s().emotion).toBe("happy");
    t.shell.stop();
  });

  it.each([
    ["robot_f1", "en", 1],
    ["robot_f2", "id", 1.2],
    ["robot_m1", "id", 1],
    ["robot_m2", "en", 0.8],
    ["robot_x1", "id", 1.5],
  ])("%s in %s at rate %s builds the chain of its column", async (profile, language, rate) => {
    const t = await voiceShell({ synthesize_speech: speech("x") }, { config: { voice_profile: profile, language, speech_rate: rate, output_volume: 0.5 } });
    expect(await t.shell.voice.speakLine("hello", "happy")).toBe("played");
    const audio = t.fake.audios[0]!;
    expect(audio.volume).toBe(1);
    expect(audio.preservesPitch).toBe(false);
    const robotRate = audio.playbackRate;
    const p = t.s().profile!;
    const voice = computeEvolution({ level: p.level, createdAt: p.created_at, userName: null, companionName: "Tavizo" }).voice;
    const want = robotChainParams(profile, language, robotRate > 1.04, 0.5, voice);
    const nodes = t.fake.contexts[0]!.nodes;
    const of = (kind: string, type?: string) => nodes.filter((n) => n.kind === kind && (type === undefined || n.values.type === type));
    expect(of("oscillator", "triangle")[0]!.values.frequency).toBe(want.ringFrequency);
    expect(of("oscillator", "sine")[0]!.values.frequency).toBe(want.wobbleFrequency);
    expect(of("biquad", "highpass")[0]!.values.frequency).toBe(want.highpassFrequency);
    expect(of("biquad", "bandpass")[0]!.values).toMatchObject({ frequency: want.bandpassFrequency, Q: want.bandpassQ });
    expect(of("biquad", "peaking")[0]!.values).toMatchObject({ frequency: want.presenceFrequency, gain: want.presenceGain });
    const gains = of("gain").map((n) => n.values.gain);
    for (const g of [want.dry, want.ringBase, want.ringDepth, want.wet, want.echoFeedback, want.shimmer, want.wobbleToWet, want.wobbleToBandpass, want.output]) {
      expect(gains).toContain(g);
    }
    const band = of("biquad", "bandpass")[0]!;
    const wobbleBand = of("gain").find((n) => n.values.gain === want.wobbleToBandpass)!;
    expect(wobbleBand.targets).toEqual([{ node: band, param: "detune" }]);
    const output = of("gain").find((n) => n.values.gain === want.output)!;
    expect(output.targets[0]!.node).toBe(t.fake.contexts[0]!.destination);
    expect(nodes.filter((n) => n.kind === "oscillator" || n.kind === "constant").every((n) => n.started)).toBe(true);
    audio.end();
    expect(t.fake.contexts[0]!.closed).toBe(true);
    expect(nodes.filter((n) => n.kind !== "destination").every((n) => n.disconnected)).toBe(true);
    t.shell.stop();
  });

  it("a fast robot rate of 1.7 or more plays plainly with pitch preservation off", async () => {
    const t = await voiceShell({ synthesize_speech: speech("x") }, { config: { voice_profile: "robot_f1", speech_rate: 1.7, output_volume: 0.4 } });
    await t.shell.voice.speakLine("hello", "happy");
    const audio = t.fake.audios[0]!;
    expect(t.fake.contexts).toEqual([]);
    expect(audio.playbackRate).toBeCloseTo(1.7188, 10);
    expect(audio.preservesPitch).toBe(false);
    expect(audio.volume).toBe(0.4);
    t.shell.stop();
  });

  it.each([
    ["played", { audio_base64: btoa("x"), mime_type: "audio/mpeg" }, ["Playing voice preview...", "Voice preview played"]],
    ["fails without a key", () => Promise.reject("OpenAI API key is not configured"), ["Playing voice preview...", "OpenAI API key is not configured"]],
    ["gets no audio", { audio_base64: "", mime_type: "audio/mpeg" }, ["Playing voice preview..."]],
  ])("settings preview that %s", async (_name, answer, notices) => {
    const t = await voiceShell({ synthesize_speech: answer as FakeAnswer }, { config: { language: "en" } });
    const shown: string[] = [];
    const done = t.shell.voice.previewVoice((line) => void shown.push(line));
    await vi.advanceTimersByTimeAsync(1799);
    expect(shown).toEqual(["Playing voice preview..."]);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(shown).toEqual(notices);
    expect(t.calls("synthesize_speech")[0]).toEqual({ text: "Hi, I am Tavizo. This is your English voice preview.", language: "en", voiceProfile: "robot_f1" });
    t.shell.stop();
  });
});

describe("device choices", () => {
  it("System Default saves none without opening the microphone", async () => {
    const t = await voiceShell({}, { config: { mic_input_device_id: "mic-a" } });
    await t.shell.voice.devices.chooseMic("default");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fake.opens).toEqual([]);
    expect(t.calls("update_preferences").at(-1)!.micInputDeviceId).toBeNull();
    expect(t.s().bubbleText).toBe("Mic: default sistem dipakai.");
    t.shell.stop();
  });

  it("a microphone whose test fails is not stored", async () => {
    const t = await voiceShell({}, { config: { language: "en" } });
    t.fake.failOpen["mic-b"] = "NotReadableError";
    await t.shell.voice.devices.chooseMic(" mic-b ");
    expect(t.fake.opens).toEqual(["mic-b"]);
    expect(t.calls("update_preferences")).toEqual([]);
    expect(t.s().bubbleText).toBe("Microphone is busy or unavailable. Close other apps using the mic and try again.");
    // The bubble's own pop comes with its text.
    expect(t.sounds.filter((n) => n !== "bubble_pop")).toEqual(["error"]);
    t.shell.stop();
  });

  it("a denied permission request adds the system-settings hint", async () => {
    const t = await voiceShell({}, { config: { language: "en" } });
    t.fake.failOpen["*"] = "NotAllowedError";
    expect(await t.shell.voice.devices.requestMicrophonePermission(true)).toBe(false);
    expect(t.s().bubbleText).toBe(
      "Microphone permission is denied. Enable mic access for Tavizo in system/browser settings. If no prompt appears, open System Settings > Privacy & Security > Microphone and allow Tavizo.",
    );
    t.shell.stop();
  });

  it("without routing support a speaker choice saves nothing", async () => {
    const t = await voiceShell();
    await t.shell.voice.devices.chooseSpeaker("spk-1");
    expect(t.calls("update_preferences")).toEqual([]);
    expect(t.s().bubbleText).toBe("Browser/Webview ini belum mendukung pemilihan output speaker. Tetap pakai default sistem.");
    t.shell.stop();
  });
});
