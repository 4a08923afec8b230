// Voice and lookups through the real app against loopback fakes of the outside
// services: the speech command answers the fake's audio bytes, and a chat
// image search answers with the fake's images.

import { createServer } from "node:http";

import { appTest, check, equal, newUser, withSession } from "./lib/harness.mjs";

// One loopback HTTP server answering with `handle(request, body)` → {status, type, body}.
async function fakeService(handle) {
  const seen = [];
  const server = createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const body = Buffer.concat(chunks);
      seen.push({ method: req.method, url: req.url, headers: req.headers, body });
      const answer = handle(req, body);
      res.writeHead(answer.status, { "content-type": answer.type });
      res.end(answer.body);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { seen, base: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

const kAudio = Buffer.from([0x49, 0x44, 0x33, 0x04, 0x00, 0xff, 0xfb, 0x90, 0x64, 0x00]);

appTest("synthesize_speech answers the speech service's audio as Base64 MP3", async () => {
  const openai = await fakeService((req) =>
    req.url === "/v1/audio/speech" ? { status: 200, type: "audio/mpeg", body: kAudio } : { status: 404, type: "text/plain", body: "no" },
  );
  try {
    const user = newUser("speech");
    user.env = { OPENAI_API_KEY: "sk-e2e-speech", TAVIZO_OPENAI_BASE_URL: openai.base };
    await withSession(user, async (session) => {
      const reply = await session.invoke("synthesize_speech", { text: "Tavizo: Halo teman!", language: "id", voiceProfile: "robot_f1" });
      equal(reply, { ok: true, value: { audio_base64: kAudio.toString("base64"), mime_type: "audio/mpeg" } }, "speech reply");
      const blank = await session.invoke("synthesize_speech", { text: "  ", language: "id", voiceProfile: "robot_f1" });
      equal(blank, { ok: false, error: "text cannot be empty" }, "blank text");
    });
    equal(openai.seen.length, 1, "one speech request");
    const request = openai.seen[0];
    equal(request.headers.authorization, "Bearer sk-e2e-speech", "bearer key");
    const body = JSON.parse(request.body.toString("utf8"));
    equal(body.input, "Halo teman", "the sanitised text is spoken");
    equal(body.voice, "shimmer", "the profile's voice");
    equal(body.response_format, "mp3", "MP3 asked for under the interface's own field");
    equal("format" in body, false, "no other format key");
  } finally {
    await openai.close();
  }
});

appTest("a chat image search answers with the search service's images", async () => {
  const pages = {
    query: {
      pages: {
        "12": { title: "File:Kucing_oren.jpg", imageinfo: [{ mime: "image/jpeg", url: "https://img.example/oren.jpg" }] },
        "7": { title: "File:Kucing_hitam.png", imageinfo: [{ mime: "image/png", url: "https://img.example/hitam.png" }] },
      },
    },
  };
  const commons = await fakeService((req) =>
    req.url.startsWith("/w/api.php?") ? { status: 200, type: "application/json", body: JSON.stringify(pages) } : { status: 404, type: "text/plain", body: "no" },
  );
  try {
    const user = newUser("image-search");
    user.env = { TAVIZO_COMMONS_BASE_URL: commons.base };
    await withSession(user, async (session) => {
      const reply = await session.invoke("send_chat_message", { message: "cari gambar kucing", languageOverride: "id" });
      check(reply.ok, `chat: ${reply.error}`);
      equal(
        reply.value.reply.content,
        'Siap, ini hasil gambar real-time untuk "kucing":\n1. Kucing oren.jpg: https://img.example/oren.jpg\n' +
          "2. Kucing hitam.png: https://img.example/hitam.png\n\n" +
          "Buka link mana saja, nanti aku bisa refine stylenya (imut, realistis, neon, minimal).",
        "image results",
      );
      equal(reply.value.reply.emotion, "excited", "emotion");
    });
    equal(commons.seen.length, 1, "one search request");
    check(commons.seen[0].url.includes("gsrsearch=kucing"), `query: ${commons.seen[0].url}`);
    check(commons.seen[0].headers["user-agent"].startsWith("Tavizo/1.0 (+"), "User-Agent");
  } finally {
    await commons.close();
  }
});
