// The X server of a test file (Xvfb) and the window queries made through xdotool.

import { spawn, spawnSync } from "node:child_process";

import { track } from "./processes.mjs";

let display = "";

// The display the app and the tools talk to, ":N" once started.
export const currentDisplay = () => display;

export async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], {
    detached: true,
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  track(xvfb);
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.on("exit", () => reject(new Error("Xvfb did not start")));
    setTimeout(() => reject(new Error("Xvfb did not report its display")), 10000);
  });
  display = `:${number}`;
  return xvfb;
}

export function xdotool(...args) {
  const result = spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8", timeout: 10000 });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(" ")} failed: ${result.stderr}`);
  return result.stdout.trim();
}

const search = (...args) => {
  const result = spawnSync("xdotool", ["search", "--onlyvisible", ...args], { env: { ...process.env, DISPLAY: display }, encoding: "utf8", timeout: 10000 });
  return (result.stdout ?? "").split(/\s+/).filter(Boolean);
};

// The app's own question (an alert or confirm of the page), while it shows:
// a window titled like the app's, told apart by its role.
export const kScriptDialogRole = "tavizo-script-dialog";
const isScriptDialog = (id) =>
  (spawnSync("xprop", ["-id", id, "WM_WINDOW_ROLE"], { env: { ...process.env, DISPLAY: display }, encoding: "utf8", timeout: 5000 }).stdout ?? "").includes(`"${kScriptDialogRole}"`);
export function scriptDialog() {
  return search("--name", "^Tavizo$").find(isScriptDialog) ?? null;
}

// The mapped top-level window titled "Tavizo" (not the app's own question,
// which carries the same title).
export function appWindow() {
  let ids = xdotool("search", "--onlyvisible", "--name", "^Tavizo$").split(/\s+/).filter(Boolean);
  if (ids.length > 1) {
    // Neither the app's question nor the 1 x 1 window off the screen that the
    // toolkit maps while it receives a drop.
    ids = ids.filter((id) => !isScriptDialog(id) && !/Geometry: 1x1\b/.test(xdotool("getwindowgeometry", id)));
  }
  if (ids.length !== 1) throw new Error(`expected one Tavizo window, found ${ids.length}`);
  return ids[0];
}

export function geometry(id) {
  const text = xdotool("getwindowgeometry", id);
  const pos = /Position: (-?\d+),(-?\d+)/.exec(text);
  const size = /Geometry: (\d+)x(\d+)/.exec(text);
  return { x: Number(pos[1]), y: Number(pos[2]), width: Number(size[1]), height: Number(size[2]) };
}

// The app window's box once it has held still for `holdMs` and `accept` takes
// it. The page sizes its window before it moves it, so a box seen just once
// can be the new size at the old place.
export async function steadyWindow(accept = () => true, { holdMs = 500, ms = 20000 } = {}) {
  const until = Date.now() + ms;
  let last = null;
  let since = 0;
  while (Date.now() < until) {
    let box = null;
    try {
      box = geometry(appWindow());
    } catch {}
    const same = box && last && box.x === last.x && box.y === last.y && box.width === last.width && box.height === last.height;
    if (!same) since = Date.now();
    last = box;
    if (box && same && Date.now() - since >= holdMs && accept(box)) return box;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for a steady window${last ? `: last ${JSON.stringify(last)}` : ""}`);
}

// A plain X window over the whole screen, beneath ours, counting the button
// presses that reach it (what falls through the app's window).
export function clickRecorder() {
  const child = spawn("stdbuf", ["-oL", "xev", "-geometry", "1280x1024+0+0", "-event", "button"], {
    env: { ...process.env, DISPLAY: display },
    stdio: ["ignore", "pipe", "ignore"],
  });
  track(child);
  let text = "";
  child.stdout.on("data", (d) => (text += d));
  return { child, presses: () => (text.match(/ButtonPress event/g) ?? []).length };
}
