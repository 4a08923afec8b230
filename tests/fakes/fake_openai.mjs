// A loopback stand-in for the OpenAI interfaces the companion calls
// (/v1/responses, /v1/chat/completions, /v1/audio/transcriptions). It keeps
// every request it saw (the body as text, and its bytes in `raw`) and answers
// by mode:
//   "ok"        Responses answers with `reply` as its output text
//   "fallback"  Responses answers 429, Chat Completions answers with `reply`
//   "fail"      all answer 500
// A transcription is answered with `transcript` as its text.
// Usage: const fake = await startFakeOpenAi(); fake.mode = "ok"; fake.reply = "..."; ... await fake.close();

import { createServer } from "node:http";

export async function startFakeOpenAi() {
  const fake = {
    mode: "ok",
    reply: JSON.stringify({ reply: "Hello from the fake model!", emotion: "happy", remember: false, memory: "" }),
    transcript: "",
    requests: [],
    url: "",
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
  const server = createServer((req, res) => {
    const parts = [];
    req.on("data", (chunk) => parts.push(chunk));
    req.on("end", () => {
      const raw = Buffer.concat(parts);
      const body = raw.toString("utf8");
      fake.requests.push({ method: req.method, path: req.url, headers: req.headers, body, raw });
      const send = (status, value) => {
        const text = typeof value === "string" ? value : JSON.stringify(value);
        res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(text) });
        res.end(text);
      };
      if (req.method !== "POST") return send(405, { error: "method" });
      if (fake.mode === "fail") return send(500, { error: { message: "fake failure" } });
      if (req.url === "/v1/responses") {
        if (fake.mode === "fallback") return send(429, { error: { message: "slow down" } });
        return send(200, { output_text: fake.reply });
      }
      if (req.url === "/v1/audio/transcriptions") return send(200, { text: fake.transcript });
      if (req.url === "/v1/chat/completions") {
        return send(200, { choices: [{ message: { role: "assistant", content: fake.reply } }] });
      }
      return send(404, { error: "not found" });
    });
  });
  // Connections stay short: the companion makes a new client per call.
  server.keepAliveTimeout = 1000;
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  return fake;
}
