#!/usr/bin/env node
// Memory after a backup round trip: the proportional set size (PSS) of the app
// and of its whole process tree (the app with its web processes) at rest, and
// again at rest after an export and an import of a 100,000-message history,
// the first figure being the reference of the second. Informational only.
//
//   node bench/backup_memory.mjs [path/to/tavizo] [settle-ms]
//
// "At rest" is 40 s without input: that covers one memory check of the web
// process (every 30 s) and the collection it starts. The anonymous part of the
// PSS is printed beside it; the libraries' shares in PSS move whenever other
// WebKit programs on the machine start or end.
//
// TAVIZO_MEMORY_DETAIL=1 also prints, per process, where the PSS grew: by
// mapping (the heap, anonymous regions by size, files, stacks).
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import path from "node:path";

process.env.TAVIZO_BINARY = path.resolve(process.argv[2] ?? "build/tavizo");
const settleMs = Number(process.argv[3] ?? 40000);
const target = 1.1;
const kMessages = 100_000;

const { fillMessages, newUser } = await import("../e2e/lib/app.mjs");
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
// PSS, and its anonymous part: the process's own memory, which unlike the
// shares of the libraries does not move when other WebKit programs start or end.
function pssKiB(pid, field = "Pss") {
  try {
    const m = new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}
// The app itself, then its helpers by program name (WebKitWebProcess, WebKitNetworkProcess).
function roleOf(pid, app) {
  return pid === app ? "app" : path.basename(exeOf(pid)) || `pid ${pid}`;
}
// PSS in KiB by kind of mapping: anonymous regions grouped by size, so the
// heaps of WebKit's allocators stand apart from small ones.
function mappings(pid) {
  const out = new Map();
  let name = "";
  let text = "";
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return out;
  }
  for (const line of text.split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const size = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1048576;
      const file = head[3].trim();
      name = file.startsWith("/") ? (file.includes(".so") ? "shared libraries" : file) : file;
      if (!file) name = size >= 64 ? "anon >=64M" : size >= 1 ? "anon 1-64M" : "anon <1M";
      if (file.startsWith("[stack")) name = "[stack]";
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss) out.set(name, (out.get(name) ?? 0) + Number(pss[1]));
  }
  return out;
}
function measure(app, detail) {
  const pids = tree(app);
  const roles = {};
  for (const pid of pids) {
    const role = roleOf(pid, app);
    const entry = (roles[role] ??= { pss: 0, anon: 0, maps: new Map() });
    entry.pss += pssKiB(pid) / 1024;
    entry.anon += pssKiB(pid, "Pss_Anon") / 1024;
    if (detail) for (const [name, kib] of mappings(pid)) entry.maps.set(name, (entry.maps.get(name) ?? 0) + kib);
  }
  const all = Object.values(roles).reduce((sum, r) => sum + r.pss, 0);
  const anon = Object.values(roles).reduce((sum, r) => sum + r.anon, 0);
  return { app: roles.app.pss, tree: all, treeAnon: anon, processes: pids.length, roles };
}
function printDetail(before, after) {
  for (const [role, was] of Object.entries(before.roles)) {
    const now = after.roles[role];
    if (!now) continue;
    const names = new Set([...was.maps.keys(), ...now.maps.keys()]);
    const grown = [...names]
      .map((n) => [n, ((now.maps.get(n) ?? 0) - (was.maps.get(n) ?? 0)) / 1024, (now.maps.get(n) ?? 0) / 1024])
      .filter(([, delta]) => Math.abs(delta) >= 0.5)
      .sort((a, b) => b[1] - a[1]);
    for (const [n, delta, total] of grown)
      console.log(`  ${role.padEnd(22)} ${n.padEnd(40)} ${delta >= 0 ? "+" : ""}${delta.toFixed(1)} MiB (now ${total.toFixed(1)})`);
  }
}
const detail = process.env.TAVIZO_MEMORY_DETAIL === "1";

const xvfb = await startDisplay();
try {
  const user = newUser("backup-memory");
  const store = path.join(user.data, "com.tavizo.desktop", "kesto.sqlite3");
  await withSession(user, async (session) => session.invoke("bootstrap_voxa"));
  fillMessages(store, kMessages);

  const session = await Session.open(user);
  try {
    const app = tree(session.driver.pid).find((pid) => exeOf(pid) === process.env.TAVIZO_BINARY);
    if (!app) throw new Error("the app's process was not found");
    await sleep(settleMs);
    const before = measure(app, detail);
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
    const after = measure(app, detail);
    console.log(
      `backup round trip of ${kMessages} messages: text ${(round.length / 1048576).toFixed(1)} MiB, ` +
        `export ${round.exportMs.toFixed(0)} ms, import ${round.importMs.toFixed(0)} ms (as the page sees them)`,
    );
    for (const [role, was] of Object.entries(before.roles)) {
      const now = after.roles[role] ?? { pss: 0, anon: 0 };
      console.log(
        `PSS of ${role.padEnd(22)} ${was.pss.toFixed(1)} MiB -> ${now.pss.toFixed(1)} MiB (${(now.pss / was.pss).toFixed(2)} x);` +
          ` anonymous ${was.anon.toFixed(1)} -> ${now.anon.toFixed(1)} MiB (${(now.anon / was.anon).toFixed(2)} x)`,
      );
    }
    console.log(
      `anonymous PSS of the tree ${before.treeAnon.toFixed(1)} MiB -> ${after.treeAnon.toFixed(1)} MiB` +
        ` (${(after.treeAnon / before.treeAnon).toFixed(2)} x)`,
    );
    if (detail) printDetail(before, after);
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
