import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import {
  displayedFace,
  emotionFromText,
  emotionLabel,
  idleFlashFor,
  labelledEmotion,
  normalizeAvatarEmotion,
  speakingFaceMs,
  statusChipText,
  type AvatarEmotion,
  type FaceInputs,
} from "./emotion";
import { createFaces } from "./faces";
import { initialShellState, type ShellState } from "./shellState";
import { createStore } from "./store";
import { profile } from "../../test/shellKit";

describe("text to face", () => {
  it.each([
    ["Great job!", "proud"],
    ["Kenapa kamu sedih?", "sad"],
    ["slow down", "calm"],
    ["remain calm", "calm"],
    ["Happy", "happy"],
    ["bored", "idle"],
    ["serius?", "surprised"],
    ["serius", "idle"],
    ["", "idle"],
    ["aku lagi mikir", "thinking"],
    ["Let me LISTEN", "listening"],
    ["kita main yuk", "playful"],
  ])("%j gives %s", (text, face) => {
    expect(emotionFromText(text)).toBe(face);
  });

  it.each([
    ["blink", "blink"],
    ["Happy", "happy"],
    [" happy", "happy"],
    ["proud", "proud"],
    ["whatever", "idle"],
  ])("normalizeAvatarEmotion(%j) is %s", (text, face) => {
    expect(normalizeAvatarEmotion(text)).toBe(face);
  });

  it("labels by language, with Idle / Diam for unknown ids", () => {
    expect(emotionLabel("bored", "en")).toBe("Idle");
    expect(emotionLabel("bored", "id")).toBe("Diam");
    expect(emotionLabel("playful", "id")).toBe("Gembira");
    expect(emotionLabel("thinking", "EN")).toBe("Berpikir");
  });
});

describe("displayed face", () => {
  const base: FaceInputs = { emotion: "idle", mood: "idle", activity: "idle", performance: false, chatPending: false, listening: false };
  it.each<[Partial<FaceInputs>, AvatarEmotion]>([
    [{ emotion: "blink", mood: "happy" }, "happy"],
    [{ emotion: "blink", mood: "idle" }, "blink"],
    [{ emotion: "excited", activity: "forced_sleep" }, "sleepy"],
    [{ emotion: "sad", activity: "forced_sleep" }, "sad"],
    [{ emotion: "excited", activity: "feeding" }, "happy"],
    [{ emotion: "excited", activity: "resting", performance: true }, "excited"],
    [{ emotion: "thinking", activity: "resting", chatPending: true }, "thinking"],
    [{ emotion: "speaking", activity: "resting" }, "speaking"],
    [{ emotion: "idle", mood: "Worried" }, "worried"],
    [{ emotion: "idle", mood: undefined }, "idle"],
    [{ emotion: "curious", mood: "happy" }, "curious"],
  ])("%j shows %s", (over, face) => {
    expect(displayedFace({ ...base, ...over })).toBe(face);
  });

  it("a pending chat labels the emotion as thinking", () => {
    expect(labelledEmotion("idle", "happy", true)).toBe("thinking");
    expect(emotionLabel(labelledEmotion("idle", "happy", true), "en")).toBe("Thinking");
    expect(labelledEmotion("blink", "happy", false)).toBe("happy");
    expect(labelledEmotion("blink", undefined, false)).toBe("idle");
  });
});

describe("idle flash", () => {
  it.each([
    ["sad", 0.37, "worried"],
    ["worried", 0.69, "curious"],
    ["sad", 0.7, "idle"],
    ["angry", 0.5, "focused"],
    ["calm", 0.4, "sleepy"],
    ["happy", 0.48, "proud"],
    ["playful", 0.6, "happy"],
    ["surprised", 0.3, "surprised"],
    ["idle", 0.2, "calm"],
    ["Happy", 0.1, "curious"],
  ])("mood %s with r=%s gives %s", (mood, r, face) => {
    expect(idleFlashFor(mood, sequenceRandom([r]))).toBe(face);
  });
});

describe("speaking face length", () => {
  it.each([
    [Array.from({ length: 27 }, () => "word").join(" "), 1, 5600],
    ["hello", 1, 650],
    ["", 1, 650],
    ["one two three four five six", 1, 2222],
    ["one two three four five six", 2, 1111],
    ["one two three four five six", 9, 926],
    ["one two three four five six", "fast", 2222],
  ])("%j at rate %s lasts %s ms", (line, rate, ms) => {
    expect(speakingFaceMs(line, rate)).toBe(ms);
  });
});

describe("status chip text", () => {
  it.each([
    [{ status: "singing" }, "en", "Singing"],
    [{ status: "showtime" }, "id", "Showtime"],
    [{ status: "feeding", progressPercent: 49.6 }, "en", "Feeding 50%"],
    [{ status: "something" }, "id", "Main"],
    [{ activity: "forced_sleep", progressPercent: 10 }, "id", "Tidur 10%"],
    [{ activity: "feeding" }, "en", "Eating"],
    [{ labelled: "curious" }, "id", "Penasaran"],
  ])("%j in %s reads %j", (over, language, expected) => {
    expect(statusChipText({ status: null, activity: "idle", progressPercent: null, labelled: "idle", language, ...over })).toBe(expected);
  });
});

describe("face timers", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const setup = (random: number[] = [0.99]) => {
    const store = createStore<ShellState>({ ...initialShellState(0, true), booting: false, profile: profile() });
    const faces = createFaces(store, systemClock, sequenceRandom(random));
    return { store, faces };
  };

  it("a face returns to idle after 2,400 ms unless a chat is pending", () => {
    const { store, faces } = setup();
    faces.set("happy");
    vi.advanceTimersByTime(2399);
    expect(store.get().emotion).toBe("happy");
    vi.advanceTimersByTime(1);
    expect(store.get().emotion).toBe("idle");
    store.set({ chatPending: true });
    faces.set("thinking");
    vi.advanceTimersByTime(10_000);
    expect(store.get().emotion).toBe("thinking");
  });

  it("the speaking face ends with `after`, but never over a newer face", () => {
    const { store, faces } = setup();
    faces.showSpeakingFace("hello", "happy");
    vi.advanceTimersByTime(650);
    expect(store.get().emotion).toBe("happy");
    faces.showSpeakingFace("hello there friend", "calm");
    faces.set("sad");
    vi.advanceTimersByTime(2000);
    expect(store.get().emotion).toBe("sad");
    vi.advanceTimersByTime(400);
    expect(store.get().emotion).toBe("idle");
  });

  it("the speaking guard turns a stuck speaking face into the mood", () => {
    const { store, faces } = setup();
    store.set({ profile: profile({ mood: "curious" }) });
    faces.set("speaking");
    vi.advanceTimersByTime(7599);
    expect(store.get().emotion).toBe("speaking");
    vi.advanceTimersByTime(1);
    expect(store.get().emotion).toBe("curious");
  });

  it("the voice stopping ends a pending speaking face", () => {
    const { store, faces } = setup();
    faces.showSpeakingFace("a b c d e f g h", "happy");
    faces.voiceStopped();
    expect(store.get().emotion).toBe("idle");
    expect(faces.speakingTimerPending()).toBe(false);
  });
});
