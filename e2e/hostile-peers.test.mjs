// A broken or hostile peer cannot wedge the companion, through the real app:
// model replies far over any bound settle within the model deadline and leave
// a cut reply (or the local engine's), so export and start-up stay small;
// while four model calls drip, another chat, a speech call and a transcription
// each get through at once, and a drip ends at its deadline; ten dripping
// chats at once, more than the chat's workers, each settle within the
// deadline of their call and the ones that waited for a worker send no
// request; an over-long
// message is refused and nothing is stored, while the composer keeps it and
// says why; a window size far past any monitor is clamped and the page still
// answers and draws.

import { createServer } from "node:http";

import { captureWindow } from "./lib/screenshot.mjs";
import {
  appTest,
  appWindow,
  check,
  equal,
  geometry,
  newUser,
  onboardingAnswers,
  openPanel,
  sleep,
  waitFor,
  withSession,
} from "./lib/harness.mjs";

const kKey = "sk-e2e-hostile-0123";
const kModelDeadlineMs = 30_000;
const kAudio = Buffer.from([0xff, 0xfb, 0x90, 0x00, 0x49, 0x44, 0x33, 0x00]);

// The model's record holding a reply of `chars` characters.
const record = (chars) => JSON.stringify({ reply: `Hello friend, ${"y".repeat(chars)}`, emotion: "happy" });

// A loopback stand-in for the OpenAI interfaces whose answer follows the
// user's message: "SIZE:{bytes}" answers a record of that size (chunked, with
// no length declared, when the message also says "chunked"), "DRIP" sends
// headers and then one byte a second for as long as the client stays;
// anything else is answered at once.
// The user's newest words in a model request (the history before them may
// hold earlier instructions to the fake).
function latestUserInput(path, text) {
  try {
    const body = JSON.parse(text);
    if (path === "/v1/responses") return body.input.split("Latest user input:\n").at(-1);
    if (path === "/v1/chat/completions") return JSON.stringify(body.messages.at(-1).content);
  } catch {}
  return "";
}

async function startHostileOpenAi() {
  const fake = { requests: [], drips: 0, url: "" };
  const sockets = new Set();
  const server = createServer((req, res) => {
    // The app hangs up on what it will not take; that is no fault of the fake.
    res.on("error", () => {});
    req.socket.on("error", () => {});
    const parts = [];
    req.on("data", (chunk) => parts.push(chunk));
    req.on("end", () => {
      const body = Buffer.concat(parts);
      const text = req.url === "/v1/audio/transcriptions" ? "" : body.toString("utf8");
      fake.requests.push({ path: req.url, headers: req.headers, body: text, at: Date.now() });
      if (req.url === "/v1/audio/speech") {
        res.writeHead(200, { "content-type": "audio/mpeg", "content-length": kAudio.length });
        return res.end(kAudio);
      }
      if (req.url === "/v1/audio/transcriptions") {
        const out = JSON.stringify({ text: " heard you " });
        res.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(out) });
        return res.end(out);
      }
      const said = latestUserInput(req.url, text);
      const size = /SIZE:(\d+)/.exec(said);
      if (said.includes("DRIP")) {
        fake.drips++;
        res.writeHead(200, { "content-type": "application/json" });
        const timer = setInterval(() => res.write("{"), 1000);
        res.on("close", () => clearInterval(timer));
        return;
      }
      const reply = size ? record(Number(size[1])) : record(10).replace(/y+/, "nice to meet you!");
      const out =
        req.url === "/v1/responses"
          ? JSON.stringify({ output_text: reply })
          : JSON.stringify({ choices: [{ message: { role: "assistant", content: reply } }] });
      if (said.includes("chunked")) {
        res.writeHead(200, { "content-type": "application/json" });
        for (let at = 0; at < out.length; at += 1 << 20) res.write(out.slice(at, at + (1 << 20)));
        return res.end();
      }
      res.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(out) });
      res.end(out);
    });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  fake.close = () =>
    new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      server.close(() => resolve());
    });
  return fake;
}

function keyedUser(name, fake) {
  const user = newUser(name);
  user.env = { OPENAI_API_KEY: kKey, TAVIZO_OPENAI_BASE_URL: fake.url };
  return user;
}

// Starts `count` chats "DRIP {i}" in the page at once and leaves them
// running; `settled` gives each one's {ms, ok} once all have settled.
async function startDrips(session, count) {
  await session.script(
    `window.__drips = [];
    for (let i = 0; i < arguments[0]; i++) {
      const started = performance.now();
      const entry = { ms: null, ok: null };
      window.__drips.push(entry);
      window.__TAVIZO_SHELL__.invoke("send_chat_message", { message: "DRIP " + i, languageOverride: "en" })
        .then(() => { entry.ok = true; }, () => { entry.ok = false; })
        .finally(() => { entry.ms = performance.now() - started; });
    }`,
    [count],
  );
  return () =>
    waitFor(
      "the drips to settle",
      async () => {
        const now = await session.script("return window.__drips");
        return now.every((d) => d.ms !== null) ? now : null;
      },
      2 * kModelDeadlineMs + 15000,
      250,
    );
}

// Times a command through the page's bridge.
async function timed(session, cmd, args) {
  const started = Date.now();
  const answer = await session.invoke(cmd, args);
  return { ...answer, ms: Date.now() - started };
}

appTest(
  "model replies of 5, 25 and 50 MB settle within the deadline, cut or answered locally; export and start-up stay small",
  async () => {
    const fake = await startHostileOpenAi();
    try {
      await withSession(keyedUser("hostile-big", fake), async (session) => {
        const cases = [
          { bytes: 5 << 20, message: "SIZE:5242880 please", cut: true },
          { bytes: 25 << 20, message: "SIZE:26214400 please", cut: false },
          { bytes: 50 << 20, message: "SIZE:52428800 chunked please", cut: false },
        ];
        for (const c of cases) {
          const answered = await timed(session, "send_chat_message", { message: c.message, languageOverride: "en" });
          check(answered.ok, `${c.message}: ${answered.error}`);
          check(answered.ms < kModelDeadlineMs, `${c.message} settled in ${answered.ms} ms`);
          const reply = answered.value.reply.content;
          check([...reply].length <= 4000, `${c.message}: a reply of ${[...reply].length} characters`);
          if (c.cut) check(reply.startsWith("Hello friend, yyyy"), `${c.message}: the model's reply, cut: ${reply.slice(0, 40)}`);
          else check(!reply.includes("yyyy"), `${c.message}: the local engine's reply: ${reply.slice(0, 40)}`);
          console.log(`model reply of ${c.bytes} bytes: settled in ${answered.ms} ms, ${[...reply].length} characters stored`);
        }
        // Every request named us.
        for (const r of fake.requests) check(r.headers["user-agent"]?.startsWith("Tavizo/1.0 (+"), `User-Agent of ${r.path}`);

        const exported = await session.invoke("export_local_backup");
        check(exported.ok, `export_local_backup: ${exported.error}`);
        check(exported.value.length < 1 << 20, `the backup is ${exported.value.length} characters`);
        const boot = await session.invoke("bootstrap_voxa");
        check(boot.ok, `bootstrap_voxa: ${boot.error}`);
        const size = JSON.stringify(boot.value).length;
        check(size < 64 * 1024, `the start-up payload is ${size} characters`);
      });
    } finally {
      await fake.close();
    }
  },
);

appTest(
  "while four model calls drip, a chat, a speech call and a transcription get through; a drip ends at its deadline",
  async () => {
    const fake = await startHostileOpenAi();
    try {
      await withSession(keyedUser("hostile-drip", fake), async (session) => {
        // Four dripping chats, started in the page and left running.
        const settled = await startDrips(session, 4);
        await waitFor("four dripping calls", () => fake.drips === 4, 10000);

        const chat = await timed(session, "send_chat_message", { message: "hello there", languageOverride: "en" });
        check(chat.ok, `the healthy chat: ${chat.error}`);
        check(
          fake.requests.some((r) => r.path === "/v1/responses" && latestUserInput(r.path, r.body).includes("hello there")),
          "the healthy chat reached the model",
        );
        const speech = await timed(session, "synthesize_speech", { text: "Hello there.", language: "en", voiceProfile: "robot_f1" });
        check(speech.ok, `synthesize_speech: ${speech.error}`);
        equal(speech.value, { audio_base64: kAudio.toString("base64"), mime_type: "audio/mpeg" }, "the audio");
        const heard = await timed(session, "transcribe_audio", { audioBase64: kAudio.toString("base64"), mimeType: "audio/webm", language: "en" });
        check(heard.ok, `transcribe_audio: ${heard.error}`);
        equal(heard.value, { text: "heard you" }, "the transcription");
        for (const [name, call] of [["chat", chat], ["speech", speech], ["transcription", heard]]) {
          console.log(`${name} beside four drips: ${call.ms} ms`);
          check(call.ms < 5000, `${name} took ${call.ms} ms beside four drips`);
        }

        // The speech request as the interface names its fields.
        const spoken = fake.requests.find((r) => r.path === "/v1/audio/speech");
        equal(Object.keys(JSON.parse(spoken.body)), ["input", "instructions", "model", "response_format", "voice"], "speech body keys");
        equal(JSON.parse(spoken.body).response_format, "mp3", "the speech format");
        for (const path of ["/v1/audio/speech", "/v1/audio/transcriptions", "/v1/responses"]) {
          const seen = fake.requests.find((r) => r.path === path);
          check(seen.headers["user-agent"]?.startsWith("Tavizo/1.0 (+"), `User-Agent of ${path}: ${seen.headers["user-agent"]}`);
        }

        // The drips end at the model deadline (both requests of a call share
        // it) and the local engine answers them.
        const drips = await settled();
        for (const d of drips) {
          check(d.ok, "a drip is answered by the local engine");
          check(d.ms >= kModelDeadlineMs - 1000 && d.ms < kModelDeadlineMs + 3000, `a drip settled after ${Math.round(d.ms)} ms`);
        }
        console.log(`drips settled after ${drips.map((d) => Math.round(d.ms)).join(", ")} ms`);
        // A drip fails only as the shared deadline ends, which leaves its
        // fallback no time: none is started, the local engine answers.
        const fallbacks = fake.requests.filter((r) => r.path === "/v1/chat/completions" && latestUserInput(r.path, r.body).includes("DRIP"));
        equal(fallbacks.length, 0, "no fallback request with the deadline all but spent");
      });
    } finally {
      await fake.close();
    }
  },
  { timeout: 150_000 },
);

// More dripping chats than the chat command has workers (8): a chat that
// waits in the queue still has its deadline counted from its call, and one
// that waited it out is answered by the local engine without a request.
// Every chat settles at the deadline of its own call; none before the
// page's 25 s, since every one of them drips.
appTest(
  "ten dripping chats at once each settle within the deadline of their call",
  async () => {
    const fake = await startHostileOpenAi();
    try {
      await withSession(keyedUser("hostile-ten-drips", fake), async (session) => {
        const drips = await (await startDrips(session, 10))();
        const ms = drips.map((d) => Math.round(d.ms));
        console.log(`ten drips settled after ${ms.join(", ")} ms; before the page's 25 s: ${ms.filter((m) => m < 25000).length}`);
        for (const d of drips) {
          check(d.ok, "a drip is answered by the local engine");
          check(d.ms < kModelDeadlineMs + 3000, `a drip settled after ${Math.round(d.ms)} ms`);
        }
        const sent = fake.requests.filter((r) => latestUserInput(r.path, r.body).includes("DRIP"));
        equal(sent.filter((r) => r.path === "/v1/chat/completions").length, 0, "no fallback request");
        check(sent.length <= drips.length, `at most one request a chat, got ${sent.length}`);
      });
    } finally {
      await fake.close();
    }
  },
  { timeout: 150_000 },
);

appTest("a message over 20000 characters is refused and nothing is stored; the composer keeps it and says why", () =>
  withSession(newUser("hostile-long"), async (session) => {
    const done = await session.invoke("complete_onboarding", onboardingAnswers());
    check(done.ok, `complete_onboarding failed: ${done.error}`);
    const stored = async () => (await session.invoke("bootstrap_voxa")).value.recent_messages.length;
    const before = await stored();

    const refused = await session.invoke("send_chat_message", { message: "z".repeat(25_000), languageOverride: "en" });
    equal(refused, { ok: false, error: { message: "message is too long: at most 20000 characters", kind: "too_long" } }, "the refusal");
    equal(await stored(), before, "nothing stored");
    const answered = await session.invoke("send_chat_message", { message: `${"z".repeat(19_990)} thanks!`, languageOverride: "en" });
    check(answered.ok, `a message of 19998 characters: ${answered.error}`);
    equal(await stored(), before + 2, "the message and its reply stored");

    // The page's composer.
    await session.script("location.reload()");
    await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
    await openPanel(session);
    await session.script(`const input = document.querySelector('[data-testid="composer-input"]');
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      set.call(input, "q".repeat(25000));
      input.dispatchEvent(new Event("input", { bubbles: true }));`);
    await session.click("send");
    const notice = await waitFor("the composer's notice", () => session.text("composer-notice"));
    equal(notice, "The message is too long: at most 20000 characters.", "the notice");
    equal(await session.script(`return document.querySelector('[data-testid="composer-input"]').value.length`), 25000, "the text kept");
    await sleep(500);
    equal(await stored(), before + 2, "nothing sent");
  }),
);

appTest("a window size of 100000 x 100000 is clamped to the monitor; the page still answers and draws", () =>
  withSession(newUser("hostile-size"), async (session) => {
    const id = appWindow();
    const sized = await session.invoke("plugin:window|set_size", { width: 100000, height: 100000 });
    check(sized.ok, `set_size: ${sized.error}`);
    // Whatever the page does with its window next, it never grows past the screen.
    const largest = { width: 0, height: 0 };
    for (const until = Date.now() + 2000; Date.now() < until; await sleep(100)) {
      const g = geometry(id);
      largest.width = Math.max(largest.width, g.width);
      largest.height = Math.max(largest.height, g.height);
    }
    check(largest.width > 694, `the window took the new size: ${JSON.stringify(largest)}`);
    check(largest.width <= 1280 && largest.height <= 1024, `the window reached ${largest.width} x ${largest.height} on a 1280 x 1024 screen`);

    const boot = await session.invoke("bootstrap_voxa");
    check(boot.ok, `bootstrap_voxa after the resize: ${boot.error}`);
    // A red square the page draws now shows in the window's pixels.
    await session.script(`const probe = document.createElement("div");
      probe.style.cssText = "position:fixed;left:0;top:0;width:60px;height:60px;background:#ff0000;z-index:2147483647";
      document.body.appendChild(probe);`);
    const red = await waitFor("the drawn probe", () => {
      const image = captureWindow(id);
      let n = 0;
      for (let y = 10; y < 50; y++)
        for (let x = 10; x < 50; x++) {
          const at = (y * image.width + x) * 4;
          if (image.rgba[at] > 200 && image.rgba[at + 1] < 60 && image.rgba[at + 2] < 60) n++;
        }
      return n > 1200 ? n : null;
    });
    check(red > 1200, "the page draws after the resize");
  }),
);
