#!/usr/bin/env node
// A backup through the page's bridge, as the page sees it: the real app under
// Xvfb, an onboarded companion, exports a history of 10,000 and of 100,000 messages (invoke to resolved
// promise) and imports the text it got, beside `sqlite3 .dump` of the same
// store timed in the same run, between the page's backups. All the while the
// page asks the window for its position every 50 ms, and each of those calls
// is timed from its send to its answer: the window must keep answering.
//
//   node bench/backup_bridge.mjs [path/to/tavizo] [rounds]
//
// Targets: export at most 3 x the dump, import at most 4 x, and no probe
// waiting more than 100 ms. Each figure is the median of the rounds (default
// 3); the slowest probe is the slowest of all rounds.
import { spawnSync } from "node:child_process";
import { openSync, closeSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";

process.env.TAVIZO_BINARY = path.resolve(process.argv[2] ?? "build/tavizo");
const rounds = Number(process.argv[3] ?? 3);
const targets = { export: 3, import: 4, probeMs: 100 };

const { fillMessages, newUser, onboardingAnswers } = await import("../e2e/lib/app.mjs");
const { startDisplay } = await import("../e2e/lib/display.mjs");
const { stopAndWait } = await import("../e2e/lib/processes.mjs");
const { Session, withSession } = await import("../e2e/lib/session.mjs");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const verdict = (ok) => (ok ? "met" : "MISSED");

// sqlite3 .dump of the store into /dev/null, in milliseconds (process start included).
function dumpMs(store) {
  const sink = openSync("/dev/null", "w");
  try {
    const started = process.hrtime.bigint();
    const run = spawnSync("sqlite3", [store, ".dump"], { stdio: ["ignore", sink, "inherit"] });
    if (run.status !== 0) throw new Error("sqlite3 .dump failed");
    return Number(process.hrtime.bigint() - started) / 1e6;
  } finally {
    closeSync(sink);
  }
}

// One export and one import in the page, with the probe running throughout.
const kRound = `
  const shell = window.__TAVIZO_SHELL__;
  const probes = [];
  const gaps = [];
  let last = performance.now();
  const timer = setInterval(() => {
    const sent = performance.now();
    gaps.push(sent - last);
    last = sent;
    const probe = { sent, ms: null };
    probes.push(probe);
    shell.invoke("plugin:window|outer_position", {}).then(
      () => (probe.ms = performance.now() - sent),
      () => (probe.ms = -1));
  }, 50);
  await new Promise((r) => setTimeout(r, 120));
  const started = performance.now();
  let text = await shell.invoke("export_local_backup", {});
  const exported = performance.now();
  const payload = await shell.invoke("import_local_backup", { rawBackup: text });
  const imported = performance.now();
  await new Promise((r) => setTimeout(r, 120));
  clearInterval(timer);
  for (let i = 0; i < 100 && probes.some((p) => p.ms === null); i++) await new Promise((r) => setTimeout(r, 20));
  const length = text.length;
  text = null;
  const answered = probes.filter((p) => p.ms !== null && p.ms >= 0);
  return {
    length,
    restored: Array.isArray(payload.recent_messages),
    exportMs: exported - started,
    importMs: imported - exported,
    probes: probes.length,
    failed: probes.filter((p) => p.ms === -1).length,
    unanswered: probes.filter((p) => p.ms === null).length,
    slowestProbe: Math.max(...answered.map((p) => p.ms)),
    widestGap: Math.max(...gaps),
  };`;

const xvfb = await startDisplay();
let missed = false;
try {
  for (const count of [10_000, 100_000]) {
    const user = newUser(`backup-bridge-${count}`);
    const store = path.join(user.data, "com.tavizo.desktop", "kesto.sqlite3");
    // Backups are made from the settings of an onboarded companion, not from
    // the onboarding screen (whose motion would run beside them).
    await withSession(user, async (session) => {
      await session.invoke("bootstrap_voxa");
      await session.invoke("complete_onboarding", onboardingAnswers());
    });
    fillMessages(store, count);

    const session = await Session.open(user);
    const results = [];
    const dumps = [];
    try {
      await session.invoke("bootstrap_voxa");
      for (let round = 0; round < rounds; round++) {
        dumps.push(dumpMs(store));
        const r = await session.run(kRound);
        if (!r.restored) throw new Error("the import did not answer with the restored state");
        results.push(r);
      }
      dumps.push(dumpMs(store));
    } finally {
      await session.close();
    }

    const dump = median(dumps);
    const exportMs = median(results.map((r) => r.exportMs));
    const importMs = median(results.map((r) => r.importMs));
    const slowest = Math.max(...results.map((r) => r.slowestProbe));
    const gap = Math.max(...results.map((r) => r.widestGap));
    const probes = results.reduce((n, r) => n + r.probes, 0);
    const lost = results.reduce((n, r) => n + r.failed + r.unanswered, 0);
    const ok = {
      export: exportMs <= targets.export * dump,
      import: importMs <= targets.import * dump,
      probe: slowest <= targets.probeMs && lost === 0,
    };
    missed ||= !ok.export || !ok.import || !ok.probe;
    console.log(
      `backup through the bridge, ${count} messages (text ${(results[0].length / 1048576).toFixed(1)} MiB), ` +
        `median of ${rounds}; sqlite3 .dump of the store ${dump.toFixed(0)} ms`,
    );
    console.log(
      `  export ${exportMs.toFixed(0)} ms = ${(exportMs / dump).toFixed(2)} x the dump, ` +
        `target at most ${targets.export} x: ${verdict(ok.export)}`,
    );
    console.log(
      `  import ${importMs.toFixed(0)} ms = ${(importMs / dump).toFixed(2)} x the dump, ` +
        `target at most ${targets.import} x: ${verdict(ok.import)}`,
    );
    console.log(
      `  window probe every 50 ms: ${probes} calls, ${lost} unanswered, slowest ${slowest.toFixed(1)} ms, ` +
        `target at most ${targets.probeMs} ms: ${verdict(ok.probe)}; widest gap between probes ${gap.toFixed(0)} ms`,
    );
  }
  console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(" ")}${missed ? "; a target was MISSED" : ""}`);
} finally {
  await stopAndWait(xvfb);
}
