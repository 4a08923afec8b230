// The page on the real back end: the real binary under Xvfb, driven through
// WebKitWebDriver. The page boots on the stored state, and an idle page stays
// within the calls its timer table allows.
//
//   node --test e2e/page.test.mjs            (binary from $TAVIZO_BINARY or build/tavizo)
//   TAVIZO_IDLE_WINDOW_MS=60000 ...          (the measured idle window; 20 s by default)

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = path.resolve(process.env.TAVIZO_BINARY ?? path.join(here, "..", "build", "tavizo"));
const idleWindowMs = Number(process.env.TAVIZO_IDLE_WINDOW_MS ?? 20_000);
const scratch = mkdtempSync(path.join(tmpdir(), "tavizo-page-e2e-"));
const children = new Set();
let display = "";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function start(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "ignore", "ignore"], ...options });
  child.exited = new Promise((resolve) => child.on("exit", resolve));
  children.add(child);
  child.exited.then(() => children.delete(child));
  return child;
}

async function stopAndWait(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {}
  const done = await Promise.race([child.exited.then(() => true), sleep(5000).then(() => false)]);
  if (!done) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
    await child.exited;
  }
}

process.on("exit", () => {
  for (const child of children) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
  }
  rmSync(scratch, { recursive: true, force: true });
});

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function waitFor(what, probe, ms = 15000) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ""}`);
}

function newUser(name) {
  const root = path.join(scratch, name);
  const user = { data: path.join(root, "data"), config: path.join(root, "config"), home: path.join(root, "home") };
  for (const dir of Object.values(user)) mkdirSync(dir, { recursive: true });
  return user;
}

function appEnv(user) {
  const env = { ...process.env, DISPLAY: display, XDG_DATA_HOME: user.data, XDG_CONFIG_HOME: user.config, HOME: user.home, NO_AT_BRIDGE: "1" };
  for (const key of ["WAYLAND_DISPLAY", "OPENAI_API_KEY", "GOOGLE_TTS_API_KEY", "KESTO_OPENAI_API_KEY", "VOXA_OPENAI_API_KEY"]) delete env[key];
  return env;
}

class Session {
  static async open(user) {
    const port = await freePort();
    const driver = start("WebKitWebDriver", [`--port=${port}`], { env: appEnv(user) });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver", async () => (await fetch(`${base}/status`)).ok, 10000);
    const response = await fetch(`${base}/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } } }),
    });
    const body = await response.json();
    if (!response.ok) {
      await stopAndWait(driver);
      throw new Error(`new session failed: ${JSON.stringify(body.value)}`);
    }
    const session = new Session(driver, `${base}/session/${body.value.sessionId}`);
    await waitFor("the page's bridge", () => session.script("return !!window.__TAVIZO_SHELL__"));
    return session;
  }

  constructor(driver, url) {
    this.driver = driver;
    this.url = url;
  }

  async command(method, suffix, body) {
    const response = await fetch(this.url + suffix, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${suffix}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  script(source, args = []) {
    return this.command("POST", "/execute/sync", { script: source, args });
  }

  invoke(cmd, args = {}) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[2];
        window.__TAVIZO_SHELL__.invoke(arguments[0], arguments[1])
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      args: [cmd, args],
    });
  }

  text(testId) {
    return this.script(`const e = document.querySelector('[data-testid="${testId}"]'); return e ? e.textContent : null;`);
  }

  async close() {
    try {
      await fetch(this.url, { method: "DELETE" });
    } catch {}
    await stopAndWait(this.driver);
  }
}

const onboarding = {
  language: "en",
  userName: "Rani",
  userAbout: null,
  kestoName: "Pixel",
  muted: true,
  soundEffectsEnabled: false,
  voiceProfile: "robot_f2",
  personalityStyle: "balance",
  communicationStyle: "casual",
  micInputDeviceId: null,
  speakerOutputDeviceId: null,
  outputVolume: 1,
  speechRate: 1,
  autoStart: false,
};

before(async () => {
  assert.ok(existsSync(binary), `no binary at ${binary}`);
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], {
    detached: true,
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  xvfb.exited = new Promise((resolve) => xvfb.on("exit", resolve));
  children.add(xvfb);
  display = `:${await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(text.trim());
    });
    setTimeout(() => reject(new Error("Xvfb did not report its display")), 10000);
  })}`;
});

after(async () => {
  for (const child of Array.from(children)) await stopAndWait(child);
});

describe("the page on the real back end", () => {
  test("boots on the stored state and shows the stored name", async () => {
    const session = await Session.open(newUser("stored-name"));
    try {
      const done = await session.invoke("complete_onboarding", onboarding);
      assert.ok(done.ok, `complete_onboarding failed: ${done.error}`);
      await session.script("location.reload()");
      await waitFor("the bridge after reload", () => session.script("return !!window.__TAVIZO_SHELL__"));
      assert.equal(await waitFor("the stored name", async () => ((await session.text("companion-name")) === "Pixel" ? "Pixel" : null)), "Pixel");
      const placeholder = await waitFor("the quick chat", () =>
        session.script(`const e = document.querySelector('[data-testid="quick-chat"]'); return e && e.placeholder;`),
      );
      assert.equal(placeholder, "Quick chat to Pixel...");
      assert.equal(await session.script(`return !!document.querySelector('[data-testid="onboarding"]')`), false);
    } finally {
      await session.close();
    }
  });

  test(`an idle page stays within its timer table over ${idleWindowMs} ms`, async () => {
    const session = await Session.open(newUser("idle"));
    try {
      const done = await session.invoke("complete_onboarding", onboarding);
      assert.ok(done.ok, `complete_onboarding failed: ${done.error}`);
      await session.script("location.reload()");
      await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
      const counts = () => session.script("return window.__TAVIZO_PAGE_STATS__.shellCallsByCommand()");
      const first = await counts();
      await sleep(idleWindowMs);
      const last = await counts();
      const made = (cmd) => (last[cmd] ?? 0) - (first[cmd] ?? 0);
      // The click-through poll asks for the cursor, the window's place and the
      // scale every 70 ms and changes the pass-through only when it flips.
      const pollOps = ["cursor_position", "outer_position", "scale_factor"].map((op) => `plugin:window|${op}`);
      const pollTicks = Math.ceil(idleWindowMs / 70);
      for (const op of pollOps) assert.ok(made(op) <= pollTicks, `${made(op)} ${op} calls in ${idleWindowMs} ms, at most ${pollTicks}`);
      const calls = Object.keys(last).filter((cmd) => !pollOps.includes(cmd)).reduce((n, cmd) => n + made(cmd), 0);
      // Everything else, idle and online: the 8 s window save, the 45 s
      // proactive poll, and the pass-through itself when the cursor comes and goes.
      const allowed = Math.ceil(idleWindowMs / 8000) + Math.ceil(idleWindowMs / 45000) + 2;
      assert.ok(calls <= allowed, `${calls} other shell calls in ${idleWindowMs} ms, the timer table allows ${allowed}: ${JSON.stringify(last)}`);
      assert.ok(made("capture_window_state") >= Math.floor(idleWindowMs / 8000) - 1, `the window save loop runs (${JSON.stringify(last)})`);
    } finally {
      await session.close();
    }
  });

  test("a backup written by the browser-mode engine is refused by the back end", async () => {
    const session = await Session.open(newUser("foreign-backup"));
    try {
      const text = readFileSync(path.join(here, "..", "frontend", "src", "engine", "fixtures", "browser-mode-backup.txt"), "utf8");
      const result = await session.invoke("import_local_backup", { rawBackup: text });
      assert.equal(result.ok, false, "the import must fail");
      assert.match(String(result.error), /^backup /);
    } finally {
      await session.close();
    }
  });
});
