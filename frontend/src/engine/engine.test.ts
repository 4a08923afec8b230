import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { systemClock, type Clock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { DEFAULT_CONFIG, preferenceArgsOf, type ChatAttachmentInput, type ChatMessage, type PreferenceArgs } from "../records";
import { CommandError } from "../host/host";
import { memoryStorage } from "../../test/shellKit";
import { BACKUP_PREFIX, decodeFallbackBackup, encodeFallbackBackup, scramble } from "./codec";
import { createBrowserModeEngine, pickFreshLine } from "./engine";
import { acceptedPlayLines } from "./lines";
import backEnd from "./fixtures/back-end-backup.txt?raw";
import { STATE_KEY, UNREADABLE_PREFIX, defaultFallbackState, tickProfile } from "./state";

const T0 = Date.parse("2026-03-02T10:00:00.000Z");
const HOUR = 3_600_000;

/** A clock whose local time is UTC, so hour rows are predictable. */
const utcClock: Clock = { ...systemClock, localTime: (ms) => ({ hour: new Date(ms).getUTCHours(), minute: new Date(ms).getUTCMinutes() }) };

function setup(random: number[] = [0.1]) {
  const storage = memoryStorage();
  const engine = createBrowserModeEngine({ storage, clock: utcClock, random: sequenceRandom(random) });
  const stored = () => JSON.parse(storage.getItem(STATE_KEY)!);
  const write = (mutate: (s: ReturnType<typeof stored>) => void) => {
    const s = stored();
    mutate(s);
    storage.setItem(STATE_KEY, JSON.stringify(s));
  };
  return { storage, engine, stored, write };
}

const prefs = (over: Partial<PreferenceArgs> = {}): PreferenceArgs => ({
  ...preferenceArgsOf(DEFAULT_CONFIG),
  language: "en",
  userName: "Rani",
  userAbout: "",
  ...over,
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

describe("state and storage", () => {
  it("a first bootstrap in a clean browser returns a new companion and writes the state", () => {
    const { engine, storage } = setup();
    const p = engine.bootstrap_voxa({});
    expect(p.profile).toMatchObject({ hunger: 85, energy: 90, bond_level: 0, level: 1, milestone_data: ["alive_1d"] });
    expect(p.onboarding_needed).toBe(true);
    expect(storage.getItem(STATE_KEY)).not.toBeNull();
  });

  it("a state stored only under the legacy key is read; the first save moves it and removes both legacy keys", () => {
    const storage = memoryStorage();
    const legacy = defaultFallbackState(T0);
    legacy.config.kesto_name = "Voxy";
    storage.setItem("voxa-fallback-state", JSON.stringify(legacy));
    storage.setItem("kesto-fallback-state", "x");
    storage.removeItem("kesto-fallback-state");
    const engine = createBrowserModeEngine({ storage, clock: utcClock });
    expect(engine.bootstrap_voxa({}).config.kesto_name).toBe("Voxy");
    expect(storage.getItem("voxa-fallback-state")).toBeNull();
    expect(storage.getItem("kesto-fallback-state")).toBeNull();
    expect(JSON.parse(storage.getItem(STATE_KEY)!).config.kesto_name).toBe("Voxy");
  });

  it.each([
    ["not json", "{oops"],
    ["no message list", JSON.stringify({ ...defaultFallbackState(T0), recent_messages: null })],
    ["no profile", JSON.stringify({ settings: {}, config: {}, recent_messages: [] })],
  ])("an unreadable state (%s) is copied aside before a new companion replaces it", (_, text) => {
    const storage = memoryStorage({ [STATE_KEY]: text });
    const engine = createBrowserModeEngine({ storage, clock: utcClock });
    const p = engine.bootstrap_voxa({});
    expect(p.profile.hunger).toBe(85);
    expect(storage.getItem(`${UNREADABLE_PREFIX}${T0}`)).toBe(text);
    engine.bootstrap_voxa({});
    expect([...storage.data.keys()].filter((k) => k.startsWith(UNREADABLE_PREFIX))).toHaveLength(1);
  });

  it("a storage that cannot keep the copy fails the operation and keeps the old text", () => {
    const storage = memoryStorage({ [STATE_KEY]: "{oops" });
    const setItem = storage.setItem;
    storage.setItem = (k, v) => {
      if (k.startsWith(UNREADABLE_PREFIX)) throw new Error("QuotaExceededError");
      setItem(k, v);
    };
    const engine = createBrowserModeEngine({ storage, clock: utcClock });
    expect(() => engine.bootstrap_voxa({})).toThrow("QuotaExceededError");
    expect(storage.getItem(STATE_KEY)).toBe("{oops");
  });
});

describe("tick", () => {
  const tickAfter = (ms: number, over: Record<string, unknown> = {}) => {
    const s = defaultFallbackState(T0);
    Object.assign(s.profile, over);
    tickProfile(s.profile, T0 + ms);
    return s.profile;
  };

  it("30 hours away takes 60 hunger and 45 energy steps (uncapped) plus 15 each for the absence", () => {
    const p = tickAfter(30 * HOUR, { hunger: 100, energy: 100 });
    expect(p.hunger).toBe(100 - 60 - 15);
    expect(p.energy).toBe(100 - 45 - 15);
  });

  it.each([
    [5000, 85 - 2, 90 - 2],
    [7200, 85 - 4 - 1, 90 - 3 - 1],
  ])("an absence of %s s costs the right amount", (seconds, hunger, energy) => {
    const p = tickAfter(seconds * 1000);
    expect([p.hunger, p.energy]).toEqual([hunger, energy]);
  });

  it("created at 23:00 UTC and ticked at 01:00 UTC the next day, days_alive is 1", () => {
    const created = Date.parse("2026-03-02T23:00:00.000Z");
    const s = defaultFallbackState(created);
    tickProfile(s.profile, created + 2 * HOUR);
    expect(s.profile.days_alive).toBe(1);
    tickProfile(s.profile, created + 24 * HOUR);
    expect(s.profile.days_alive).toBe(2);
  });

  it("experience loss borrows from lower levels and the level rule holds", () => {
    const p = tickAfter(0, { level: 3, level_xp: 5 });
    expect(p.level_xp_required).toBe(120 + 28 * 2);
    const later = tickAfter(4 * HOUR, { level: 2, level_xp: 0 });
    expect(later.level).toBe(1);
    expect(later.level_xp).toBe(120 - 2 * 1);
  });

  it.each([
    [{ hunger: 2, energy: 50 }, "angry"],
    [{ hunger: 5, energy: 14 }, "angry"],
    [{ hunger: 5, energy: 50 }, "worried"],
    [{ hunger: 14, energy: 50 }, "sad"],
    [{ hunger: 50, energy: 12 }, "sleepy"],
    [{ hunger: 50, energy: 28 }, "calm"],
    [{ hunger: 50, energy: 50, bond_level: 85, conversation_count: 3 }, "playful"],
    [{ hunger: 50, energy: 50, bond_level: 70, conversation_count: 3 }, "happy"],
    [{ hunger: 50, energy: 50, bond_level: 45, conversation_count: 3 }, "curious"],
    [{ hunger: 50, energy: 50, bond_level: 44, conversation_count: 3 }, "idle"],
  ])("mood of %j is %s", (over, mood) => {
    expect(tickAfter(0, over).mood).toBe(mood);
  });
});

describe("pet actions", () => {
  it("feed at hunger 100 and energy 100 succeeds with no bond, 3 experience and emotion proud", () => {
    const { engine, write } = setup();
    engine.bootstrap_voxa({});
    write((s) => Object.assign(s.profile, { hunger: 100, energy: 100, bond_level: 10, conversation_count: 2 }));
    const r = engine.perform_pet_action({ action: "feed", languageOverride: "en" });
    expect(r.event.emotion).toBe("proud");
    expect(r.profile.bond_level).toBe(10);
    expect(r.profile.level_xp).toBe(3);
    expect(r.event.content).toMatch(/friend/);
  });

  it("a third play within an hour is refused: at least 1 minute, no cost, the count stays 2", () => {
    const { engine, stored } = setup();
    engine.bootstrap_voxa({});
    engine.perform_pet_action({ action: "play", languageOverride: "id" });
    vi.advanceTimersByTime(10 * 60_000);
    engine.perform_pet_action({ action: "play", languageOverride: "id" });
    vi.advanceTimersByTime(HOUR - 10 * 60_000 - 30_000);
    const before = engine.bootstrap_voxa({}).profile;
    const r = engine.perform_pet_action({ action: "play", languageOverride: "id" });
    expect(r.event.content).toMatch(/1 menit/);
    expect([r.profile.energy, r.profile.hunger]).toEqual([before.energy, before.hunger]);
    expect(stored().play_window_count).toBe(2);
  });

  it("pickFreshLine avoids the last 8 assistant lines, and the play table has 49 lines", () => {
    const lines = ["A", "B", "C"];
    const said: ChatMessage[] = [{ id: 1, role: "assistant", content: " a ", emotion: "idle", created_at: "" }];
    expect(pickFreshLine(lines, 0, said)).toBe("B");
    expect(pickFreshLine([], 3, said)).toBe("");
    expect(acceptedPlayLines("en")).toHaveLength(49);
    expect(acceptedPlayLines("en")[1]).toBe("Play burst complete, {user}! I switched to zig-zag dance mode. That one felt extra lively.");
  });

  it("message ids keep growing when the clock stands still or steps back", () => {
    const { engine } = setup();
    engine.bootstrap_voxa({});
    const a = engine.perform_pet_action({ action: "feed", languageOverride: null }).event.id;
    const b = engine.perform_pet_action({ action: "rest", languageOverride: null }).event.id;
    vi.setSystemTime(T0 - 60_000);
    const c = engine.send_chat_message({ message: "halo", attachments: [], languageOverride: null });
    const ids = [a, b, c.reply.id];
    expect(b).toBeGreaterThan(a);
    expect(c.reply.id).toBeGreaterThan(b + 1);
    expect(new Set(ids).size).toBe(3);
  });
});

describe("chat", () => {
  const onboarded = (language = "en") => {
    const t = setup();
    t.engine.complete_onboarding(prefs({ language }));
    return t;
  };

  const file = (over: Partial<ChatAttachmentInput> = {}): ChatAttachmentInput => ({ id: "a", name: "a.txt", kind: "file", mime_type: "text/plain", size_bytes: 10, ...over });
  const MiB = 1024 * 1024;
  // The back end's refusals: the same texts and kinds, and nothing stored.
  it.each([
    ["message cannot be empty", "invalid", "   ", []],
    ["too many attachments, maximum is 4", "attachment", "hi", [file(), file(), file(), file(), file()]],
    ["invalid attachment kind", "attachment", "hi", [file({ kind: "audio" })]],
    ["attachment size cannot be zero", "attachment", "hi", [file({ size_bytes: 0 })]],
    ["attachment 'clip.mov' exceeds size limit for video", "attachment", "hi", [file({ kind: " Video ", name: "clip.mov", size_bytes: 26 * MiB })]],
    ["total attachment size exceeds limit", "attachment", "hi", [file({ size_bytes: 9 * MiB }), file({ size_bytes: 9 * MiB }), file({ size_bytes: 9 * MiB }), file({ size_bytes: 9 * MiB })]],
    ["message is too long: at most 20000 characters", "too_long", "\u00e9".repeat(20_001), []],
  ])("%s: refused as %s", (text, kind, message, attachments) => {
    const { engine } = onboarded();
    const before = engine.bootstrap_voxa({}).recent_messages.length;
    let refused: unknown = null;
    try {
      engine.send_chat_message({ message, attachments, languageOverride: "en" });
    } catch (error) {
      refused = error;
    }
    expect(refused).toBeInstanceOf(CommandError);
    expect([(refused as CommandError).message, (refused as CommandError).kind]).toEqual([text, kind]);
    expect(engine.bootstrap_voxa({}).recent_messages.length).toBe(before);
  });

  it.each([
    [6, true],
    [7, false],
  ])("at energy %s the exhausted gate answers: %s", (energy, gated) => {
    const { engine, write } = onboarded();
    write((s) => Object.assign(s.profile, { energy, hunger: 50 }));
    const r = engine.send_chat_message({ message: "hello?", attachments: [], languageOverride: "en" });
    expect(r.reply.content.startsWith("My energy is depleted")).toBe(gated);
    expect(r.profile.conversation_count).toBe(gated ? 0 : 1);
    expect(r.profile.energy).toBe(gated ? 6 : 6);
  });

  it("at hunger 3 the low-food gate answers with the food value", () => {
    const { engine, write } = onboarded("id");
    write((s) => Object.assign(s.profile, { energy: 50, hunger: 3 }));
    const r = engine.send_chat_message({ message: "halo", attachments: [], languageOverride: null });
    expect(r.reply.content).toContain("(3/100)");
    expect(r.reply.emotion).toBe("worried");
  });

  it("a singing request leaves the mood speaking", () => {
    const { engine } = onboarded();
    const r = engine.send_chat_message({ message: "sing me a song", attachments: [], languageOverride: "en" });
    expect(r.reply.emotion).toBe("speaking");
    expect(r.profile.mood).toBe("speaking");
  });

  it("a thanks with casual style and balance personality gets the first balanced opener when the sum is a multiple of 3", () => {
    const { engine, write } = onboarded();
    write((s) => Object.assign(s.profile, { conversation_count: 0, bond_level: 0, hunger: 51, energy: 51 }));
    const r = engine.send_chat_message({ message: "thank you", attachments: [], languageOverride: "en" });
    expect(r.reply.content).toBe("Balanced mode, warm and useful: You are welcome Rani, I am happy to help.");
  });

  it.each([
    ["this", "Hey Rani, I am right here with you."],
    ["is it done?", "Great question, Rani. I can answer this clearly. Do you want the short version first or full detail?"],
    ["have you eaten", "Not yet, I am hungry at 20/100. If you can, please Feed me first. Have you eaten yet, Rani?"],
    ["i am sad today", "I hear you, Rani. Thank you for sharing that you feel sad. I am here with you, no judgment. Do you want comfort first, or help solving what triggered it?"],
  ])("keyword reply for %j", (text, reply) => {
    const { engine, write } = onboarded();
    write((s) => Object.assign(s.profile, { conversation_count: 0, bond_level: 0, hunger: 20, energy: 52, personality_style: "balance" }));
    const r = engine.send_chat_message({ message: text, attachments: [], languageOverride: "en" });
    expect(r.reply.content.endsWith(reply)).toBe(true);
  });

  it("after a story prompt, 'no,' refuses and 'ok' accepts", () => {
    const { engine, write } = onboarded();
    const prompt = (s: ReturnType<ReturnType<typeof setup>["stored"]>) =>
      s.recent_messages.push({ id: 5, role: "assistant", content: 'May I share a short personal feeling story about us today? If yes, just say "yes".', emotion: "curious", created_at: "" });
    write(prompt);
    const no = engine.send_chat_message({ message: "no, thanks", attachments: [], languageOverride: "en" });
    expect(no.reply.content).toBe('No problem, Rani. I will keep it short for now. If you want that personal story later, just say: "Tavizo, share your feeling story."');
    write(prompt);
    const ok = engine.send_chat_message({ message: "okay", attachments: [], languageOverride: "en" });
    expect(ok.reply.content).toMatch(/^(Thanks for saying yes|I appreciate your permission|Okay, sharing from my heart), Rani/);
  });

  it("attachments add the note to the user message and the acknowledgement to the reply", () => {
    const { engine, stored } = onboarded("id");
    const r = engine.send_chat_message({
      message: "",
      attachments: [{ id: "a", name: "foto.png", kind: "image", mime_type: "image/png", size_bytes: 2048 }],
      languageOverride: null,
    });
    expect(stored().recent_messages.at(-2).content).toBe("[lampiran] gambar:foto.png (2.0 KB)");
    expect(r.reply.content.startsWith("Aku sudah menerima 1 lampiran dan siap menganalisa. ")).toBe(true);
    expect(r.reply.emotion).toBe("curious");
  });
});

describe("proactive poll", () => {
  const at = (iso: string, over: Record<string, unknown> = {}, extra: (s: Record<string, unknown>) => void = () => {}) => {
    const t = setup();
    t.engine.complete_onboarding(prefs());
    t.write((s) => {
      Object.assign(s.profile, { hunger: 80, energy: 80, last_nudge_at: "", ...over });
      extra(s);
    });
    vi.setSystemTime(Date.parse(iso));
    t.write((s) => {
      s.profile.last_seen_at = s.profile.last_hunger_at = s.profile.last_energy_at = s.profile.last_level_decay_at = s.profile.active_session_started_at = new Date(Date.parse(iso)).toISOString();
    });
    return t;
  };

  it("at 17:00 with few conversations and nothing else matching, there is no event", () => {
    const { engine } = at("2026-03-02T17:00:00.000Z", { conversation_count: 2, milestone_data: ["alive_1d", "celebrated_alive_1d"] });
    expect(engine.generate_proactive_event({ languageOverride: "en" }).event).toBeNull();
  });

  it("hunger comes first; a nudge less than 2 minutes ago gives nothing", () => {
    const { engine } = at("2026-03-02T09:00:00.000Z", { hunger: 10 });
    const r = engine.generate_proactive_event({ languageOverride: "en" });
    expect(r.event!.content).toBe("Uh oh Rani, I am quite hungry now. Can you feed me for a moment?");
    expect(r.profile.mood).toBe("worried");
    expect(engine.generate_proactive_event({ languageOverride: "en" }).event).toBeNull();
  });

  it("the hour rows give their line; a due milestone replaces them with the celebration", () => {
    const plain = at("2026-03-02T07:00:00.000Z");
    expect(plain.engine.generate_proactive_event({ languageOverride: "en" }).event!.content).toBe("Sudden happy burst, Rani! You make my day brighter.");
    const due = at("2026-03-02T07:00:00.000Z", { conversation_count: 1 });
    const r = due.engine.generate_proactive_event({ languageOverride: "en" });
    expect(r.event!.emotion).toBe("proud");
    expect(r.event!.content).toMatch(/our first day together/);
    expect(r.profile.milestone_data).toContain("celebrated_alive_1d");
  });

  it.each([
    [190, 3],
    [120, 2],
  ])("a wellness reminder after %s minutes of session says %s hours", (minutes, hours) => {
    const t = setup([0.1, 0.1]);
    t.engine.complete_onboarding(prefs());
    const now = Date.parse("2026-03-02T07:00:00.000Z");
    vi.setSystemTime(now);
    t.write((s) => {
      const iso = new Date(now).toISOString();
      Object.assign(s.profile, { hunger: 80, energy: 80, last_nudge_at: "", last_seen_at: iso, last_hunger_at: iso, last_energy_at: iso, last_level_decay_at: iso });
      s.profile.active_session_started_at = new Date(now - minutes * 60_000).toISOString();
    });
    const r = t.engine.generate_proactive_event({ languageOverride: "en" });
    expect(r.event!.content).toBe(`You have been active for around ${hours} hours now, Rani. Let us do a 20-second eye break by looking out the window, then continue.`);
  });

  it("after 90 minutes of session no reminder is possible", () => {
    const { engine, write } = at("2026-03-02T07:00:00.000Z");
    write((s) => (s.profile.active_session_started_at = new Date(Date.parse("2026-03-02T05:30:00.000Z")).toISOString()));
    expect(engine.generate_proactive_event({ languageOverride: "en" }).event!.content).toMatch(/^Sudden happy burst/);
  });
});

describe("backup", () => {
  it("round-trips, and 800 imported messages are kept as 500, then 24 after the next chat", () => {
    const { engine } = setup();
    engine.complete_onboarding(prefs());
    const text = engine.export_local_backup({});
    expect(text.startsWith(BACKUP_PREFIX)).toBe(true);
    const blob = decodeFallbackBackup(text);
    const messages = Array.from({ length: 800 }, (_, i) => ({ id: i + 1, role: i % 2 ? "assistant" : "user", content: `m${i}`, emotion: "idle", created_at: "" }));
    const big = encodeFallbackBackup({ ...blob, messages });
    const imported = engine.import_local_backup({ rawBackup: big });
    expect(imported.recent_messages).toHaveLength(500);
    expect(imported.recent_messages[0]!.content).toBe("m300");
    expect(imported.onboarding_needed).toBe(false);
    engine.send_chat_message({ message: "halo", attachments: [], languageOverride: null });
    expect(engine.bootstrap_voxa({}).recent_messages).toHaveLength(24);
  });

  it("refuses a backup of the back end's format and texts that are not backups", () => {
    const { engine } = setup();
    // A real export of the desktop back end.
    expect(backEnd.startsWith(BACKUP_PREFIX)).toBe(true);
    expect(() => engine.import_local_backup({ rawBackup: backEnd })).toThrow();
    expect(engine.bootstrap_voxa({}).onboarding_needed).toBe(true);
    expect(() => engine.import_local_backup({ rawBackup: "   " })).toThrow("Backup kosong");
    const wrongFormat = encodeFallbackBackup({ format: "other" });
    expect(() => engine.import_local_backup({ rawBackup: wrongFormat })).toThrow("Format backup tidak didukung");
    expect(() => engine.import_local_backup({ rawBackup: "TAVIZO_BACKUP::***" })).toThrow();
  });

  it("scrambling is its own inverse", () => {
    const bytes = new TextEncoder().encode("héllo wörld ✓");
    expect(scramble(scramble(bytes))).toEqual(bytes);
    expect(scramble(bytes)).not.toEqual(bytes);
  });
});

describe("preferences and onboarding", () => {
  it("onboarding writes the first message in the submitted language", () => {
    const { engine } = setup();
    const p = engine.complete_onboarding(prefs({ language: "en", userAbout: "I build robots", voiceProfile: "robot_m1" }));
    expect(p.recent_messages.at(-1)!.content).toBe(
      "Hi Rani, I am Tavizo. YOUR LIVING AI FRIEND ON DESKTOP. I was born today, and I have feelings too. You can talk with me anytime by voice or text for heart-to-heart chats, focused work, brainstorming, and daily support. I will keep learning and become more personal every day with voice Robot Male A (warm & friendly), personality balance, and communication style casual. I already know your context: I build robots.",
    );
    expect(p.recent_messages.at(-1)!.emotion).toBe("excited");
  });

  it.each([
    [{ voiceProfile: "calm" }, { voice_profile: "robot_f2" }],
    [{ personalityStyle: "supportive" }, { personality_style: "heart" }],
    [{ personalityStyle: "Work" }, { personality_style: "balance" }],
    [{ communicationStyle: "rude" }, { communication_style: "casual" }],
    [{ kestoName: " KESTO " }, { kesto_name: "Tavizo" }],
    [{ userName: "   " }, { user_name: null }],
    [{ language: "EN" }, { language: "id" }],
  ])("update_preferences normalises %j", (over, expected) => {
    const { engine } = setup();
    expect(engine.update_preferences(prefs(over))).toMatchObject(expected);
  });
});
