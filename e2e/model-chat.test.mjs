// Chat through the hosted model: the real app, started with a key and the
// OpenAI host pointed at a loopback fake, answers from the page with the fake's
// reply (cleaned and stored with its emotion); when the fake fails, the local
// engine still answers and the page sees no error.

import { startFakeOpenAi } from "../tests/fakes/fake_openai.mjs";
import { appTest, check, equal, newUser, withSession } from "./lib/harness.mjs";

const kKey = "sk-e2e-fake-key-0123";

appTest("a chat is answered by the model at TAVIZO_OPENAI_BASE_URL, and by the local engine when it fails", async () => {
  const fake = await startFakeOpenAi();
  try {
    fake.reply = JSON.stringify({ reply: "*Tavizo waves* Hello from the fake model !", emotion: "proud", remember: false, memory: "" });
    const user = newUser("model-chat");
    user.env = { OPENAI_API_KEY: kKey, TAVIZO_OPENAI_BASE_URL: fake.url };
    await withSession(
      user,
      async (session) => {
        const answered = await session.invoke("send_chat_message", { message: "hello there", languageOverride: "en" });
        check(answered.ok, `send_chat_message failed: ${answered.error}`);
        equal(answered.value.reply.role, "assistant", "reply role");
        equal(answered.value.reply.content, "Hello from the fake model!", "the model's reply, cleaned");
        equal(answered.value.reply.emotion, "proud", "the model's emotion");

        equal(fake.requests.length, 1, "one request: Responses answered");
        const [first] = fake.requests;
        equal([first.method, first.path], ["POST", "/v1/responses"], "Responses request");
        equal(first.headers.authorization, `Bearer ${kKey}`, "key as a bearer token");
        const body = JSON.parse(first.body);
        equal(Object.keys(body), ["input", "instructions", "model", "temperature", "tools"], "body keys in order");
        equal(body.model, "gpt-4.1-mini", "default model");
        check(body.input.endsWith("Latest user input:\nhello there"), `input: ${body.input}`);

        const boot = await session.invoke("bootstrap_voxa");
        check(boot.ok, `bootstrap_voxa failed: ${boot.error}`);
        const last = boot.value.recent_messages.at(-1);
        equal([last.role, last.content, last.emotion], ["assistant", "Hello from the fake model!", "proud"], "stored reply");

        fake.mode = "fail";
        const local = await session.invoke("send_chat_message", { message: "what are you doing?", languageOverride: "en" });
        check(local.ok, `send_chat_message failed with the model down: ${local.error}`);
        check(local.value.reply.content.length > 0, "the local engine answered");
        check(!local.value.reply.content.includes("fake"), `a local reply: ${local.value.reply.content}`);
        equal(fake.requests.slice(1).map((r) => r.path), ["/v1/responses", "/v1/chat/completions"], "one fallback request");
      },
    );
  } finally {
    await fake.close();
  }
});
