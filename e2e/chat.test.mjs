// A chat message through the real bridge: the reply payload with its keys in order,
// the two stored messages in the start-up payload, and synchronous commands
// answering while a chat runs on the worker pool.

import { appTest, check, equal, newUser, withSession } from "./lib/harness.mjs";

appTest("send_chat_message answers the stored reply, and bootstrap_voxa answers beside it", () =>
  withSession(newUser("chat"), async (session) => {
    const result = await session.run(`
      const shell = window.__TAVIZO_SHELL__;
      const chat = shell.invoke("send_chat_message", { message: "  Call me Budi  ", attachments: null, languageOverride: "en" });
      const beside = await shell.invoke("bootstrap_voxa");
      const reply = await chat;
      const after = await shell.invoke("bootstrap_voxa");
      return {
        keys: Object.keys(reply),
        messageKeys: Object.keys(reply.reply),
        reply,
        besideOk: typeof beside.onboarding_needed === "boolean",
        recent: after.recent_messages.map((m) => [m.role, m.content, m.emotion]),
      };
    `);
    equal(result.keys, ["reply", "profile", "remembered"], "payload keys in order");
    equal(result.messageKeys, ["id", "role", "content", "emotion", "created_at"], "message keys in order");
    equal(result.reply.remembered, true, "the name is remembered");
    equal(result.reply.reply.emotion, "proud", "emotion");
    check(result.reply.reply.content.endsWith("Got it. I will store that as an important preference."), result.reply.reply.content);
    equal(result.reply.profile.conversation_count, 1, "interaction credited");
    check(result.besideOk, "bootstrap_voxa answered while the chat was in flight");
    equal(result.recent, [
      ["user", "Call me Budi", "thinking"],
      ["assistant", result.reply.reply.content, "proud"],
    ], "stored messages");

    const empty = await session.invoke("send_chat_message", { message: "   " });
    equal(empty, { ok: false, error: { message: "message cannot be empty", kind: "invalid" } }, "empty message refused");
    const bad = await session.invoke("send_chat_message", { message: 5 });
    check(!bad.ok && bad.error.kind === "invalid" && bad.error.message.startsWith("invalid args `message` for command `send_chat_message`: "), JSON.stringify(bad.error));
  }));
