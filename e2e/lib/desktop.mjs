// A desktop on the test's X server as a user has one: a compositing manager
// (xcompmgr) that blends the transparent window over what lies beneath, a
// window manager (openbox) when a test asks for one, and the screen as the
// user sees it, read from the root window after the compositor has painted.

import { spawn, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";

import { e2eDir } from "./app.mjs";
import { currentDisplay, xdotool } from "./display.mjs";
import { scratch, sleep, stopAndWait, track, waitFor } from "./processes.mjs";

const xenv = () => ({ ...process.env, DISPLAY: currentDisplay() });

function started(command, args) {
  const child = spawn(command, args, { env: xenv(), detached: true, stdio: ["ignore", "ignore", "pipe"] });
  track(child);
  child.output = "";
  child.stderr.on("data", (d) => (child.output += d));
  return child;
}

// The desktop helper (x11_desktop.c), built once a test file.
let helper = null;
function desktopTool(...args) {
  if (!helper) {
    helper = path.join(scratch, "x11_desktop");
    const cc = spawnSync("cc", ["-O2", "-o", helper, path.join(e2eDir, "x11_desktop.c"), "-lX11"], { encoding: "utf8" });
    if (cc.status !== 0) throw new Error(`cannot build x11_desktop: ${cc.stderr}`);
  }
  return spawnSync(helper, args, { env: xenv(), encoding: "utf8", timeout: 5000 });
}

// The desktop picture: one colour, the same everywhere, so a stale pixel of
// ours anywhere on it shows.
export const kDesktop = [0x80, 0x80, 0x80];

// The compositing manager over a desktop of kDesktop. It blends the
// transparent window over the desktop, as picom or a desktop's own
// compositor do.
export async function startCompositor() {
  const painted = desktopTool("paint", kDesktop.map((v) => v.toString(16).padStart(2, "0")).join(""));
  if (painted.status !== 0) throw new Error(`x11_desktop paint: ${painted.stderr}`);
  // No shadows: around the window the screen is the desktop itself.
  const child = started("xcompmgr", ["-n"]);
  await waitFor("the compositor", () => {
    if (child.exitCode !== null) throw new Error(`xcompmgr ended: ${child.output}`);
    return desktopTool("composited").status === 0;
  }, 10000);
  return child;
}

// Whether a window manager has announced itself on the root window.
function windowManaged() {
  const result = spawnSync("xprop", ["-root", "-notype", "_NET_SUPPORTING_WM_CHECK"], { env: xenv(), encoding: "utf8", timeout: 5000 });
  return result.status === 0 && /window id # 0x/.test(result.stdout);
}

// The window manager, for tests that want the desktop's own placement and drags.
// `margins` keeps screen edges out of the work area, as a desktop's panels do.
export async function startWindowManager({ margins = {} } = {}) {
  const config = path.join(scratch, "openbox-rc.xml");
  const m = { top: 0, bottom: 0, left: 0, right: 0, ...margins };
  writeFileSync(
    config,
    `<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>1</number></desktops>
  <margins><top>${m.top}</top><bottom>${m.bottom}</bottom><left>${m.left}</left><right>${m.right}</right></margins>
</openbox_config>
`,
  );
  const child = started("openbox", ["--config-file", config]);
  await waitFor("the window manager", () => {
    if (child.exitCode !== null) throw new Error(`openbox ended: ${child.output}`);
    return windowManaged();
  }, 10000);
  return child;
}

export const stopDesktopPart = (child) => stopAndWait(child);

export function isDesktop(rgba, tolerance = 6) {
  return rgba[3] === 255 && kDesktop.every((v, i) => Math.abs(rgba[i] - v) <= tolerance);
}

export function pixel(image, x, y) {
  const at = (y * image.width + x) * 4;
  return [image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]];
}

// What the screen shows now, or a part of it: the root window as the
// compositor last painted it (never the page's own rendering). ImageMagick's
// grab reads the composited screen; a plain XGetImage of the root (xwd -root)
// leaves the 32-bit windows above it undefined (black).
export function captureScreen(box = null) {
  const result = spawnSync("import", ["-silent", "-window", "root", "-depth", "8", "ppm:-"], {
    env: xenv(),
    maxBuffer: 64 * 1024 * 1024,
    timeout: 15000,
  });
  if (result.status !== 0) throw new Error(`import -window root failed: ${result.stderr}`);
  const whole = readPpm(result.stdout);
  return box ? crop(whole, box) : whole;
}

// A binary PPM (P6, 8 bits a channel) as straight RGBA.
function readPpm(bytes) {
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (at < bytes.length && /\s/.test(String.fromCharCode(bytes[at]))) at++;
    if (bytes[at] === 0x23) {
      while (at < bytes.length && bytes[at] !== 0x0a) at++;
      continue;
    }
    const from = at;
    while (at < bytes.length && !/\s/.test(String.fromCharCode(bytes[at]))) at++;
    fields.push(bytes.subarray(from, at).toString("latin1"));
  }
  at++; // the one blank after the maximum value
  const [magic, w, h, max] = fields;
  const width = Number(w);
  const height = Number(h);
  if (magic !== "P6" || Number(max) !== 255 || bytes.length < at + width * height * 3) throw new Error("unreadable screen grab");
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = at; i < width * height; i++, j += 3) {
    rgba[i * 4] = bytes[j];
    rgba[i * 4 + 1] = bytes[j + 1];
    rgba[i * 4 + 2] = bytes[j + 2];
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

export function crop(image, box) {
  const x0 = Math.max(0, Math.round(box.x));
  const y0 = Math.max(0, Math.round(box.y));
  const x1 = Math.min(image.width, Math.round(box.x + box.width));
  const y1 = Math.min(image.height, Math.round(box.y + box.height));
  const width = Math.max(0, x1 - x0);
  const height = Math.max(0, y1 - y0);
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) image.rgba.copy(rgba, y * width * 4, ((y0 + y) * image.width + x0) * 4, ((y0 + y) * image.width + x1) * 4);
  return { width, height, rgba, origin: { x: x0, y: y0 } };
}

// Share of a screen box's pixels that are not the desktop's grey.
export function notDesktopShare(image, box = { x: 0, y: 0, width: image.width, height: image.height }) {
  let other = 0;
  let total = 0;
  for (let y = box.y; y < box.y + box.height; y++)
    for (let x = box.x; x < box.x + box.width; x++) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      total++;
      if (!isDesktop(pixel(image, x, y))) other++;
    }
  return total ? other / total : 0;
}

// The screen once the compositor has caught up: two grabs `gapMs` apart that
// agree on the box (an animated page never quite holds still, so the share of
// differing pixels may stay under `moving`).
export async function settledScreen(box, { gapMs = 250, moving = 0.02, ms = 8000 } = {}) {
  const until = Date.now() + ms;
  let before = captureScreen(box);
  while (Date.now() < until) {
    await sleep(gapMs);
    const now = captureScreen(box);
    let changed = 0;
    for (let i = 0; i < now.rgba.length; i += 4) if (now.rgba.readUInt32BE(i) !== before.rgba.readUInt32BE(i)) changed++;
    if (changed / Math.max(1, now.width * now.height) <= moving) return now;
    before = now;
  }
  return before;
}

// The work area the window manager announces (x, y, width, height), or null.
export function workArea() {
  const result = spawnSync("xprop", ["-root", "-notype", "_NET_WORKAREA"], { env: xenv(), encoding: "utf8", timeout: 5000 });
  const m = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(result.stdout ?? "");
  return m ? { x: Number(m[1]), y: Number(m[2]), width: Number(m[3]), height: Number(m[4]) } : null;
}

// A real drag with the left button from one screen point to another, in steps.
export async function drag(from, to, { steps = 12, stepMs = 25 } = {}) {
  xdotool("mousemove", String(from.x), String(from.y));
  await sleep(300);
  xdotool("mousedown", "1");
  await sleep(120);
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
    const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
    xdotool("mousemove", String(x), String(y));
    await sleep(stepMs);
  }
  await sleep(120);
  xdotool("mouseup", "1");
}
