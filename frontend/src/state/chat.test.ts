import { afterEach, describe, expect, test, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { companionName } from "../lines/language";
import { performanceLine } from "../presentation/performance";
import type { AttachmentReaders, FileLike } from "./attachments";
import { browserAttachmentReaders } from "./attachmentsRead";
import { createChat, type ChatHooks } from "./chat";
import { chatMessage, desktopShell, profile } from "../../test/shellKit";
import type { ChatAttachmentInput } from "../records";

const reply = (content: string, emotion = "happy") => ({ reply: chatMessage({ role: "assistant", content, emotion }), profile: profile({ conversation_count: 1 }), remembered: false });
const attachment: ChatAttachmentInput = { id: "1-abc", name: "a.txt", kind: "file", mime_type: "text/plain", size_bytes: 3, text_excerpt: "abc" };

/** Chat on the page's state, with the areas it asks of recorded or replaceable. */
function setup(answers: Record<string, unknown>, opts: { online?: boolean; random?: number[] } = {}) {
  const made = desktopShell(answers, opts);
  const page = made.shell;
  page.store.set({ booting: false, profile: profile(), config: { ...page.store.get().config, language: "en", user_name: "Budi" } });
  const calls = { start: [] as string[], speak: [] as string[], events: [] as string[] };
  const random = sequenceRandom(opts.random ?? [0.99]);
  const hooks: ChatHooks = {
    stopPerformance: () => page.play.stage.stopPerformance(),
    startPerformance: (k) => void calls.start.push(k),
    performanceLine: (kind, seed) => performanceLine(page.store.get().config.language, "start", kind, companionName(page.store.get().config), seed, () => random.next()),
    speakLine: (l) => void calls.speak.push(l),
    challengePending: () => false,
    answerChallenge: () => undefined,
    featureFlags: () => null,
    refreshFeatureFlags: () => {},
    trackEvent: (n) => void calls.events.push(n),
    trackAiUsage: async () => null,
  };
  const log = { error: (...a: unknown[]) => void made.errors.push(a), warn: (...a: unknown[]) => void made.errors.push(a) };
  const { store, faces, bubble } = page;
  const chat = createChat({ store, bridge: made.bridge, clock: systemClock, random, faces, bubble, markInteraction: () => {}, playSound: () => {}, hooks, readers: browserAttachmentReaders as AttachmentReaders<FileLike>, mounted: () => true, log });
  return { ...made, shell: { ...page, chat, hooks }, calls };
}

const contents = (s: ReturnType<typeof setup>["shell"]) => s.store.get().messages.map((m) => [m.role, m.content]);

afterEach(() => vi.useRealTimers());

describe("submitChatMessage", () => {
  test("a reply: the user message with its summary line, the reply, the profile; attachments cleared", async () => {
    const { shell, host, calls } = setup({ send_chat_message: reply("Hi Budi!") });
    shell.store.set({ composerText: "  hello  ", attachments: [attachment] });
    await shell.chat.submitChatMessage("  hello  ", [attachment]);
    expect(host.calls.find((c) => c.cmd === "send_chat_message")?.args).toEqual({ message: "hello", attachments: [attachment], languageOverride: "en" });
    expect(contents(shell)).toEqual([["user", "hello\n[attachments] file:a.txt"], ["assistant", "Hi Budi!"]]);
    const s = shell.store.get();
    expect([s.chatPending, s.composerText, s.attachments.length, s.profile?.conversation_count, s.emotion]).toEqual([false, "", 0, 1, "happy"]);
    expect(calls.speak).toEqual(["Hi Budi!"]);
    expect(calls.events).toEqual(["chat_send", "chat_reply_ok"]);
  });

  test("a reply reports the cloud's token estimate of the text sent and of the reply", async () => {
    const { shell } = setup({ send_chat_message: reply("ok then yes") });
    const usage: unknown[] = [];
    shell.hooks.trackAiUsage = async (u) => void usage.push(u);
    await shell.chat.submitChatMessage("  a  b c d  ");
    // Four words outweigh seven characters: ceil(4 x 1.35) = 6; the reply's 11 characters and 3 words give 5.
    expect(usage).toEqual([{ openai_input_tokens: 6, openai_output_tokens: 5 }]);
  });

  test("a dance request shows the start line instead of the reply and performs without speaking", async () => {
    const { shell, calls } = setup({ send_chat_message: reply("Sure!") });
    await shell.chat.submitChatMessage("dance for me");
    const shown = shell.store.get().messages.at(-1)?.content;
    expect(shown).not.toBe("Sure!");
    expect(shown?.length).toBeGreaterThan(0);
    expect(shell.store.get().bubbleText).toBe(shown);
    expect([calls.start, calls.speak, shell.store.get().emotion]).toEqual([["dance"], [], "excited"]);
  });

  test.each([
    ["too many attachments, maximum is 4", "Too many attachments. Maximum is 4 attachments per message."],
    ["permission denied", "This action needs system permission and it is not granted yet. Open System Settings > Privacy & Security, then allow Tavizo for Microphone / Speech Recognition / Automation."],
    ["model exploded", "Sorry, my connection is unstable right now. Please retry in a moment."],
  ])("the failure %j becomes a companion line; the attachments stay", async (failure, line) => {
    const { shell, calls } = setup({ send_chat_message: () => Promise.reject(failure) });
    shell.store.set({ attachments: [attachment] });
    await shell.chat.submitChatMessage("hi", [attachment]);
    expect(contents(shell)).toEqual([["user", "hi\n[attachments] file:a.txt"], ["assistant", line]]);
    expect([shell.store.get().attachments.length, shell.store.get().emotion, shell.store.get().chatPending]).toEqual([1, "confused", false]);
    expect(calls.events).toEqual(["chat_send", "chat_reply_error"]);
  });

  test("a message over 20000 characters stays in the composer with the reason and is not sent", async () => {
    const { shell, host } = setup({ send_chat_message: reply("never") });
    const long = "a".repeat(20_001);
    shell.store.set({ composerText: long });
    await shell.chat.submitChatMessage(long);
    expect(host.calls.some((c) => c.cmd === "send_chat_message")).toBe(false);
    const s = shell.store.get();
    expect([s.composerText, s.composerNotice, s.messages.length, s.emotion]).toEqual([
      long,
      "The message is too long: at most 20000 characters.",
      0,
      "confused",
    ]);
    // Editing the text clears the reason; 20000 characters (counted as characters, not UTF-16 units) are sent.
    shell.chat.setComposerText("x");
    expect(shell.store.get().composerNotice).toBeNull();
    const emoji = "\u{1F600}".repeat(20_000);
    await shell.chat.submitChatMessage(emoji);
    expect(host.calls.filter((c) => c.cmd === "send_chat_message").length).toBe(1);
  });

  test("the back end's too-long refusal puts the text back into the composer and lists nothing", async () => {
    const { shell } = setup({ send_chat_message: () => Promise.reject("message is too long: at most 20000 characters") });
    await shell.chat.submitChatMessage("  counted differently  ");
    const s = shell.store.get();
    expect([s.composerText, s.composerNotice, s.messages.length, s.chatPending]).toEqual([
      "counted differently",
      "The message is too long: at most 20000 characters.",
      0,
      false,
    ]);
  });

  test("a send that takes 25 s times out with the connection line", async () => {
    vi.useFakeTimers();
    const { shell } = setup({ send_chat_message: () => new Promise(() => {}) });
    const done = shell.chat.submitChatMessage("hello?");
    expect(shell.store.get().chatPending).toBe(true);
    await shell.chat.submitChatMessage("ignored while pending");
    await vi.advanceTimersByTimeAsync(25_000);
    await done;
    expect(contents(shell)).toEqual([["user", "hello?"], ["assistant", "Sorry, my connection is unstable right now. Please retry in a moment."]]);
  });

  test("offline: only the refusal is listed and the composer keeps its text", async () => {
    const { shell, host } = setup({}, { online: false });
    shell.store.set({ online: false, composerText: "hi" });
    await shell.chat.submitChatMessage("hi", [], { showReplyBubble: false });
    expect(contents(shell)).toEqual([["assistant", "I am offline right now, so I cannot process AI chat yet. Please check your internet first."]]);
    expect(shell.store.get().composerText).toBe("hi");
    expect(shell.store.get().bubbleText).toBe("Tavizo needs internet. While offline, AI chat, voice, and file analysis are limited until connection returns.");
    expect(host.calls.some((c) => c.cmd === "send_chat_message")).toBe(false);
  });

  test("with the model switched off the refusal shows in the bubble too", async () => {
    const { shell, calls } = setup({});
    shell.hooks.featureFlags = () => ({ openai_enabled: false, status_message_en: " Paused for maintenance. " });
    await shell.chat.submitChatMessage("hi");
    expect(contents(shell)).toEqual([["assistant", "Paused for maintenance."]]);
    expect(shell.store.get().bubbleText).toBe("Paused for maintenance.");
    expect(calls.events).toEqual(["chat_blocked_by_feature_flag"]);
  });

  test("a busy companion answers itself, even offline; the third message turns grumpy with a -1 penalty", async () => {
    const { shell, host } = setup({ apply_companion_reaction_penalty: (a: Record<string, unknown>) => profile({ bond_level: 9, mood: String(a.moodOverride) }) }, { random: [0] });
    const until = new Date(Date.now() + 50_000).toISOString();
    shell.store.set({ online: false, profile: profile({ activity_state: "feeding", activity_until: until }), attachments: [attachment] });
    await shell.chat.submitChatMessage("hi");
    expect(contents(shell)[1]).toEqual(["assistant", "I am eating right now, Budi. Give me about 1 minute, then I can answer properly."]);
    expect(shell.store.get().attachments).toEqual([]);
    await shell.chat.submitChatMessage("hi again");
    await shell.chat.submitChatMessage("answer me");
    const penalty = host.calls.filter((c) => c.cmd === "apply_companion_reaction_penalty");
    expect(penalty.map((c) => c.args)).toEqual([{ bondDelta: -1, moodOverride: "angry" }]);
    expect(shell.store.get().messages.at(-1)?.content).toBe("I got grumpy from repeated interruptions while eating, Budi. I am refusing questions for about 1 minute.");
    expect([shell.store.get().emotion, shell.store.get().profile?.bond_level]).toEqual(["angry", 9]);
    expect(host.calls.some((c) => c.cmd === "send_chat_message")).toBe(false);
  });

  test("a pending challenge takes the message before anything else", async () => {
    const { shell } = setup({});
    const taken: string[] = [];
    shell.hooks.challengePending = () => true;
    shell.hooks.answerChallenge = (t) => void taken.push(t);
    shell.store.set({ online: false });
    await shell.chat.submitChatMessage(" 42 ");
    expect(taken).toEqual(["42"]);
    expect(shell.store.get().messages).toEqual([]);
  });
});
