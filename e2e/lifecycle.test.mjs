// How the process runs and ends: a failed set-up exits with 101 and its message; the web process runs with
// the heap settings the app gives it; closing the window exits with 0.

import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import {
  appEnv,
  appTest,
  appWindow,
  binary,
  check,
  currentDisplay,
  e2eDir,
  equal,
  newUser,
  scratch,
  sleep,
  start,
  stopAndWait,
  waitFor,
} from "./lib/harness.mjs";

appTest("a data directory that cannot be created ends start-up with 101 and the setup message", async () => {
  const user = newUser("no-data-dir");
  const blocker = path.join(user.data, "not-a-directory");
  writeFileSync(blocker, "x");
  const app = start("dbus-run-session", ["--", binary], { env: appEnv(user, { XDG_DATA_HOME: path.join(blocker, "data") }) });
  const result = await Promise.race([app.exited, sleep(20000).then(() => ({ code: "timeout" }))]);
  await stopAndWait(app);
  equal(result.code, 101, `exit code (output: ${app.output.trim()})`);
  check(
    app.output.includes("Failed to setup app: error encountered during setup hook: "),
    `setup message missing from: ${app.output.trim()}`,
  );
});

// The processes of a started child's group, as [{pid, comm, env}] (env: the environment it was started with).
function groupProcesses(group) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      if (Number(stat.slice(close + 2).split(" ")[2]) !== group) continue;
      const env = Object.fromEntries(
        readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").filter(Boolean).map((kv) => [kv.slice(0, kv.indexOf("=")), kv.slice(kv.indexOf("=") + 1)]),
      );
      found.push({ pid: Number(entry), comm: stat.slice(stat.indexOf("(") + 1, close), env });
    } catch {}
  }
  return found;
}

appTest("the web process runs with the app's heap settings, and closing the window exits with 0", async () => {
  const user = newUser("close");
  const closer = path.join(scratch, "x11_close");
  if (!existsSync(closer)) {
    const cc = spawnSync("cc", ["-O2", "-o", closer, path.join(e2eDir, "x11_close.c"), "-lX11"], { encoding: "utf8" });
    if (cc.status !== 0) throw new Error(`cannot build x11_close: ${cc.stderr}`);
  }
  const app = start("dbus-run-session", ["--", binary], { env: appEnv(user) });
  try {
    const id = await waitFor("the window", () => appWindow(), 20000);
    await sleep(500);
    const processes = groupProcesses(app.pid);
    const web = processes.filter((p) => p.comm.startsWith("WebKitWebProces"));
    check(web.length > 0, "the app's web process is in its group");
    const quiet = { Malloc: "1", MALLOC_ARENA_MAX: "2", MALLOC_MMAP_THRESHOLD_: "131072", MALLOC_TRIM_THRESHOLD_: "131072" };
    for (const p of web)
      for (const [name, value] of Object.entries(quiet)) equal(p.env[name], value, `the web process's ${name}`);
    const sent = spawnSync(closer, [id], { env: { ...process.env, DISPLAY: currentDisplay() }, encoding: "utf8" });
    check(sent.status === 0, `x11_close: ${sent.stderr}`);
    const result = await Promise.race([app.exited, sleep(10000).then(() => ({ code: "timeout" }))]);
    equal(result.code, 0, `exit code (output: ${app.output.trim()})`);
  } finally {
    await stopAndWait(app);
  }
});
