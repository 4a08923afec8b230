// The panel as the screen shows it, read back from the composited screen:
// the window grows from compact to expanded when the panel opens, and what
// the new, larger view shows must reach the screen at once and stay there
// while the companion blinks and changes its face beside it: the newly
// opened panel, the panel opened again after a close, and the settings view.

import { appTest, check, newUser, onboardingAnswers, openPanel, sleep, steadyWindow, waitFor, withSession } from "./lib/harness.mjs";
import { captureScreen, notDesktopShare, startCompositor } from "./lib/desktop.mjs";

let compositor = null;

const rectOf = (session, selector) =>
  session.script(`const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return null;
    const r = e.getBoundingClientRect(); return r.width > 0 ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;`);

// The inner part of an element's box on the screen (CSS pixels are screen
// pixels at scale 1), clear of rounded corners and soft edges.
const inner = (win, r, inset = 16) => ({
  x: win.x + Math.round(r.left) + inset,
  y: win.y + Math.round(r.top) + inset,
  width: Math.round(r.width) - 2 * inset,
  height: Math.round(r.height) - 2 * inset,
});

const percent = (share) => `${(share * 100).toFixed(1)} %`;

// The element is painted on the screen (at least `least` of its inner box is
// not the desktop) and stays painted for a few seconds while the page keeps
// drawing frames of its own (blinks, faces). The character's box holds some
// desktop around the figure; the panel and the settings cover theirs.
async function staysPainted(session, win, selector, what, least = 0.9) {
  const box = inner(win, await waitFor(what, () => rectOf(session, selector), 10000));
  const share = () => notDesktopShare(captureScreen(box));
  // Its entrance first; a panel left blank stays at the desktop's grey.
  await waitFor(`${what} on the screen`, () => share() >= least, 20000, 300).catch(() => {
    throw new Error(`${what} is not painted: ${percent(share())} of its box shows anything but the desktop`);
  });
  for (let i = 0; i < 10; i++) {
    await sleep(600);
    const now = share();
    check(now >= least, `${what} was painted, then ${percent(now)} of its box still shows it (${i + 1} of 10)`);
  }
}

appTest(
  "the opened panel, the panel opened again and the settings are painted on the screen",
  async () => {
    compositor ??= await startCompositor();
    await withSession(
      newUser("panel-paint"),
      async (session) => {
        const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo" }));
        check(done.ok, `complete_onboarding failed: ${done.error}`);
        await session.script("location.reload()");
        await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
        let win = await steadyWindow((b) => b.width === 212);
        await sleep(800);

        await openPanel(session);
        win = await steadyWindow((b) => b.width >= 640);
        await staysPainted(session, win, '[data-testid="panel"]', "the newly opened panel");
        await staysPainted(session, win, '[data-testid="character"]', "the character beside the panel", 0.3);

        await session.click("panel-close");
        win = await steadyWindow((b) => b.width === 212);
        await staysPainted(session, win, '[data-testid="character"]', "the character after the close", 0.3);

        await openPanel(session);
        win = await steadyWindow((b) => b.width >= 640);
        await staysPainted(session, win, '[data-testid="panel"]', "the panel opened again");

        await session.click("panel-settings");
        await waitFor("the settings", () => session.script(`return !!document.querySelector('[data-testid="modal-settings"] select')`));
        await staysPainted(session, win, '[data-testid="modal-settings"]', "the settings view");
      },
      { dbus: true },
    );
  },
  { timeout: 180_000 },
);
