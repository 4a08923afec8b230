// Real pointer input of the X server on the page's elements.

import { spawnSync } from "node:child_process";

import { appWindow, currentDisplay, scriptDialog, steadyWindow, xdotool } from "./display.mjs";
import { sleep, waitFor } from "./processes.mjs";

// A real double click at the centre of the element with this test id, once the
// page has placed its window (a click at the old place would miss).
export async function doubleClick(session, testId) {
  await steadyWindow();
  const [x, y] = await waitFor(testId, () =>
    session.script(
      `const e = document.querySelector('[data-testid="${testId}"]'); if (!e) return null; const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
    ),
  );
  xdotool("mousemove", "--window", appWindow(), String(x), String(y));
  await sleep(400); // the click-through poll sees the pointer over the character
  xdotool("click", "--repeat", "2", "--delay", "60", "1");
}

// Opens the companion panel with a double click on the character. On a loaded
// machine the click-through poll can still be letting the pointer through when
// the clicks come, so the double click is made again until the panel shows.
export function openPanel(session, ms = 30000) {
  const shown = () => session.script(`return !!document.querySelector('[data-testid="panel"]')`);
  return waitFor(
    "the panel",
    async () => {
      if (await shown()) return true;
      await doubleClick(session, "character");
      return waitFor("the panel", shown, 2500).catch(() => false);
    },
    ms,
  );
}

// Waits for the app's own question and answers it with the keyboard, as a
// user does: Return takes the default button (OK), Escape cancels. Returns
// what X says of the dialog: its title and the window it belongs to.
export async function answerScriptDialog(accept, { before = null } = {}) {
  const dialog = await waitFor("the app's question", () => scriptDialog(), 20000);
  const xprop = spawnSync("xprop", ["-id", dialog, "WM_NAME", "WM_TRANSIENT_FOR"], { env: { ...process.env, DISPLAY: currentDisplay() }, encoding: "utf8", timeout: 5000 }).stdout ?? "";
  const title = /WM_NAME\(\w+\) = "(.*)"/.exec(xprop)?.[1] ?? null;
  const owner = /window id # (0x[0-9a-f]+)/i.exec(xprop)?.[1] ?? null;
  await sleep(400);
  if (before) await before(dialog);
  xdotool("windowfocus", "--sync", dialog);
  await sleep(200);
  xdotool("key", accept ? "Return" : "Escape");
  await waitFor("the question to close", () => scriptDialog() === null, 10000);
  return { title, owner: owner === null ? null : String(Number.parseInt(owner, 16)) };
}

// A real click at the centre of the element with this test id (no WebDriver
// click, which would wait on a question the click raises).
export async function clickOnScreen(session, testId) {
  const [x, y] = await waitFor(testId, () =>
    session.script(
      `const e = document.querySelector('[data-testid="${testId}"]'); if (!e) return null; e.scrollIntoView({ block: "center" }); const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
    ),
  );
  xdotool("mousemove", "--window", appWindow(), String(x), String(y));
  await sleep(300);
  xdotool("click", "1");
}
