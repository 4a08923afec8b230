// Dragging the companion and opening its panel with real X input, first on a
// bare X server, then under a window manager (openbox) with a compositor, as
// on a desktop: every drag moves the window by the pointer's travel and is
// answered as a drag, a click after them as a click, and the panel opens
// around the character without moving it.

import { appTest, appWindow, check, equal, geometry, newUser, onboardingAnswers, openPanel, recordBubbles, sleep, steadyWindow, waitFor, withSession, xdotool } from "./lib/harness.mjs";
import { drag, startCompositor, startWindowManager } from "./lib/desktop.mjs";

// The openers every English drag line starts with.
const kDragOpeners = [
  "Whoosh, position updated.",
  "Nice, smooth drag.",
  "Okay, I am sliding with you.",
  "Yay, new spot unlocked.",
  "Great, you moved me again.",
  "Hehe, desktop road trip mode.",
  "Cool, my position is now updated.",
  "That move was clean.",
];
const isDragLine = (text) => kDragOpeners.some((o) => text.startsWith(o));

async function pastOnboarding(session) {
  await steadyWindow((b) => b.width >= 640, { holdMs: 1000 });
  const done = await session.invoke("complete_onboarding", onboardingAnswers());
  check(done.ok, `complete_onboarding failed: ${done.error}`);
  await session.script("location.reload()");
  await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
  return steadyWindow((b) => b.width === 212 && b.height === 360);
}

// The character's centre on the screen: the window's place read through X,
// the character's place in it from the page (where it is laid out: the
// figure floats a few pixels around it).
async function characterOnScreen(session) {
  const win = geometry(appWindow());
  const r = await session.script(`const r = document.querySelector('.tavizo-character-group').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  return { x: Math.round(win.x + r.x), y: Math.round(win.y + r.y), win };
}

// Four drags in different directions, then a click.
const kTravels = [
  { x: 240, y: 90 },
  { x: -180, y: 130 },
  { x: 150, y: -170 },
  { x: -200, y: -40 },
];

async function dragsAndAClick(session) {
  const bubbles = await recordBubbles(session);
  let seen = 0;
  const nextLine = (what) =>
    waitFor(what, async () => {
      const all = await bubbles();
      if (all.length <= seen) return null;
      seen = all.length;
      return all.at(-1);
    }, 10000);
  for (const [i, travel] of kTravels.entries()) {
    const before = await characterOnScreen(session);
    const from = { x: Math.round(before.x), y: Math.round(before.y) };
    await drag(from, { x: from.x + travel.x, y: from.y + travel.y });
    const after = await steadyWindow((b) => b.x !== before.win.x || b.y !== before.win.y).catch(() => geometry(appWindow()));
    equal({ x: after.x - before.win.x, y: after.y - before.win.y }, travel, `drag ${i + 1} moves the window by the pointer's travel`);
    const line = await nextLine(`the line of drag ${i + 1}`);
    check(isDragLine(line), `drag ${i + 1} is answered as a drag: ${JSON.stringify(line)}`);
    await sleep(400);
  }
  // A single click on the character, where it now stands.
  const at = await characterOnScreen(session);
  xdotool("mousemove", String(Math.round(at.x)), String(Math.round(at.y)));
  await sleep(300);
  xdotool("click", "1");
  const line = await nextLine("the click's line");
  check(!isDragLine(line), `the click is answered as a click: ${JSON.stringify(line)}`);
  const still = geometry(appWindow());
  equal({ x: still.x, y: still.y }, { x: at.win.x, y: at.win.y }, "a click does not move the window");
}

// Opens and closes the panel ten times from where the character stands; it
// keeps its screen place to the pixel while the panel is open, and every close
// puts the window back where it started.
async function panelKeepsThePlace(session) {
  const start = await characterOnScreen(session);
  for (let i = 0; i < 10; i++) {
    await openPanel(session);
    await steadyWindow((b) => b.width >= 640);
    const open = await characterOnScreen(session);
    equal({ x: open.x, y: open.y }, { x: start.x, y: start.y }, `open ${i + 1}: the character's screen place`);
    await session.click("panel-close");
    const closed = await steadyWindow((b) => b.width === 212);
    equal({ x: closed.x, y: closed.y }, { x: start.win.x, y: start.win.y }, `close ${i + 1}: the window's place`);
  }
}

// Puts the compact window where the expanded one fits around the character.
async function placeCompact(session, x, y) {
  xdotool("windowmove", appWindow(), String(x), String(y));
  await steadyWindow((b) => b.x === x && b.y === y);
  // The page reads its new place at the next change; give it a moment.
  await sleep(300);
}

appTest("without a window manager every drag moves the window and a click after them is a click", () =>
  withSession(newUser("drag-bare"), async (session) => {
    await pastOnboarding(session);
    await placeCompact(session, 380, 300);
    await dragsAndAClick(session);
  }),
);

appTest("without a window manager the panel keeps the character's place, ten times over", () =>
  withSession(newUser("panel-bare"), async (session) => {
    await pastOnboarding(session);
    await placeCompact(session, 300, 260);
    await panelKeepsThePlace(session);
  }),
);

let desktop = null;
const managed = async () => {
  desktop ??= { compositor: await startCompositor(), wm: await startWindowManager() };
};

appTest("under openbox every drag moves the window and a click after them is a click", async () => {
  await managed();
  await withSession(
    newUser("drag-openbox"),
    async (session) => {
      await pastOnboarding(session);
      await placeCompact(session, 380, 300);
      await dragsAndAClick(session);
    },
    { dbus: true },
  );
});

appTest("under openbox the panel keeps the character's place, ten times over", async () => {
  await managed();
  await withSession(
    newUser("panel-openbox"),
    async (session) => {
      await pastOnboarding(session);
      await placeCompact(session, 300, 260);
      await panelKeepsThePlace(session);
    },
    { dbus: true },
  );
});
