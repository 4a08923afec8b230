import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createBridge, invokeWithTimeout, CHAT_TIMEOUT_MS, type PreferenceInput } from "./bridge";
import { createFakeHost, type FakeHost } from "../../test/fakeHost";
import { CommandError, isDesktopShell, refusalKind, shellHost, errorText } from "./host";
import { DEFAULT_CONFIG, PREFERENCE_FIELDS, preferenceArgsOf, preferenceValuesOf, type EngineCommands } from "../records";

const prefs = (over: Partial<PreferenceInput> = {}): PreferenceInput => ({
  ...preferenceValuesOf(preferenceArgsOf(DEFAULT_CONFIG)),
  user_name: "Rani",
  user_about: "",
  ...over,
});

function inShell(answers: Record<string, unknown> = {}) {
  const host = createFakeHost(answers);
  const engine = vi.fn(() => {
    throw new Error("the engine must not run inside the shell");
  });
  return { host, bridge: createBridge({ host: () => host, engine: engine as unknown as () => EngineCommands }), engine };
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("shell detection", () => {
  it("is false without a window, and without the injected global", () => {
    expect(isDesktopShell()).toBe(false);
    vi.stubGlobal("window", {});
    expect(isDesktopShell()).toBe(false);
    expect(shellHost()).toBeNull();
  });
  it("is true when the shell injected its global, looked up on every call", () => {
    const host = createFakeHost();
    vi.stubGlobal("window", { __TAVIZO_SHELL__: host });
    expect(isDesktopShell()).toBe(true);
    expect(shellHost()).toBe(host);
  });
  it("turns rejections into text", () => {
    expect(errorText("failed to lock local database")).toBe("failed to lock local database");
    expect(errorText(new Error("boom"))).toBe("boom");
    expect(errorText({ code: 1 })).toBe("unknown error");
    expect(errorText(42, "unknown stt error")).toBe("unknown stt error");
  });
});

describe("wrapper clamps", () => {
  it.each([
    [{ success: true }, { success: true, energyGain: 0, xpGain: 0, bondGain: 0 }],
    [{ success: 1, energy_gain: 55, xp_gain: 179.6, bond_gain: 25 }, { success: true, energyGain: 40, xpGain: 180, bondGain: 20 }],
    [{ success: false, energy_gain: -3, xp_gain: Number.NaN, bond_gain: 2.4 }, { success: false, energyGain: 0, xpGain: 0, bondGain: 2 }],
  ])("apply_challenge_outcome %j sends %j", async (input, sent) => {
    const { host, bridge } = inShell({ apply_challenge_outcome: {} });
    await bridge.applyChallengeOutcome(input as never);
    expect(host.calls).toEqual([{ cmd: "apply_challenge_outcome", args: sent }]);
  });

  it.each([
    [-30, -12],
    [20, 8],
    [0.5, 1],
    [-0.4, 0],
    [undefined, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])("apply_companion_reaction_penalty %s sends %s", async (delta, sent) => {
    const { host, bridge } = inShell({ apply_companion_reaction_penalty: {} });
    await bridge.applyCompanionReactionPenalty({ bond_delta: delta });
    expect(host.calls[0]!.args).toEqual({ bondDelta: sent, moodOverride: null });
    expect(Object.is(host.calls[0]!.args.bondDelta, -0)).toBe(false);
  });

  it.each([
    [{ output_volume: Number.NaN }, { outputVolume: 1 }],
    [{ output_volume: 1.7 }, { outputVolume: 1 }],
    [{ output_volume: -2 }, { outputVolume: 0 }],
    [{ speech_rate: 0.2 }, { speechRate: 0.75 }],
    [{ speech_rate: 9 }, { speechRate: 2.4 }],
    [{ speech_rate: "fast" }, { speechRate: 1 }],
    [{ mic_input_device_id: "   " }, { micInputDeviceId: null }],
    [{ speaker_output_device_id: ` ${"x".repeat(300)} ` }, { speakerOutputDeviceId: "x".repeat(240) }],
    [{ auto_start: "yes" }, { autoStart: false }],
    [{ auto_start: true }, { autoStart: true }],
  ])("update_preferences %j sends %j", async (over, expected) => {
    const { host, bridge } = inShell({ update_preferences: {} });
    await bridge.updatePreferences(prefs(over as Partial<PreferenceInput>));
    expect(host.calls[0]!.args).toMatchObject(expected);
    expect(Object.keys(host.calls[0]!.args)).toHaveLength(PREFERENCE_FIELDS.length);
  });

  it("merge_cloud_profile_progress sends only usable fields, and nothing at all without one", async () => {
    const { host, bridge } = inShell({ merge_cloud_profile_progress: { level: 1 } });
    expect(await bridge.mergeCloudProfileProgress({ level: Number.NaN, hunger: Number.POSITIVE_INFINITY, mood: "  " })).toBeNull();
    expect(host.calls).toEqual([]);
    await bridge.mergeCloudProfileProgress({ hunger: 140 });
    expect(host.calls[0]!.args).toEqual({ hunger: 100 });
    await bridge.mergeCloudProfileProgress({ level: 0.2, level_xp: -5, active_days: 0, mood: " happy " });
    expect(host.calls[1]!.args).toEqual({ level: 1, levelXp: 0, activeDays: 1, mood: "happy" });
  });
});

describe("shell-only wrappers", () => {
  it("speech and transcription give null outside the shell without any call", async () => {
    const engine = vi.fn();
    const bridge = createBridge({ host: () => null, engine: engine as unknown as () => EngineCommands });
    expect(await bridge.synthesizeSpeech({ text: "hi", language: "en", voice_profile: "robot_f1" })).toBeNull();
    expect(await bridge.transcribeAudio({ audio_base64: "", mime_type: "audio/webm", language: "en" })).toBeNull();
    expect(engine).not.toHaveBeenCalled();
  });

  it("a failed synthesis is null; a failed transcription carries the back end's text", async () => {
    const { bridge, host } = inShell({
      synthesize_speech: () => Promise.reject("cloud tts unavailable"),
      transcribe_audio: () => Promise.reject("cloud stt unavailable"),
    });
    expect(await bridge.synthesizeSpeech({ text: "hi", language: "en", voice_profile: "robot_f1" })).toBeNull();
    await expect(bridge.transcribeAudio({ audio_base64: "AA==", mime_type: "audio/webm", language: "id" })).rejects.toThrow("cloud stt unavailable");
    host.answers.transcribe_audio = () => Promise.reject({});
    await expect(bridge.transcribeAudio({ audio_base64: "AA==", mime_type: "audio/webm", language: "id" })).rejects.toThrow("transcribe_audio failed");
    host.answers.transcribe_audio = { text: "  halo  " };
    expect(await bridge.transcribeAudio({ audio_base64: "AA==", mime_type: "audio/webm", language: "id" })).toEqual({ text: "halo" });
    expect(host.calls.at(-1)!.args).toEqual({ audioBase64: "AA==", mimeType: "audio/webm", language: "id" });
  });

  it("autostart wrappers turn every failure into false", async () => {
    const { bridge, host } = inShell({ "plugin:autostart|enable": null, "plugin:autostart|is_enabled": true });
    expect(await bridge.setAutostartEnabled(true)).toBe(true);
    expect(host.calls.map((c) => c.cmd)).toEqual(["plugin:autostart|enable", "plugin:autostart|is_enabled"]);
    expect(await bridge.setAutostartEnabled(false)).toBe(false); // disable is unknown to this fake
    host.answers["plugin:autostart|is_enabled"] = () => Promise.reject("no");
    expect(await bridge.readAutostartEnabled()).toBe(false);
  });

  it("passes rejections of ordinary commands through unchanged", async () => {
    const { bridge } = inShell({ bootstrap_voxa: () => Promise.reject("failed to lock local database") });
    await expect(bridge.bootstrapVoxa()).rejects.toBe("failed to lock local database");
  });
});

describe("chat refusals", () => {
  it.each([
    [{ message: "too many attachments, maximum is 4", kind: "attachment" }, "too many attachments, maximum is 4", "attachment"],
    [{ message: "message is too long: at most 20000 characters", kind: "too_long" }, "message is too long: at most 20000 characters", "too_long"],
    ["Command send_chat_message not allowed by ACL", "Command send_chat_message not allowed by ACL", null],
  ])("the shell's rejection %j reaches the caller with its text unchanged and its kind", async (rejection, message, kind) => {
    const { bridge } = inShell({ send_chat_message: () => Promise.reject(rejection) });
    const error = await bridge.sendChatMessage({ message: "hi", language_override: "en" }).catch((e: unknown) => e);
    expect(errorText(error)).toBe(message);
    expect(refusalKind(error)).toBe(kind);
    if (kind !== null) expect(error).toBeInstanceOf(CommandError);
  });

  it("the browser-mode engine refuses with the same shape", async () => {
    const engine = { send_chat_message: () => { throw new CommandError("message cannot be empty", "invalid"); } };
    const bridge = createBridge({ host: () => null, engine: () => engine as unknown as EngineCommands });
    const error = await bridge.sendChatMessage({ message: " ", language_override: "en" }).catch((e: unknown) => e);
    expect([errorText(error), refusalKind(error)]).toEqual(["message cannot be empty", "invalid"]);
  });
});

describe("invokeWithTimeout", () => {
  beforeEach(() => vi.useFakeTimers());

  it("a chat reply after 25,000 ms is dropped; the caller gets the timeout text at 25,000 ms", async () => {
    let answer: (v: unknown) => void = () => {};
    const host: FakeHost = createFakeHost({ send_chat_message: () => new Promise((r) => (answer = r)) });
    const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
    const result = bridge.sendChatMessage({ message: "hi", language_override: "en" });
    const seen = result.then(
      () => "resolved",
      (e: Error) => e.message,
    );
    await vi.advanceTimersByTimeAsync(CHAT_TIMEOUT_MS - 1);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await seen).toBe("send_chat_message timed out after 25000ms");
    answer({ reply: {} });
    expect(host.calls[0]!.args).toEqual({ message: "hi", attachments: [], languageOverride: "en" });
  });

  it.each([
    ["resolves", () => Promise.resolve(7)],
    ["rejects", () => Promise.reject("nope")],
  ])("clears its timer when the call %s first", async (_, call) => {
    const p = invokeWithTimeout(call as () => Promise<unknown>, "x", 1000).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(0);
    expect(vi.getTimerCount()).toBe(0);
    expect(await p).toBe(_ === "resolves" ? 7 : "nope");
  });
});
