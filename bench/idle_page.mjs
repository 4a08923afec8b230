#!/usr/bin/env node
// Cost of the idle page in the real window: shell calls per minute and CPU
// seconds per minute of the app with its web processes, beside a bare
// WebKitGTK page (MiniBrowser on an empty document) measured in the same run.
// Informational only; it never fails the build.
//
//   node bench/idle_page.mjs [path/to/tavizo] [window-ms]
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

const binary = path.resolve(process.argv[2] ?? "build/tavizo");
const windowMs = Number(process.argv[3] ?? 60_000);
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const scratch = mkdtempSync(path.join(tmpdir(), "tavizo-idle-bench-"));
const children = new Set();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ticks = 100; // USER_HZ on Linux

function start(command, args, env) {
  const child = spawn(command, args, { detached: true, stdio: "ignore", env });
  children.add(child);
  child.on("exit", () => children.delete(child));
  return child;
}
function killAll() {
  for (const c of children) {
    try {
      process.kill(-c.pid, "SIGKILL");
    } catch {}
  }
}
process.on("exit", () => {
  killAll();
  rmSync(scratch, { recursive: true, force: true });
});

/** CPU seconds of every process in a process group. */
function groupCpu(pgid) {
  let total = 0;
  for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[2]) !== pgid) continue;
      total += (Number(fields[11]) + Number(fields[12])) / ticks;
    } catch {}
  }
  return total;
}

async function freePort() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitFor(probe, ms = 20000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    try {
      const v = await probe();
      if (v) return v;
    } catch {}
    await sleep(100);
  }
  throw new Error("timed out");
}

async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], {
    detached: true,
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  children.add(xvfb);
  return `:${await new Promise((resolve) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(text.trim());
    });
  })}`;
}

function userEnv(display, name) {
  const root = path.join(scratch, name);
  const env = { ...process.env, DISPLAY: display, NO_AT_BRIDGE: "1" };
  for (const [key, dir] of [["XDG_DATA_HOME", "data"], ["XDG_CONFIG_HOME", "config"], ["HOME", "home"]]) {
    env[key] = path.join(root, dir);
    mkdirSync(env[key], { recursive: true });
  }
  for (const key of ["WAYLAND_DISPLAY", "OPENAI_API_KEY", "GOOGLE_TTS_API_KEY"]) delete env[key];
  return env;
}

async function measureApp(display) {
  const port = await freePort();
  const driver = start("WebKitWebDriver", [`--port=${port}`], userEnv(display, "app"));
  const base = `http://127.0.0.1:${port}`;
  await waitFor(async () => (await fetch(`${base}/status`)).ok);
  const created = await (
    await fetch(`${base}/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } } }),
    })
  ).json();
  const url = `${base}/session/${created.value.sessionId}`;
  const script = async (source, args = []) =>
    (await (await fetch(`${url}/execute/sync`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ script: source, args }) })).json()).value;
  const invoke = async (cmd, args) =>
    (
      await (
        await fetch(`${url}/execute/async`, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify({
            script: "const d = arguments[2]; window.__TAVIZO_SHELL__.invoke(arguments[0], arguments[1]).then(v => d(v), e => d(String(e)));",
            args: [cmd, args],
          }),
        })
      ).json()
    ).value;
  await waitFor(() => script("return !!window.__TAVIZO_SHELL__"));
  await invoke("complete_onboarding", {
    language: "en", userName: "Rani", userAbout: null, kestoName: "Tavizo", muted: true, soundEffectsEnabled: false,
    voiceProfile: "robot_f1", personalityStyle: "balance", communicationStyle: "casual", micInputDeviceId: null,
    speakerOutputDeviceId: null, outputVolume: 1, speechRate: 1, autoStart: false,
  });
  await script("location.reload()");
  await waitFor(() => script("return !!document.querySelector('[data-testid=\"quick-chat\"]')"));
  await sleep(3000);
  const counts = () => script("return window.__TAVIZO_PAGE_STATS__.shellCallsByCommand()");
  const counts0 = await counts();
  const cpu0 = groupCpu(driver.pid);
  await sleep(windowMs);
  const counts1 = await counts();
  const cpu = groupCpu(driver.pid) - cpu0;
  const byCommand = Object.fromEntries(
    Object.keys(counts1)
      .map((cmd) => [cmd, counts1[cmd] - (counts0[cmd] ?? 0)])
      .filter(([, n]) => n > 0),
  );
  const calls = Object.values(byCommand).reduce((a, b) => a + b, 0);
  await fetch(url, { method: "DELETE" }).catch(() => {});
  process.kill(-driver.pid, "SIGKILL");
  return { calls, cpu, byCommand };
}

// What the page's timer table allows an idle companion per minute (compact,
// online, no activity, nobody at the pointer): the window state is saved
// every 8 s and the proactive poll asks every 45 s; the input region changes
// only when a bubble comes or goes. Nothing reads the cursor or the window in
// a loop.
const pollOps = ["cursor_position", "outer_position", "scale_factor"].map((op) => `plugin:window|${op}`);
function allowedPerMinute(cmd) {
  if (cmd === "plugin:window|set_input_region") return 4;
  if (cmd === "capture_window_state") return Math.ceil(60_000 / 8_000);
  if (cmd === "generate_proactive_event") return Math.ceil(60_000 / 45_000);
  return 0;
}

async function measureBare(display) {
  const page = path.join(scratch, "bare.html");
  writeFileSync(page, "<!doctype html><html><body style=\"background:transparent\"></body></html>");
  const browser = start(miniBrowser, [`file://${page}`], userEnv(display, "bare"));
  await sleep(5000);
  const cpu0 = groupCpu(browser.pid);
  await sleep(windowMs);
  const cpu = groupCpu(browser.pid) - cpu0;
  process.kill(-browser.pid, "SIGKILL");
  return { calls: 0, cpu };
}

async function main() {
  if (!existsSync(binary)) return console.log(`idle page bench: no binary at ${binary}, skipped`);
  const display = await startDisplay();
  const perMinute = (v) => (v * 60_000) / windowMs;
  const app = await measureApp(display);
  const bare = existsSync(miniBrowser) ? await measureBare(display) : null;
  console.log(`idle page over ${windowMs} ms:`);
  console.log("  shell calls per idle minute, beside what the timer table allows:");
  const commands = [...new Set([...pollOps, "capture_window_state", "generate_proactive_event", ...Object.keys(app.byCommand)])];
  for (const cmd of commands) {
    const made = perMinute(app.byCommand[cmd] ?? 0);
    const allowed = allowedPerMinute(cmd);
    console.log(`    ${cmd.padEnd(40)} ${made.toFixed(1).padStart(7)} / min   allowed ${String(allowed).padStart(4)}${made > allowed ? "   OVER" : ""}`);
  }
  console.log(`  tavizo page       shell calls/min ${perMinute(app.calls).toFixed(1)}  cpu s/min ${perMinute(app.cpu).toFixed(2)}  (${((perMinute(app.cpu) / 60) * 100).toFixed(2)} % of a core)`);
  if (bare) console.log(`  bare WebKitGTK    shell calls/min 0.0  cpu s/min ${perMinute(bare.cpu).toFixed(2)}  (${((perMinute(bare.cpu) / 60) * 100).toFixed(2)} % of a core)`);
  else console.log("  bare WebKitGTK    MiniBrowser missing, no reference");
}

main()
  .catch((error) => console.log(`idle page bench failed: ${error.message}`))
  .finally(() => {
    killAll();
    process.exit(0);
  });
