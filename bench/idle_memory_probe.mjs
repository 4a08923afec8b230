#!/usr/bin/env node
// Where the memory of the companion left alone goes, sample by sample: the
// page's own counts (elements, running animations by name) read through the
// test driver, and each process's PSS with its anonymous part and, for the
// web process, its mappings by kind (the C library's main heap, anonymous
// regions by size, files). A tool for looking by hand, not part of
// `make bench`: the driver's own calls cost the page a little. The app runs
// in a session bus of its own (dbus-run-session), as in the tests.
//
//   node bench/idle_memory_probe.mjs [path/to/tavizo] [minutes] [seconds between samples]
//
// TAVIZO_PROBE_ENV='{"NAME":"value"}' adds variables to the app's environment
// (its web processes inherit them), to compare a setting within one sitting.
// TAVIZO_PROBE_QUIET=1 onboards it muted with its sound effects off.
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

process.env.TAVIZO_BINARY = path.resolve(process.argv[2] ?? "build/tavizo");
const minutes = Number(process.argv[3] ?? 6);
const every = Number(process.argv[4] ?? 30);
const quiet = process.env.TAVIZO_PROBE_QUIET === "1";

const { newUser, onboardingAnswers } = await import("../e2e/lib/app.mjs");
const { startDisplay } = await import("../e2e/lib/display.mjs");
const { startPulse } = await import("../e2e/lib/pulse.mjs");
const { sleep, stopAndWait } = await import("../e2e/lib/processes.mjs");
const { Session } = await import("../e2e/lib/session.mjs");

const read = (file) => {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return "";
  }
};
const comm = (pid) => read(`/proc/${pid}/comm`).trim();
function tree(pid) {
  const out = [pid];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = read(`/proc/${entry}/stat`);
    if (stat && Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) out.push(...tree(Number(entry)));
  }
  return out;
}
const field = (pid, name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(read(`/proc/${pid}/smaps_rollup`))?.[1] ?? 0);
// PSS in KiB by kind of mapping.
function mappings(pid) {
  const out = {};
  let name = "";
  for (const line of read(`/proc/${pid}/smaps`).split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const mib = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1048576;
      const file = head[3].trim();
      if (file === "[heap]") name = "heap";
      else if (file.startsWith("/memfd:")) name = "shared memory";
      else if (file.startsWith("[")) name = file;
      else if (file) name = "files";
      else name = mib >= 64 ? "anon >=64M" : mib >= 1 ? "anon 1-64M" : "anon <1M";
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss) out[name] = (out[name] ?? 0) + Number(pss[1]);
  }
  return out;
}
const mib = (kib) => (kib / 1024).toFixed(1);

const pageCounts = `
  const animations = document.getAnimations();
  const names = {};
  for (const a of animations) { const n = a.animationName || a.constructor.name; names[n] = (names[n] || 0) + 1; }
  return { elements: document.getElementsByTagName("*").length, animations: animations.length,
           names: Object.entries(names).sort((a, b) => b[1] - a[1]).map(([n, c]) => n + "=" + c).join(" ") };`;

const xvfb = await startDisplay();
const pulse = await startPulse();
const user = newUser("idle-memory-probe");
user.env = { ...pulse.env, ...JSON.parse(process.env.TAVIZO_PROBE_ENV ?? "{}") };
const session = await Session.open(user);
try {
  const done = await session.invoke(
    "complete_onboarding",
    onboardingAnswers({ kestoName: "Tavizo", muted: quiet, soundEffectsEnabled: !quiet }),
  );
  if (!done.ok) throw new Error(`complete_onboarding: ${done.error}`);
  await session.script("location.reload()");
  await sleep(5000);
  const started = Date.now();
  for (let i = 0; i <= (minutes * 60) / every; i++) {
    const page = await session.script(pageCounts).catch((e) => ({ error: String(e) }));
    const at = Math.round((Date.now() - started) / 1000);
    const processes = tree(session.driver.pid).filter((p) => /^(tavizo|WebKitWeb|WebKitNet)/.test(comm(p)));
    const rows = processes.map((p) => `${comm(p)} ${mib(field(p, "Pss"))} (anon ${mib(field(p, "Pss_Anon"))})`);
    console.log(`${String(at).padStart(5)} s  elements ${page.elements} animations ${page.animations} [${page.names ?? page.error}]`);
    console.log(`         PSS MiB: ${rows.join(", ")}`);
    for (const p of processes.filter((q) => comm(q).startsWith("WebKitWebProces"))) {
      const kinds = Object.entries(mappings(p)).filter(([, kib]) => kib >= 512);
      console.log(`         web process by mapping: ${kinds.map(([n, kib]) => `${n} ${mib(kib)}`).join(", ")}`);
    }
    await sleep(every * 1000);
  }
} finally {
  await session.close();
  await pulse.stop();
  await stopAndWait(xvfb);
}
