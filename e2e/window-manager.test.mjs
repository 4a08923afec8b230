// The window under a window manager (openbox) and a compositor, as on a
// desktop: the window manager moves the window during a drag, and it keeps
// a panel's strip of the screen out of the work area.

import { appTest, appWindow, check, geometry, newUser, onboardingAnswers, openPanel, sleep, steadyWindow, waitFor, withSession, xdotool } from "./lib/harness.mjs";
import { drag, startCompositor, startWindowManager, workArea } from "./lib/desktop.mjs";

// The desktop keeps 60 px at the bottom for its panel.
const kPanelStrip = 60;
let desktop = null;
const managed = async () => {
  desktop ??= { compositor: await startCompositor(), wm: await startWindowManager({ margins: { bottom: kPanelStrip } }) };
};

// The sizes the page asks for. A window manager that enforces a new minimum
// from the window's old size must not win over the size sent with it.
const kOnboarding = { width: 694, height: 560 };
const kPanel = { width: 694, height: 560 };
const sizeOf = (b) => `${b.width} x ${b.height}`;

async function pastOnboarding(session) {
  const card = await steadyWindow((b) => b.width >= 640, { holdMs: 1000 });
  check(sizeOf(card) === sizeOf(kOnboarding), `the onboarding window is ${sizeOf(card)}, asked ${sizeOf(kOnboarding)}`);
  const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo" }));
  check(done.ok, `complete_onboarding failed: ${done.error}`);
  await session.script("location.reload()");
  await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
  return steadyWindow((b) => b.width === 212 && b.height === 360);
}

const characterCentre = async (session, win) => {
  const r = await session.script(`const r = document.querySelector('[data-testid="character"]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  return { x: win.x + Math.round(r.x), y: win.y + Math.round(r.y) };
};

appTest("after a drag the stored place is where the window manager left the window", async () => {
  await managed();
  await withSession(
    newUser("wm-drag"),
    async (session) => {
      const win = await pastOnboarding(session);
      const from = await characterCentre(session, win);
      await drag(from, { x: from.x + 380, y: from.y + 240 });
      const moved = await steadyWindow((b) => Math.abs(b.x - win.x) > 200);
      await sleep(1000);
      const stored = (await session.invoke("bootstrap_voxa")).value.settings;
      check(stored.position_x === moved.x && stored.position_y === moved.y, `stored (${stored.position_x}, ${stored.position_y}), the window stands at (${moved.x}, ${moved.y})`);
    },
    { dbus: true },
  );
});

appTest("the panel opened 100 px above the bottom of the work area lies inside it", async () => {
  await managed();
  const area = workArea();
  check(area && area.height < 1024, `the window manager announces a work area without its panel strip: ${JSON.stringify(area)}`);
  await withSession(
    newUser("wm-panel"),
    async (session) => {
      let win = await pastOnboarding(session);
      // The character's centre 100 px above the work area's bottom edge.
      const centre = await characterCentre(session, win);
      const wanted = { x: 400 + (centre.x - win.x), y: area.y + area.height - 100 };
      xdotool("windowmove", appWindow(), String(wanted.x - (centre.x - win.x)), String(wanted.y - (centre.y - win.y)));
      win = await steadyWindow((b) => b.width === 212);
      const placed = await characterCentre(session, win);
      // The resting float moves the drawn figure by a few pixels, so both
      // measurements of its centre can differ by that much.
      check(Math.abs(placed.y - wanted.y) <= 6, `the character stands 100 px above the work area's bottom (${placed.y} for ${wanted.y})`);

      await openPanel(session);
      const box = await steadyWindow((b) => b.width >= 640, { holdMs: 1000 });
      check(sizeOf(box) === sizeOf(kPanel), `the panel's window is ${sizeOf(box)}, asked ${sizeOf(kPanel)}`);
      const inside = box.x >= area.x && box.y >= area.y && box.x + box.width <= area.x + area.width && box.y + box.height <= area.y + area.height;
      check(inside, `the panel's window ${JSON.stringify(box)} lies inside the work area ${JSON.stringify(area)}`);
      // And its send button can be reached.
      const send = await session.script(`const b = document.querySelector('[data-testid="panel"] button[type="submit"], [data-testid="send"]'); if (!b) return null; const r = b.getBoundingClientRect(); return r.bottom;`);
      if (send !== null) check(box.y + send <= area.y + area.height, `the send button's bottom ${box.y + send} is above the work area's edge`);
      check(geometry(appWindow()).height === box.height, "the window keeps its size");
    },
    { dbus: true },
  );
});
