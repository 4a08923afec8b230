import { describe, expect, test } from "vitest";
import { CommandError } from "../host/host";
import { sequenceRandom } from "../core/random";
import {
  busyStep,
  chatIntent,
  classifyChatFailure,
  detectPerformanceIntent,
  formatBusyEta,
  idleTracker,
  isShortConfirmation,
  looksLikeDesktopCommand,
  offersPerformance,
  soothePower,
} from "./chatRules";

describe("soothePower", () => {
  test.each([
    ["halo", 0],
    ["MAAF ya", 1],
    ["maaf, aku kasih makan", 3],
    ["please calm down, you are great", 3],
    ["sorry hug aku kasih istirahat semangat", 5],
    ["pls pls sorry", 1],
  ])("%s scores %i", (text, points) => expect(soothePower(text)).toBe(points));
});

describe("formatBusyEta", () => {
  test.each([
    [0, "en", "1 minute"],
    [60, "en", "1 minute"],
    [61, "en", "2 minutes"],
    [61, "id", "2 menit"],
    [59.4, "id", "1 menit"],
    [Number.NaN, "en", "1 minute"],
    [600, "id", "10 menit"],
  ])("%s s in %s is %s", (sec, lang, out) => expect(formatBusyEta(sec, lang)).toBe(out));
});

describe("performance intent", () => {
  test.each([
    ["let's dance!", "dance"],
    ["dancer", null],
    ["nge-dance dong", "dance"],
    ["nge dance", "dance"],
    ["ngedance", "dance"],
    ["sing a song and dance", "sing_dance"],
    ["nyanyi", "sing"],
    ["spin 360 dance", "spin"],
    ["ada trik baru?", "trick_show"],
    ["petrik", "trick_show"],
    ["singapore", null],
    ["putar_", null],
  ])("%s gives %s", (text, kind) => expect(detectPerformanceIntent(text)).toBe(kind));

  test.each([
    ["", false],
    ["knowledge", true],
    ["open the door", true],
    ["/control volume", true],
    ["see www.x.com", true],
    ["dance for me", false],
    ["play music dance", true],
  ])("desktop command %j is %s", (text, yes) => expect(looksLikeDesktopCommand(text)).toBe(yes));

  test.each([
    ["ok", true],
    ["Let's go!", true],
    ["  Oke.  ", true],
    ["ok sure", false],
    ["", false],
    ["yes please", false],
  ])("short confirmation %j is %s", (text, yes) => expect(isShortConfirmation(text)).toBe(yes));

  test("an offer needs a performance word and an offer word", () => {
    expect(offersPerformance("Mau aku dance?")).toBe(true);
    expect(offersPerformance("Aku suka dance")).toBe(false);
    expect(offersPerformance("Mau makan?")).toBe(false);
  });

  test("own intent, a confirmed offer, or a desktop command without one", () => {
    expect(chatIntent("dance please", null)).toEqual({ kind: "dance", own: true });
    expect(chatIntent("dance and spotify", null)).toEqual({ kind: null, own: false });
    expect(chatIntent("ok", "Mau aku dance sekarang?")).toEqual({ kind: "dance", own: false });
    expect(chatIntent("ok", "Aku lagi dance")).toEqual({ kind: null, own: false });
  });
});

describe("busy tone, lock and penalty", () => {
  const end = (now: number, ms: number) => now + ms;

  test("the third unsoothed message while feeding turns grumpy; a later one 16 s on sends -2", () => {
    const t0 = 1_000_000;
    const feedEnd = end(t0, 200_000);
    let tracker = idleTracker();
    const rnd = sequenceRandom([0.5]);
    const first = busyStep(tracker, "feeding", "halo", t0, feedEnd, rnd);
    expect([first.tone, first.face, first.penalty, first.tracker.count]).toEqual(["busy", "happy", null, 1]);
    tracker = busyStep(first.tracker, "feeding", "halo", t0 + 1000, feedEnd, rnd).tracker;
    const third = busyStep(tracker, "feeding", "halo lagi", t0 + 2000, feedEnd, sequenceRandom([0.67]));
    expect([third.tone, third.face, third.penalty]).toEqual(["grumpy", "angry", -1]);
    // count 3: lock ends at now + 58,000 + 18,000, within the feeding end
    expect(third.tracker.grumpyUntil).toBe(t0 + 2000 + 76_000);
    expect(third.grumpySec).toBe(76);
    const later = busyStep(third.tracker, "feeding", "jawab dong", t0 + 18_000, feedEnd, rnd);
    expect([later.tone, later.penalty]).toEqual(["grumpy", -2]);
    const soon = busyStep(later.tracker, "feeding", "jawab dong", t0 + 20_000, feedEnd, rnd);
    expect([soon.tone, soon.penalty]).toEqual(["grumpy", null]);
  });

  test("a draw above 0.68 keeps the third message busy", () => {
    let t = idleTracker();
    for (let i = 0; i < 2; i++) t = busyStep(t, "feeding", "x", 1000 + i, 100_000, sequenceRandom([0.5])).tracker;
    const third = busyStep(t, "feeding", "x", 1002, 100_000, sequenceRandom([0.69]));
    expect(third.tone).toBe("busy");
    expect(third.tracker.count).toBe(3);
  });

  test("the lock never ends before now + 14 s, nor after the activity", () => {
    let t = idleTracker();
    const now = 50_000;
    for (let i = 0; i < 2; i++) t = busyStep(t, "feeding", "x", now, now + 5_000, sequenceRandom([0])).tracker;
    const out = busyStep(t, "feeding", "x", now, now + 5_000, sequenceRandom([0]));
    expect(out.tracker.grumpyUntil).toBe(now + 14_000);
    expect(out.waitSec).toBe(14);
  });

  test("forced sleep turns grumpy from the second message", () => {
    const t = busyStep(idleTracker(), "forced_sleep", "x", 0, 300_000, sequenceRandom([0]));
    const second = busyStep(t.tracker, "forced_sleep", "x", 1000, 300_000, sequenceRandom([0.85]));
    expect([second.tone, second.face]).toEqual(["grumpy", "angry"]);
    expect(second.tracker.grumpyUntil).toBe(1000 + 82_000 + 12_000);
  });

  test("soothing a grumpy companion: 3 points soothe with probability 0.96", () => {
    const grumpy = { activity: "resting", count: 4, lastAt: 0, grumpyUntil: 60_000, lastPenaltyAt: 0 };
    const ok = busyStep(grumpy, "resting", "maaf, aku kasih istirahat", 1000, 100_000, sequenceRandom([0.95]));
    expect([ok.tone, ok.face, ok.tracker.count, ok.tracker.grumpyUntil, ok.penalty]).toEqual(["soothed", "calm", 2, 0, null]);
    const failed = busyStep(grumpy, "resting", "maaf, aku kasih istirahat", 1000, 100_000, sequenceRandom([0.97]));
    expect([failed.tone, failed.penalty, failed.tracker.count]).toEqual(["grumpy", null, 4]);
  });

  test("soothing a calm busy companion lowers the count; the wait is at least a second", () => {
    const t = { activity: "resting", count: 2, lastAt: 0, grumpyUntil: 0, lastPenaltyAt: 0 };
    const out = busyStep(t, "resting", "semangat", 1000, null, sequenceRandom([0]));
    expect([out.tone, out.face, out.tracker.count, out.waitSec]).toEqual(["soothed", "calm", 1, 1]);
  });

  test("a gap above 36 s or another activity starts the tracker over", () => {
    const t = { activity: "feeding", count: 5, lastAt: 0, grumpyUntil: 90_000, lastPenaltyAt: 1 };
    expect(busyStep(t, "feeding", "x", 36_001, null, sequenceRandom([0.9])).tracker.count).toBe(1);
    expect(busyStep(t, "resting", "x", 1000, null, sequenceRandom([0.9])).tone).toBe("busy");
  });
});

// Each refusal of the back end's chat command, as it arrives, and the class the page sorts it into.
test.each([
  [new CommandError("message is too long: at most 20000 characters", "too_long"), "too_long"],
  [new CommandError("too many attachments, maximum is 4", "attachment"), "attachment"],
  [new CommandError("invalid attachment kind", "attachment"), "attachment"],
  [new CommandError("attachment size cannot be zero", "attachment"), "attachment"],
  [new CommandError("attachment 'clip.mov' exceeds size limit for video", "attachment"), "attachment"],
  [new CommandError("total attachment size exceeds limit", "attachment"), "attachment"],
  [new CommandError("invalid args `attachments` for command `send_chat_message`: invalid type: integer `5`, expected a sequence", "attachment"), "attachment"],
  [new CommandError("failed to write file /x: Permission denied", "permission"), "permission"],
  [new CommandError("message cannot be empty", "invalid"), "connection"],
  [new CommandError("database is locked", "store"), "connection"],
  // No cause: the text alone no longer decides, whatever words it holds.
  [new Error("send_chat_message timed out after 25000ms"), "connection"],
  ["attachment 'x' exceeds size limit for image", "connection"],
  ["Automation not authorized (-1743)", "connection"],
  [new CommandError("odd", "toString"), "connection"],
])("failure %j is a %s failure", (error, cls) => expect(classifyChatFailure(error)).toBe(cls));
