// Child processes of an e2e test file, and the waiting helpers. Every process
// started here is stopped when the file's process ends, also on failure.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

const children = new Set();

// A scratch folder of this test file, removed at exit.
export const scratch = mkdtempSync(path.join(tmpdir(), "tavizo-e2e-"));

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts a process leading its own process group, its output collected in `child.output`.
export function start(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "pipe", "pipe"], ...options });
  track(child);
  child.output = "";
  child.stdout?.on("data", (d) => (child.output += d));
  child.stderr?.on("data", (d) => (child.output += d));
  return child;
}

// Registers a child started elsewhere, so it is stopped at exit; `child.exited` resolves to {code, signal}.
export function track(child) {
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  children.add(child);
  child.exited.then(() => children.delete(child));
  return child;
}

export function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  // Each child leads its own process group: the driver's browser and its web
  // processes go with it.
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {}
}

export async function stopAndWait(child, ms = 5000) {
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

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

export async function waitFor(what, probe, ms = 15000, every = 100) {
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
