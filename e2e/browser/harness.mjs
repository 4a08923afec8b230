// Shared helpers for the page's browser-mode tests: a loopback static server
// for the built page (or a page built for the test), Debian's Chromium through
// playwright-core with a fresh profile, a recording fake desktop host injected
// before the page's own code, and screenshots into one folder that the run
// prints.
//
//   import { servePage, openBrowser, screenshot } from "./harness.mjs";
//   const server = usePageServer();            // started before the file's tests
//   const browser = await openShellPage(server.url, { host: { payload: { config: { language: "en" } } } });

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startFakeCloud } from "../fakes/cloud/server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "..", "..");
export const defaultDist = process.env.TAVIZO_PAGE_DIST ?? path.join(repoRoot, "frontend", "dist");
export const chromiumPath = process.env.TAVIZO_CHROMIUM ?? "/usr/bin/chromium";

/** Where screenshots go; printed once by the first one taken. */
export const screenshotDir = process.env.TAVIZO_SCREENSHOTS ?? path.join(repoRoot, "build", "screenshots");

const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-dev-shm-usage",
];

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

/** Serves a built page on 127.0.0.1; unknown paths get index.html. */
export async function servePage(dist = defaultDist) {
  statSync(path.join(dist, "index.html"));
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    let file = path.normalize(path.join(dist, decodeURIComponent(url.pathname)));
    if (!file.startsWith(dist)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = path.join(file, "index.html");
    } catch {
      file = path.join(dist, "index.html");
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "content-type": TYPES[path.extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/**
 * Starts Chromium with a fresh profile. Options: viewport {width, height},
 * locale, timezoneId, offline, args (extra Chromium flags). Returns {context, page, close()}.
 */
export async function openBrowser(options = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), "tavizo-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [...CHROMIUM_FLAGS, ...(options.args ?? [])],
    viewport: options.viewport ?? { width: 420, height: 560 },
    locale: options.locale ?? "en-US",
    timezoneId: options.timezoneId ?? "UTC",
    offline: options.offline ?? false,
    colorScheme: "dark",
  });
  // Only the loopback page server may be reached.
  await context.route(/^(?!http:\/\/127\.0\.0\.1)/, (route) => route.abort());
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  return {
    context,
    page,
    errors,
    async close() {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

let announced = false;

/** Saves a PNG of the page (or of a locator) as {name}.png in the screenshot folder. */
export async function screenshot(target, name) {
  mkdirSync(screenshotDir, { recursive: true });
  if (!announced) {
    announced = true;
    console.log(`screenshots: ${screenshotDir}`);
  }
  const file = path.join(screenshotDir, `${name}.png`);
  await target.screenshot({ path: file });
  return file;
}

/**
 * Builds the page (or another entry, such as a test page under frontend/test)
 * into a fresh temporary folder and returns the folder. Options: entry (a
 * folder below frontend/), mode, env (added to the build's environment).
 */
export function buildPage({ entry, mode, env } = {}) {
  const frontend = path.join(repoRoot, "frontend");
  const dist = mkdtempSync(path.join(tmpdir(), "tavizo-page-build-"));
  const args = ["build", ...(entry ? [entry, "--config", "vite.config.ts"] : []), ...(mode ? ["--mode", mode] : [])];
  const built = spawnSync(path.join(frontend, "node_modules", ".bin", "vite"), [...args, "--outDir", dist, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: frontend,
    env: { ...process.env, ...env },
    encoding: "utf8",
    timeout: 300_000,
  });
  if (built.status !== 0) rmSync(dist, { recursive: true, force: true });
  assert.equal(built.status, 0, `build of ${entry ?? "the page"} failed: ${built.stderr}`);
  return dist;
}

/**
 * A page server for the tests of one file: started in a before hook, stopped
 * (and a test build removed) in an after hook. Without options it serves the
 * built page; `build` (options for buildPage, or a function, possibly async,
 * giving them when the hook runs) serves a build made for the file. Returns a
 * handle whose `url` is set once the server is up, and whose `ready` promise
 * says so: this runner starts a file's top-level before hooks without
 * waiting for the previous one, so a hook of the file that needs the server
 * awaits `ready` (tests themselves run after every hook).
 */
export function usePageServer({ dist, build } = {}) {
  let up;
  const handle = { url: null, dist: null, ready: new Promise((resolve, reject) => (up = { resolve, reject })) };
  handle.ready.catch(() => {});
  let server = null;
  let built = null;
  before(async () => {
    try {
      if (build) built = buildPage(typeof build === "function" ? await build() : build);
      handle.dist = built ?? dist ?? defaultDist;
      server = await servePage(handle.dist);
      handle.url = server.url;
      up.resolve(handle);
    } catch (error) {
      up.reject(error);
      throw error;
    }
  });
  after(async () => {
    await handle.ready.catch(() => {});
    await server?.close();
    if (built) rmSync(built, { recursive: true, force: true });
  });
  return handle;
}

/**
 * Two page servers for the cloud tests: a test build that names the loopback
 * fake cloud (so the fake starts first, handed to `started`) and a plain build
 * that names none. The fake stops after the file's tests.
 */
export function useCloudPages(apiKey, started) {
  let cloud = null;
  const cloudPage = usePageServer({
    build: async () => {
      cloud = await startFakeCloud({ apiKey });
      started(cloud);
      return { mode: "test", env: { TAVIZO_CLOUD_API_BASE_URL: cloud.baseUrl, TAVIZO_CLOUD_API_KEY: apiKey } };
    },
  });
  const plainPage = usePageServer();
  after(async () => {
    await cloudPage.ready.catch(() => {});
    await cloud?.close();
  });
  return { cloudPage, plainPage };
}

/** Waits (in real time) until `pick` (sync or async) gives something. */
export async function until(what, pick, timeoutMs = 8000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await pick();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/**
 * What the shell's bootstrap answers: window settings, preferences, the
 * companion's profile (a newborn by default, every time stamp `now`), recent
 * messages and whether onboarding is due. Each part takes overrides. Runs in
 * Node and, inside the fake host, in the page: it must stay self-contained.
 */
export function bootPayload({ now = new Date().toISOString(), settings = {}, config = {}, profile = {}, messages = [], onboarding = false } = {}) {
  return {
    settings: { position_x: 80, position_y: 80, width: 420, height: 700, always_on_top: true, scale: 1, opacity: 1, updated_at: now, ...settings },
    config: {
      language: "id", muted: false, sound_effects_enabled: true, user_name: null, user_about: null, kesto_name: "Tavizo",
      voice_profile: "robot_f1", personality_style: "balance", communication_style: "casual", mic_input_device_id: null,
      speaker_output_device_id: null, output_volume: 1, speech_rate: 1, auto_start: false, onboarding_completed: !onboarding,
      ...config,
    },
    profile: {
      created_at: now, days_alive: 1, bond_level: 10, level: 1, level_xp: 0, level_xp_required: 120, conversation_count: 0,
      active_days: 1, last_seen_at: now, milestone_data: [], mood: "idle", hunger: 80, energy: 80, growth_stage: "newborn",
      last_nudge_at: "", activity_state: "idle", activity_until: "", feed_cooldown_until: "", rest_cooldown_until: "",
      wake_pending: false, last_hunger_at: now, last_energy_at: now, active_session_started_at: now, last_level_decay_at: now,
      last_wellness_nudge_at: "",
      ...profile,
    },
    recent_messages: messages,
    onboarding_needed: onboarding,
  };
}

// The fake host itself, run in the page before its code: every call is
// recorded in window.__calls as {cmd, args} (args copied when made), answers
// come from window.__answers (a value, or a function of the arguments), and
// window.__fire(event, payload) delivers a shell event to the page's
// listeners. window.__host holds {calls, payload, profile, now, options};
// `profile` is what the proactive poll answers, so a test may replace it.
function runFakeHost(bootPayload, setup, cfg) {
  const now = cfg.payload?.now ?? new Date().toISOString();
  const payload = bootPayload({ ...cfg.payload, now });
  const calls = [];
  const listeners = new Map();
  const host = { calls, payload, profile: payload.profile, now, options: cfg.options ?? {} };
  const answers = {
    bootstrap_voxa: () => payload,
    generate_proactive_event: () => ({ event: null, profile: host.profile }),
    "plugin:app|version": cfg.version,
    "plugin:autostart|is_enabled": false,
  };
  window.__host = host;
  window.__calls = calls;
  window.__answers = answers;
  if (setup) Object.assign(answers, setup(host));
  window.__TAVIZO_SHELL__ = {
    async invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      if ((cfg.nullPrefixes ?? []).some((prefix) => cmd.startsWith(prefix))) return null;
      const answer = answers[cmd];
      if (answer === undefined) {
        // The real shell rejects a command it does not know.
        if (cfg.strict) throw `Command ${cmd} not found`;
        return null;
      }
      return typeof answer === "function" ? answer(args ?? {}) : answer;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__fire = (event, eventPayload = null) => (listeners.get(event) ?? []).forEach((h) => h({ event, payload: eventPayload }));
}

/**
 * Injects the recording fake desktop host into a page or context, before the
 * page's own code. Options: payload (bootPayload's options; `now` defaults to
 * the page's clock at load), version (the app's version, "1.0.0"), strict
 * (unknown commands are rejected as the shell does; otherwise they answer
 * null), nullPrefixes (commands answered null even when strict), options
 * (JSON data for setup), and setup: a self-contained function run in the page
 * with the host's state, returning answers to add or replace.
 */
export async function installFakeHost(target, { payload = {}, version = "1.0.0", strict = false, nullPrefixes = [], options = {}, setup = null } = {}) {
  const cfg = JSON.stringify({ payload, version, strict, nullPrefixes, options });
  await target.addInitScript({ content: `(${runFakeHost})(${bootPayload}, ${setup ?? "null"}, ${cfg});` });
}

/**
 * Opens the page at `url` as the desktop shell runs it: a fresh Chromium
 * (viewport, args as for openBrowser), then `prepare(browser)` if given, the
 * fake host (installFakeHost's options) if given, the page's clock installed
 * at `clock` if given, and the page loaded until `ready` shows.
 */
export async function openShellPage(url, { viewport, args, prepare, host, clock, ready = '[data-testid="shell"]' } = {}) {
  const browser = await openBrowser({ viewport, args });
  try {
    if (prepare) await prepare(browser);
    if (host) await installFakeHost(browser.context, host);
    if (clock !== undefined) await browser.context.clock.install({ time: clock });
    await browser.page.goto(url);
    if (ready) await browser.page.waitForSelector(ready);
    return browser;
  } catch (error) {
    await browser.close();
    throw error;
  }
}

/** The recorded arguments of each call of `cmd` so far. */
export const callsOf = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

/**
 * Changes the browser-mode engine's stored state to an onboarded companion
 * with these preferences, then reloads the page so it boots on them.
 */
export async function seedEngineState(page, config = {}) {
  await page.evaluate((c) => {
    const state = JSON.parse(localStorage.getItem("tavizo-fallback-state"));
    Object.assign(state.config, c, { onboarding_completed: true });
    state.onboarding_needed = false;
    localStorage.setItem("tavizo-fallback-state", JSON.stringify(state));
  }, config);
  await page.reload();
}
