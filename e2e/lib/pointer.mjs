// Real pointer input of the X server on the page's elements.

import { appWindow, steadyWindow, xdotool } from "./display.mjs";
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
