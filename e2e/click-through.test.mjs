// What the real window takes and what falls through to the window beneath, by
// real X clicks: the character's box with its margin (8 px outside still ours,
// 9 px through), the shown bubble, the quick-chat field (all of the window
// while it has focus), the whole window while the panel is open, and the same
// again after the character's size changed.

import {
  appTest,
  check,
  clickRecorder,
  equal,
  newUser,
  onboardingAnswers,
  openPanel,
  sleep,
  steadyWindow,
  stop,
  waitFor,
  withSession,
  xdotool,
} from "./lib/harness.mjs";

// The page records the presses it receives, in its own coordinates.
const recordPresses = (session) =>
  session.script(`window.__presses = [];
    if (!window.__pressRecorder) {
      window.__pressRecorder = (e) => window.__presses.push([e.clientX, e.clientY]);
      window.addEventListener("pointerdown", window.__pressRecorder, true);
    }`);

// Once the page has stopped sending new input regions for a moment.
async function regionSettled(session) {
  const sent = () => session.script(`return window.__TAVIZO_PAGE_STATS__.shellCallsByCommand()["plugin:window|set_input_region"] ?? 0`);
  let last = -1;
  let since = Date.now();
  await waitFor(
    "a settled input region",
    async () => {
      const now = await sent();
      if (now !== last) {
        last = now;
        since = Date.now();
      }
      return now > 0 && Date.now() - since >= 400;
    },
    15000,
    100,
  );
}

// The character button's laid-out box in the page (its float and sway left out).
const characterBox = (session) =>
  session.script(`const e = document.querySelector('[data-testid="character"]');
    const o = e.offsetParent.getBoundingClientRect();
    return { left: o.left + e.offsetLeft, top: o.top + e.offsetTop, width: e.offsetWidth, height: e.offsetHeight };`);

const boxOf = (session, testId) =>
  session.script(`const e = document.querySelector('[data-testid="${testId}"]');
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };`);

function clicker(session, beneath) {
  // One real click at a point of the window; says who got it.
  return async (win, x, y) => {
    const before = beneath.presses();
    await recordPresses(session);
    xdotool("mousemove", String(win.x + x), String(win.y + y));
    await sleep(120);
    xdotool("click", "1");
    const who = await waitFor(
      `the press at (${x}, ${y})`,
      async () => {
        if (beneath.presses() > before) return "beneath";
        const presses = await session.script("return window.__presses");
        return presses.length > 0 ? "window" : null;
      },
      5000,
    );
    await sleep(150); // the release, and anything the press set off
    return who;
  };
}

// Around the character's box: its margin is max(4, 8 x scale) px, bounds
// included (at scale 1: 8 px outside is ours, 9 px goes through).
async function checkCharacterMargin(session, click, win, scale, what) {
  const box = await characterBox(session);
  const inside = Math.floor(Math.max(4, 8 * scale));
  const through = inside + 1;
  const mid = { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  const right = box.left + box.width;
  const bottom = box.top + box.height;
  const cases = [
    [`${inside} px left`, box.left - inside, mid.y, "window"],
    [`${through} px left`, box.left - through, mid.y, "beneath"],
    [`${inside} px right`, right + inside, mid.y, "window"],
    [`${through} px right`, right + through, mid.y, "beneath"],
    [`${inside} px below`, mid.x - 40, bottom + inside, "window"],
    [`${through} px below`, mid.x - 40, bottom + through, "beneath"],
  ];
  for (const [where, x, y, expected] of cases) {
    check(x >= 0 && x < win.width && y >= 0 && y < win.height, `${what}: ${where} (${x}, ${y}) lies in the window ${win.width} x ${win.height}`);
    equal(await click(win, x, y), expected, `${what}: a click ${where} of the character`);
  }
  return box;
}

const compactWindow = (width, height) => steadyWindow((b) => b.width === width && b.height === height);

appTest("the window takes clicks on the character, the bubble and the field, and lets the rest through", async () => {
  const user = newUser("click-through");
  const beneath = clickRecorder();
  try {
    await waitFor("the window beneath", () => xdotool("search", "--onlyvisible", "--name", "^Event Tester$") !== "");
    await withSession(user, async (session) => {
      const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo" }));
      check(done.ok, `complete_onboarding failed: ${done.error}`);
      await session.script("location.reload()");
      await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
      const click = clicker(session, beneath);

      // Scale 1: a character of 188 px in a 212 x 360 window.
      let win = await compactWindow(212, 360);
      await regionSettled(session);
      await checkCharacterMargin(session, click, win, 1, "scale 1");

      // Far from everything: through.
      equal(await click(win, 2, 350), "beneath", "a click in the empty corner");

      // A click on the character shows a click line: the bubble is ours, beside it is not.
      equal(await click(win, 106, 96), "window", "a click on the character");
      const bubble = await waitFor("the placed bubble", async () => {
        const b = await boxOf(session, "bubble");
        const placed = await session.script(`const e = document.querySelector('[data-testid="bubble"]'); return !!e && e.style.opacity !== "0";`);
        return b && placed && b.width > 0 ? b : null;
      });
      await regionSettled(session);
      equal(await click(win, Math.round(bubble.left + bubble.width / 2), Math.round(bubble.top + bubble.height / 2)), "window", "a click on the bubble");
      const besideBubble = Math.floor(bubble.left) - 6;
      if (besideBubble >= 0 && bubble.top > 200) {
        equal(await click(win, besideBubble, Math.round(bubble.top + bubble.height / 2)), "beneath", "a click 6 px beside the bubble");
      }
      await waitFor("the bubble to hide", async () => !(await boxOf(session, "bubble")), 15000);
      await regionSettled(session);

      // The quick-chat field is ours; while it has focus the whole window is.
      const field = await boxOf(session, "quick-chat");
      equal(await click(win, Math.round(field.left + field.width / 2), Math.round(field.top + field.height / 2)), "window", "a click on the field");
      await waitFor("the focused field", () => session.script(`return document.activeElement?.dataset?.testid === "quick-chat"`));
      await regionSettled(session);
      equal(await click(win, 2, 350), "window", "a click in the corner while the field has focus");
      await session.script(`document.activeElement.blur()`);
      await regionSettled(session);
      equal(await click(win, 2, 350), "beneath", "a click in the corner once the field lost focus");

      // The open panel takes the whole window.
      await openPanel(session);
      const expanded = await steadyWindow((b) => b.width > 600);
      await regionSettled(session);
      await recordPresses(session);
      for (const [x, y] of [
        [3, 3],
        [expanded.width - 4, 3],
        [3, expanded.height - 4],
      ]) {
        equal(await click(expanded, x, y), "window", `a click at (${x}, ${y}) of the expanded window`);
      }

      // A bigger character (the settings' size slider, by keyboard), then back to compact.
      await session.script(`document.querySelector('[data-testid="panel-settings"]').click()`);
      await waitFor("the size slider", () => session.script(`return !!document.querySelector('[data-testid="scale-slider"]')`));
      await session.script(`document.querySelector('[data-testid="scale-slider"]').focus()`);
      for (let i = 0; i < 4; i += 1) {
        xdotool("key", "Right");
        await sleep(80);
      }
      await waitFor("the new size", async () => (await session.invoke("bootstrap_voxa")).value.settings.scale === 1.2);
      await session.script(`document.querySelector('[data-testid="panel-close"]').click()`);
      // 188 x 1.2 = 226: a window of 250 x 398.
      win = await compactWindow(250, 398);
      await regionSettled(session);
      const bigger = await checkCharacterMargin(session, click, win, 1.2, "scale 1.2 (a margin of 9.6 px)");
      equal([bigger.width, bigger.height], [226, 226], "the character's size at scale 1.2");
      equal(await click(win, 2, win.height - 10), "beneath", "a click in the empty corner at scale 1.2");
    });
  } finally {
    stop(beneath.child);
  }
});
