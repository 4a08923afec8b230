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
// the sample that lies farthest outside its laid-out box, and how far.
const farthestDrawn = (session, box, ms) =>
  session.run(
    `const [box, ms] = args;
     const e = document.querySelector('[data-testid="character"]');
     let best = null;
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
         if (!best || out > best.out) best = { side, out, rect: { left: r.left, top: r.top, right: r.right, bottom: r.bottom } };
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
        const win = await steadyWindow((b) => b.width === 212 && b.height === 360);
        const box = await laidOut(session);

        // Left alone, an idle motion or a show starts within a few minutes.
        const motion = await waitFor(
          "an idle motion",
          async () => (await session.script(`return document.querySelector('[data-testid="character"]').className`)).match(CARRIED)?.[0] ?? null,
          200_000,
          250,
        );
        // The input region it brings reaches the host within a moment.
        await sleep(600);
        const seen = await farthestDrawn(session, box, 1500);
        check(seen && seen.out >= 11, `${motion} carries the character more than 10 px out of its box (${JSON.stringify(seen)})`);
        check(CARRIED.test(await session.script(`return document.querySelector('[data-testid="character"]').className`)), `${motion} still runs`);

        // A point the drawn figure covered, 10 px beyond the box, where the
        // laid-out box with its 8 px margin alone would let the press through.
        const { side, rect } = seen;
        const midX = Math.round((Math.max(rect.left, box.left) + Math.min(rect.right, box.left + box.width)) / 2);
        const midY = Math.round((Math.max(rect.top, box.top) + Math.min(rect.bottom, box.top + box.height)) / 2);
        const at = {
          left: [Math.floor(box.left) - 10, midY],
          right: [Math.ceil(box.left + box.width) + 10, midY],
          top: [midX, Math.floor(box.top) - 10],
          bottom: [midX, Math.ceil(box.top + box.height) + 10],
        }[side];
        check(at[0] >= 0 && at[0] < win.width && at[1] >= 0 && at[1] < win.height, `the point ${at} lies in the window`);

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
        equal(await press(at), "window", `a click ${side} of the laid-out box, on the figure ${motion} carried there`);
        equal(await press([2, win.height - 10]), "beneath", "a click in the empty corner during the motion");
      });
    } finally {
      stop(beneath.child);
    }
  },
  { timeout: 280_000 },
);
