// How the process ends: a failed set-up exits with 101 and its message; closing the window exits with 0.

import { spawnSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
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

appTest("closing the window ends the process with exit code 0", async () => {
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
    const sent = spawnSync(closer, [id], { env: { ...process.env, DISPLAY: currentDisplay() }, encoding: "utf8" });
    check(sent.status === 0, `x11_close: ${sent.stderr}`);
    const result = await Promise.race([app.exited, sleep(10000).then(() => ({ code: "timeout" }))]);
    equal(result.code, 0, `exit code (output: ${app.output.trim()})`);
  } finally {
    await stopAndWait(app);
  }
});
