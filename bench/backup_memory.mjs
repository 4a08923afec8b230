#!/usr/bin/env node
// Memory after a backup round trip: the proportional set size (PSS) of the app
// and of its whole process tree (the app with its web processes) at rest, and
// again at rest after an export and an import of a 100,000-message history,
// the first figure being the reference of the second. Informational only.
//
//   node bench/backup_memory.mjs [path/to/tavizo] [settle-ms]
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import path from "node:path";

process.env.TAVIZO_BINARY = path.resolve(process.argv[2] ?? "build/tavizo");
const settleMs = Number(process.argv[3] ?? 8000);
const target = 1.1;
const kMessages = 100_000;

const { newUser } = await import("../e2e/lib/app.mjs");
const { startDisplay } = await import("../e2e/lib/display.mjs");
const { sleep, stopAndWait } = await import("../e2e/lib/processes.mjs");
const { Session, withSession } = await import("../e2e/lib/session.mjs");

function children(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {}
  }
  return out;
}
function tree(pid) {
  return [pid, ...children(pid).flatMap(tree)];
}
function exeOf(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "";
  }
}
function pssKiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}
function measure(app) {
  const pids = tree(app);
  const all = pids.reduce((sum, pid) => sum + pssKiB(pid), 0);
  return { app: pssKiB(app) / 1024, tree: all / 1024, processes: pids.length };
}

const xvfb = await startDisplay();
try {
  const user = newUser("backup-memory");
  const store = path.join(user.data, "com.tavizo.desktop", "kesto.sqlite3");
  await withSession(user, async (session) => session.invoke("bootstrap_voxa"));
  execFileSync("sqlite3", [
    store,
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${kMessages})
     INSERT INTO messages (role, content, emotion, created_at)
     SELECT CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END, 'pesan nomor ' || i || ' hari ini', 'happy',
            strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-' || (${kMessages} - i) || ' seconds') FROM n;`,
  ]);

  const session = await Session.open(user);
  try {
    const app = tree(session.driver.pid).find((pid) => exeOf(pid) === process.env.TAVIZO_BINARY);
    if (!app) throw new Error("the app's process was not found");
    await sleep(settleMs);
    const before = measure(app);
    const round = await session.run(`
      const shell = window.__TAVIZO_SHELL__;
      const started = performance.now();
      let text = await shell.invoke("export_local_backup", {});
      const exported = performance.now();
      await shell.invoke("import_local_backup", { rawBackup: text });
      const length = text.length;
      text = null;
      return { length, exportMs: exported - started, importMs: performance.now() - exported };`);
    await sleep(settleMs);
    const after = measure(app);
    console.log(
      `backup round trip of ${kMessages} messages: text ${(round.length / 1048576).toFixed(1)} MiB, ` +
        `export ${round.exportMs.toFixed(0)} ms, import ${round.importMs.toFixed(0)} ms (as the page sees them)`,
    );
    for (const [what, key] of [["app process", "app"], [`process tree (${after.processes})`, "tree"]]) {
      const ratio = after[key] / before[key];
      console.log(
        `PSS ${what.padEnd(20)} at rest ${before[key].toFixed(1)} MiB, after the round trip ${after[key].toFixed(1)} MiB` +
          ` = ${ratio.toFixed(2)} x, target at most ${target} x: ${ratio <= target ? "met" : "MISSED"}`,
      );
    }
  } finally {
    await session.close();
  }
} finally {
  await stopAndWait(xvfb);
}
