#!/usr/bin/env node
// End-to-end tests of the real `tavizo` binary under Xvfb, driven through
// WebKitWebDriver (W3C WebDriver over loopback HTTP). Every process started
// here is stopped at the end, also on failure.
//
//   node e2e/run.mjs path/to/tavizo

import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = path.resolve(process.argv[2] ?? path.join(here, "..", "build", "tavizo"));
const children = new Set();
const scratch = mkdtempSync(path.join(tmpdir(), "tavizo-e2e-"));
let display = "";

// ---------------------------------------------------------------- processes

function start(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "pipe", "pipe"], ...options });
  child.output = "";
  child.stdout?.on("data", (d) => (child.output += d));
  child.stderr?.on("data", (d) => (child.output += d));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  children.add(child);
  child.exited.then(() => children.delete(child));
  return child;
}

function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  // Each child leads its own process group: the driver's browser and its web
  // processes go with it.
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {}
}

async function stopAndWait(child, ms = 5000) {
  if (!child) return;
  stop(child);
  const done = await Promise.race([child.exited, sleep(ms).then(() => null)]);
  if (!done) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
    await child.exited;
  }
}

function stopAll() {
  for (const child of children) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
  }
}

process.on("exit", () => {
  stopAll();
  rmSync(scratch, { recursive: true, force: true });
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(signal, () => {
    stopAll();
    process.exit(130);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

async function waitFor(what, probe, ms = 15000, every = 100) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ""}`);
}

// A fresh user: data, configuration and home of its own.
function newUser(name) {
  const root = path.join(scratch, name);
  const user = { data: path.join(root, "data"), config: path.join(root, "config"), home: path.join(root, "home") };
  for (const dir of Object.values(user)) mkdirSync(dir, { recursive: true });
  return user;
}

function appEnv(user, extra = {}) {
  const env = { ...process.env, DISPLAY: display, XDG_DATA_HOME: user.data, XDG_CONFIG_HOME: user.config, HOME: user.home };
  for (const key of ["WAYLAND_DISPLAY", "OPENAI_API_KEY", "GOOGLE_TTS_API_KEY", "KESTO_OPENAI_API_KEY", "VOXA_OPENAI_API_KEY"])
    delete env[key];
  env.NO_AT_BRIDGE = "1";
  return { ...env, ...extra };
}

function xdotool(...args) {
  const result = spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8", timeout: 10000 });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(" ")} failed: ${result.stderr}`);
  return result.stdout.trim();
}

// The mapped top-level window titled "Tavizo".
function appWindow() {
  const ids = xdotool("search", "--onlyvisible", "--name", "^Tavizo$").split(/\s+/).filter(Boolean);
  if (ids.length !== 1) throw new Error(`expected one Tavizo window, found ${ids.length}`);
  return ids[0];
}

function geometry(id) {
  const text = xdotool("getwindowgeometry", id);
  const pos = /Position: (-?\d+),(-?\d+)/.exec(text);
  const size = /Geometry: (\d+)x(\d+)/.exec(text);
  return { x: Number(pos[1]), y: Number(pos[2]), width: Number(size[1]), height: Number(size[2]) };
}

// ---------------------------------------------------------------- WebDriver

class Session {
  static async open(user) {
    const port = await freePort();
    const driver = start("WebKitWebDriver", [`--port=${port}`], { env: appEnv(user) });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver", async () => (await fetch(`${base}/status`)).ok, 10000);
    const response = await fetch(`${base}/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
      }),
    });
    const body = await response.json();
    if (!response.ok) {
      await stopAndWait(driver);
      throw new Error(`new session failed: ${JSON.stringify(body.value)}`);
    }
    const session = new Session(driver, base, body.value.sessionId);
    await waitFor("the page's bridge", () => session.script("return !!window.__TAVIZO_SHELL__"));
    return session;
  }

  constructor(driver, base, id) {
    this.driver = driver;
    this.url = `${base}/session/${id}`;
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

  // Runs `source` as the body of an async function; its result comes back.
  run(source, args = []) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];
        (async (...args) => { ${source} })(...Array.from(arguments).slice(0, -1))
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message || error) }));`,
      args,
    }).then((r) => {
      if (!r.ok) throw new Error(r.error);
      return r.value;
    });
  }

  // Calls a command through the page's bridge: {ok, value} or {ok: false, error}.
  invoke(cmd, args = {}) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[2];
        window.__TAVIZO_SHELL__.invoke(arguments[0], arguments[1])
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      args: [cmd, args],
    });
  }

  async close() {
    try {
      await fetch(this.url, { method: "DELETE" });
    } catch {}
    await stopAndWait(this.driver);
  }
}

// ---------------------------------------------------------------- checks

// JSON with sorted keys: WebDriver does not keep the page's key order.
function canonical(value) {
  return JSON.stringify(value, (_, v) =>
    v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1))) : v,
  );
}

function equal(actual, expected, what) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test("the window maps with the configured size and the page shows the name from bootstrap_voxa", async () => {
  const session = await Session.open(newUser("first-start"));
  try {
    const name = await waitFor("the companion's name", () =>
      session.script(`const e = document.querySelector('[data-testid="companion-name"]'); return e && e.textContent;`),
    );
    equal(name, "Tavizo", "name shown");
    const box = geometry(appWindow());
    equal([box.width, box.height], [240, 240], "window size");
    equal([box.x, box.y], [80, 80], "stored default position");
    const payload = await session.invoke("bootstrap_voxa");
    check(payload.ok, `bootstrap_voxa failed: ${payload.error}`);
    equal(payload.value.config.kesto_name, "Tavizo", "kesto_name");
    equal(payload.value.onboarding_needed, true, "onboarding_needed");
    equal(await session.script("return location.href"), "tavizo://localhost/index.html", "start page");
  } finally {
    await session.close();
  }
});

test("commands answer through the bridge with the exact error texts", async () => {
  const user = newUser("errors");
  const session = await Session.open(user);
  try {
    const cases = [
      ["no_such_command", {}, "Command no_such_command not found"],
      ["Bootstrap_voxa", {}, "Command Bootstrap_voxa not found"],
      ["bootstrap_voxa ", {}, "Command bootstrap_voxa  not found"],
      [
        "capture_window_state",
        { scale: 1, opacity: 1 },
        "invalid args `alwaysOnTop` for command `capture_window_state`: command capture_window_state missing required key alwaysOnTop",
      ],
      ["plugin:window|set_resizable", { value: true }, "Command plugin:window|set_resizable not allowed by ACL"],
      ["plugin:window|set_always_on_top", { value: true }, "Command plugin:window|set_always_on_top not allowed by ACL"],
      ["plugin:global-shortcut|register", { shortcut: "ctrl+k" }, "Command plugin:global-shortcut|register not allowed by ACL"],
      ["plugin:log|log", { message: "x" }, "Command plugin:log|log not allowed by ACL"],
      ["plugin:fs|read_file", { path: "/etc/hostname" }, "forbidden path: /etc/hostname"],
      ["plugin:fs|write_text_file", { path: path.join(scratch, "x.txt"), contents: "x" }, `forbidden path: ${path.join(scratch, "x.txt")}`],
      ["plugin:updater|check", {}, "the updater is not available in this build"],
    ];
    for (const [cmd, args, text] of cases) {
      const reply = await session.invoke(cmd, args);
      equal(reply, { ok: false, error: text }, cmd);
    }
    const typed = await session.invoke("capture_window_state", { alwaysOnTop: "yes", scale: 1, opacity: 1 });
    check(!typed.ok && typed.error.startsWith("invalid args `alwaysOnTop` for command `capture_window_state`: "), `wrong type: ${typed.error}`);
    equal(await session.invoke("plugin:app|version"), { ok: true, value: "0.1.10" }, "application version");
    equal(await session.invoke("plugin:window|scale_factor"), { ok: true, value: 1 }, "scale factor");
    equal(await session.invoke("plugin:window|outer_size"), { ok: true, value: { width: 240, height: 240 } }, "outer size");
    const drag = await session.invoke("plugin:window|start_dragging");
    check(drag.ok, `start_dragging: ${drag.error}`);
    equal(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: false }, "autostart off");
    equal(await session.invoke("plugin:autostart|enable"), { ok: true, value: null }, "autostart enable");
    equal(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: true }, "autostart on");
    check(existsSync(path.join(user.config, "autostart", "tavizo.desktop")), "autostart entry in XDG_CONFIG_HOME");
    equal(await session.invoke("plugin:autostart|disable"), { ok: true, value: null }, "autostart disable");
    check(!existsSync(path.join(user.config, "autostart", "tavizo.desktop")), "autostart entry removed");
    const heard = await session.run(`let got = null;
      await window.__TAVIZO_SHELL__.listen("tavizo://ping", (e) => (got = e.payload));
      await window.__TAVIZO_SHELL__.invoke("plugin:event|emit", { event: "tavizo://ping", payload: { n: 1 } });
      for (let i = 0; i < 50 && got === null; i++) await new Promise((r) => setTimeout(r, 20));
      return got;`);
    equal(heard, { n: 1 }, "event emitted by the page reaches its listener");
  } finally {
    await session.close();
  }
});

test("assets: entry page fallback, content types, headers and the not-found answer", async () => {
  const session = await Session.open(newUser("assets"));
  try {
    const probe = (url) =>
      session.run(
        `const r = await fetch(args[0]); const body = await r.text();
         return { status: r.status, type: r.headers.get("content-type"), origin: r.headers.get("access-control-allow-origin"),
                  csp: !!r.headers.get("content-security-policy"), length: body.length, head: body.slice(0, 200) };`,
        [url],
      );
    const entry = await probe("/");
    equal([entry.status, entry.type, entry.origin, entry.csp], [200, "text/html", "tavizo://localhost", true], "/");
    check(entry.head.includes("<!doctype html>"), "entry page body");
    const route = await probe("/settings");
    equal([route.status, route.type, route.length], [200, "text/html", entry.length], "/settings");
    const files = await session.script(`return {
      js: document.querySelector('script[type="module"]').getAttribute("src"),
      css: document.querySelector('link[rel="stylesheet"]').getAttribute("href") }`);
    for (const [url, type] of [
      [files.js, "text/javascript"],
      [files.css, "text/css"],
      ["/tavizo-logo.png", "image/png"],
      ["/tavizo%2Dlogo.png", "image/png"],
      ["/favicon.svg", "image/svg+xml"],
      ["/icons.svg", "image/svg+xml"],
    ]) {
      const got = await probe(url);
      equal([got.status, got.type], [200, type], url);
    }
    // The webview never leaves our origin.
    await session.script(`location.href = "file:///etc/hostname"; return true;`);
    await sleep(500);
    equal(await session.script("return location.href"), "tavizo://localhost/index.html", "navigation away is cancelled");
    const missing = await probe("/assets/missing.js");
    equal([missing.status, missing.type, missing.head], [500, "text/plain", "asset not found: assets/missing.js"], "missing asset");
  } finally {
    await session.close();
  }
});

test("capture_window_state stores the moved placement and a restart restores it", async () => {
  const user = newUser("placement");
  let session = await Session.open(user);
  try {
    const id = appWindow();
    xdotool("windowmove", id, "300", "200");
    await waitFor("the move", () => {
      const box = geometry(id);
      return box.x === 300 && box.y === 200;
    });
    equal(await session.invoke("capture_window_state", { alwaysOnTop: true, scale: 1.3, opacity: 0.8 }), { ok: true, value: null }, "capture");
  } finally {
    await session.close();
  }
  session = await Session.open(user);
  try {
    const box = await waitFor("the restored window", () => geometry(appWindow()));
    equal([box.x, box.y, box.width, box.height], [300, 200, 240, 240], "restored placement");
    const payload = await session.invoke("bootstrap_voxa");
    const s = payload.value.settings;
    equal([s.position_x, s.position_y, s.width, s.height, s.always_on_top, s.scale, s.opacity], [300, 200, 240, 240, true, 1.3, 0.8], "stored settings");
  } finally {
    await session.close();
  }
});

test("Alt+Space yields one pressed and one released event; Alt+Shift+Space none", async () => {
  const session = await Session.open(newUser("shortcut"));
  try {
    await session.run(`window.__seen = [];
      for (const name of ["kesto://voice-shortcut-pressed", "kesto://voice-shortcut-released"])
        await window.__TAVIZO_SHELL__.listen(name, (e) => window.__seen.push(e.event.split("-").pop()));
      return true;`);
    xdotool("keydown", "alt+space");
    await sleep(700); // a hold long enough for the key to auto-repeat
    xdotool("keyup", "space");
    xdotool("keyup", "alt");
    const seen = await waitFor("the released event", async () => {
      const list = await session.script("return window.__seen");
      return list.length >= 2 ? list : null;
    }, 5000);
    await sleep(300);
    equal(await session.script("return window.__seen"), ["pressed", "released"], "events of one hold");
    check(seen.length === 2, "no repeated pressed event");

    await session.script("window.__seen = []");
    xdotool("keydown", "alt+shift+space");
    await sleep(300);
    xdotool("keyup", "space");
    xdotool("keyup", "shift");
    xdotool("keyup", "alt");
    await sleep(500);
    equal(await session.script("return window.__seen"), [], "Alt+Shift+Space");
  } finally {
    await session.close();
  }
});

test("a data directory that cannot be created ends start-up with 101 and the setup message", async () => {
  const user = newUser("no-data-dir");
  const blocker = path.join(user.data, "not-a-directory");
  writeFileSync(blocker, "x");
  const app = start(binary, [], { env: appEnv(user, { XDG_DATA_HOME: path.join(blocker, "data") }) });
  const result = await Promise.race([app.exited, sleep(20000).then(() => ({ code: "timeout" }))]);
  await stopAndWait(app);
  equal(result.code, 101, `exit code (output: ${app.output.trim()})`);
  check(
    app.output.includes("Failed to setup app: error encountered during setup hook: "),
    `setup message missing from: ${app.output.trim()}`,
  );
});

test("closing the window ends the process with exit code 0", async () => {
  const user = newUser("close");
  const closer = path.join(scratch, "x11_close");
  if (!existsSync(closer)) {
    const cc = spawnSync("cc", ["-O2", "-o", closer, path.join(here, "x11_close.c"), "-lX11"], { encoding: "utf8" });
    if (cc.status !== 0) throw new Error(`cannot build x11_close: ${cc.stderr}`);
  }
  const app = start(binary, [], { env: appEnv(user) });
  try {
    const id = await waitFor("the window", () => appWindow(), 20000);
    await sleep(500);
    const sent = spawnSync(closer, [id], { env: { ...process.env, DISPLAY: display }, encoding: "utf8" });
    check(sent.status === 0, `x11_close: ${sent.stderr}`);
    const result = await Promise.race([app.exited, sleep(10000).then(() => ({ code: "timeout" }))]);
    equal(result.code, 0, `exit code (output: ${app.output.trim()})`);
  } finally {
    await stopAndWait(app);
  }
});

// ---------------------------------------------------------------- main

async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], {
    detached: true,
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  xvfb.exited = new Promise((resolve) => xvfb.on("exit", (code, signal) => resolve({ code, signal })));
  children.add(xvfb);
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.on("exit", () => reject(new Error("Xvfb did not start")));
    setTimeout(() => reject(new Error("Xvfb did not report its display")), 10000);
  });
  display = `:${number}`;
  return xvfb;
}

async function main() {
  if (!existsSync(binary)) {
    console.error(`e2e: no binary at ${binary}`);
    console.log("0 passed, 1 failed");
    process.exit(1);
  }
  const only = process.env.E2E_ONLY;
  const xvfb = await startDisplay();
  let passed = 0;
  let failed = 0;
  for (const { name, body } of tests) {
    if (only && !name.includes(only)) continue;
    const began = Date.now();
    try {
      await body();
      passed++;
      console.log(`ok   ${name} (${Date.now() - began} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name} (${Date.now() - began} ms)\n     ${String(error?.stack || error).split("\n").join("\n     ")}`);
    }
  }
  await stopAndWait(xvfb);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exitCode = 1;
});
