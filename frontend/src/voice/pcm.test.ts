import { describe, expect, it } from "vitest";
import { fakeVoicePlatform } from "../../test/fakeVoicePlatform";
import { recordingPath } from "./input";
import { encodeWav, hasAudio, mixDown } from "./pcm";

describe("WAV encoding", () => {
  it("writes a 16-bit mono PCM header whose sizes match the samples", () => {
    const wav = encodeWav([Float32Array.from([0, 0.5, -0.5]), Float32Array.from([1.5, -1, -2])], 48000);
    const v = new DataView(wav.buffer);
    const ascii = (at: number) => String.fromCharCode(...wav.subarray(at, at + 4));
    expect([ascii(0), v.getUint32(4, true), ascii(8), ascii(12), ascii(36)]).toEqual(["RIFF", 36 + 12, "WAVE", "fmt ", "data"]);
    // format size, PCM, channels, rate, bytes a second, bytes a frame, bits
    expect([v.getUint32(16, true), v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint32(28, true), v.getUint16(32, true), v.getUint16(34, true)]).toEqual([
      16, 1, 1, 48000, 96000, 2, 16,
    ]);
    expect([v.getUint32(40, true), wav.length]).toEqual([12, 44 + 12]);
    // Samples beyond full scale are clamped, not wrapped.
    expect(Array.from({ length: 6 }, (_, i) => v.getInt16(44 + i * 2, true))).toEqual([0, 16384, -16384, 32767, -32768, -32768]);
  });

  it("an empty recording is a bare header", () => {
    const wav = encodeWav([], 44100);
    expect([wav.length, new DataView(wav.buffer).getUint32(40, true)]).toEqual([44, 0]);
  });

  it.each([
    [[], false],
    [[[0, 0], [0]], false],
    [[[0, 0], [0, 1e-6]], true],
  ])("samples %j carry audio: %s", (chunks, out) => expect(hasAudio(chunks.map((c) => Float32Array.from(c)))).toBe(out));

  it("mixes channels down to one", () => {
    expect(Array.from(mixDown([Float32Array.from([1, 0]), Float32Array.from([0, -1])])!)).toEqual([0.5, -0.5]);
    expect(mixDown([])).toBeNull();
  });
});

describe("recording path", () => {
  it.each([
    [{ recorderTypes: ["audio/webm;codecs=opus"], capture: true }, { kind: "recorder", format: "audio/webm;codecs=opus" }],
    [{ recorderTypes: ["audio/webm"], capture: true }, { kind: "recorder", format: "audio/webm" }],
    // WebKitGTK: its recorder writes only MP4, which decodes in part.
    [{ recorderTypes: ["audio/mp4"], capture: true }, { kind: "pcm" }],
    [{ recorderTypes: ["audio/mp4"] }, { kind: "recorder", format: null }],
    [{ recorder: false, capture: true }, { kind: "pcm" }],
    [{ recorder: false }, null],
  ])("%j records by %j", (options, out) => expect(recordingPath(fakeVoicePlatform(options).platform)).toEqual(out));
});
