// A click on the companion while an idle motion carries it away from its
// laid-out box, by real X input: left alone, the companion starts an idle
// motion or a show once 85 s passed without input, and the window's input
// region follows the figure, so a press where the figure is drawn reaches the
// window (and one far from it still falls through).

import { appTest, check, clickRecorder, equal, newUser, onboardingAnswers, sleep, steadyWindow, stop, waitFor, withSession, xdotool } from "./lib/harness.mjs";

// The motions that carry the whole character (idle motions and shows); the
// float holds still at rest and the activity motions barely move.
const CARRIED = /\bkesto-(idle-[a-z]+|dance(-lg)?|sing(-lg)?|spin|show|tier-[a-z]+)\b/;

// The character's laid-out box in the page (its motion left out).
const laidOut = (session) =>
  session.script(`const e = document.querySelector('[data-testid="character"]');
    const o = e.offsetParent.getBoundingClientRect();
    return { left: o.left + e.offsetLeft, top: o.top + e.offsetTop, width: e.offsetWidth, height: e.offsetHeight };`);

// Where the character is drawn, sampled every animation frame for a while:
// for each side of its laid-out box, how far the drawing reached past it
// and where it was drawn then.
const farthestDrawn = (session, box, ms) =>
  session.run(
    `const [box, ms] = args;
     const e = document.querySelector('[data-testid="character"]');
     const best = {};
     const started = performance.now();
     while (performance.now() - started < ms) {
       await new Promise((resolve) => requestAnimationFrame(resolve));
       const r = e.getBoundingClientRect();
       const sides = {
         left: box.left - r.left,
         right: r.right - (box.left + box.width),
         top: box.top - r.top,
         bottom: r.bottom - (box.top + box.height),
       };
       for (const [side, out] of Object.entries(sides))
         if (!best[side] || out > best[side].out) best[side] = { side, out, rect: { left: r.left, top: r.top, right: r.right, bottom: r.bottom } };
     }
     return best;`,
    [box, ms],
  );

appTest(
  "a click on the companion where an idle motion has carried it reaches the window",
  async () => {
    const beneath = clickRecorder();
    try {
      await waitFor("the window beneath", () => xdotool("search", "--onlyvisible", "--name", "^Event Tester$") !== "");
      // The pointer far from the companion's window: no input reaches it.
      xdotool("mousemove", "1270", "1010");
      await withSession(newUser("idle-motion-click"), async (session) => {
        const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo" }));
        check(done.ok, `complete_onboarding failed: ${done.error}`);
        await session.script("location.reload()");
        await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
        // The page's coins all land low from here on: each idle tick after the
        // 85 s then starts a motion (a tick passes on a draw above 0.36), and
        // the motions drawn come from the front of the pool, where those that
        // carry the figure farthest stand. Left to chance a run can see no
        // motion in its first four minutes, and then a nap holds them off.
        await session.script(`const draw = Math.random; Math.random = () => draw() * 0.36;`);
        const win = await steadyWindow((b) => b.width === 212 && b.height === 360);
        const box = await laidOut(session);
        // A point the drawn figure covered, 10 px beyond the box, where the
        // laid-out box with its 8 px margin alone would let the press through.
        const clickPoint = ({ side, rect }) => {
          const midX = Math.round((Math.max(rect.left, box.left) + Math.min(rect.right, box.left + box.width)) / 2);
          const midY = Math.round((Math.max(rect.top, box.top) + Math.min(rect.bottom, box.top + box.height)) / 2);
          return {
            left: [Math.floor(box.left) - 10, midY],
            right: [Math.ceil(box.left + box.width) + 10, midY],
            top: [midX, Math.floor(box.top) - 10],
            bottom: [midX, Math.ceil(box.top + box.height) + 10],
          }[side];
        };
        const inWindow = ([x, y]) => x >= 0 && x < win.width && y >= 0 && y < win.height;

        // Left alone, an idle motion or a show starts about every minute once
        // 85 s passed; the first that carries the figure more than 10 px out
        // of its box is taken (some only sway within it).
        const className = () => session.script(`return document.querySelector('[data-testid="character"]').className`);
        let motion = null;
        let seen = null;
        for (const started = Date.now(); seen === null && Date.now() - started < 240_000; ) {
          motion = await waitFor("an idle motion", async () => (await className()).match(CARRIED)?.[0] ?? null, 240_000, 250);
          // The input region it brings reaches the host within a moment.
          await sleep(600);
          const reached = await farthestDrawn(session, box, 1500);
          const farthest = Object.values(reached)
            // Below the box lies the quick-chat field, a hit area of its own.
            .filter((r) => r.side !== "bottom" && r.out >= 11 && inWindow(clickPoint(r)))
            .sort((a, b) => b.out - a.out)[0];
          if (farthest && (await className()).includes(motion)) seen = farthest;
          else await waitFor(`the end of ${motion}`, async () => !(await className()).includes(motion), 70_000, 250);
        }
        check(seen !== null, `an idle motion carried the character more than 10 px out of its box (the last: ${motion})`);

        const at = clickPoint(seen);
        const press = async ([x, y]) => {
          const before = beneath.presses();
          await session.script(`window.__presses = 0; window.addEventListener("pointerdown", () => window.__presses++, { capture: true, once: true });`);
          // Move and press at once: the press lands under the region the motion set.
          xdotool("mousemove", String(win.x + x), String(win.y + y), "click", "1");
          return waitFor(
            `the press at (${x}, ${y})`,
            async () => (beneath.presses() > before ? "beneath" : (await session.script("return window.__presses")) > 0 ? "window" : null),
            5000,
          );
        };
        equal(await press(at), "window", `a click ${seen.side} of the laid-out box, on the figure ${motion} carried there (${JSON.stringify(seen)})`);
        equal(await press([2, win.height - 10]), "beneath", "a click in the empty corner during the motion");
      });
    } finally {
      stop(beneath.child);
    }
  },
  { timeout: 300_000 },
);
