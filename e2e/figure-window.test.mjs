// The companion as the real binary draws it: past onboarding, the window
// (created at 240 x 240, then sized by the page for its compact mode) shows the
// figure (a light shell around a dark face screen) on a see-through
// background. The shot is kept in $TAVIZO_SCREENSHOTS/figure-window/.

import path from "node:path";

import { appTest, appWindow, check, equal, geometry, newUser, onboardingAnswers, sleep, waitFor, withSession } from "./lib/harness.mjs";
import { captureWindow, coverage, edgeColour, savePng, screenshotDir } from "./lib/screenshot.mjs";

const onboarding = onboardingAnswers({ kestoName: "Tavizo" });

// The colours follow the companion's evolution look, so only their lightness
// is checked: a dark face screen inside a light shell (straight alpha).
const luma = (r, g, b) => 0.3 * r + 0.59 * g + 0.11 * b;
const isScreen = (r, g, b, a) => a > 200 && luma(r, g, b) < 80;
const isShell = (r, g, b, a) => a > 200 && luma(r, g, b) > 190;

function count(image, box, test) {
  let n = 0;
  for (let y = box.top; y < box.top + box.height; y++)
    for (let x = box.left; x < box.left + box.width; x++) {
      const at = (y * image.width + x) * 4;
      if (test(image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3])) n++;
    }
  return n;
}

appTest("past onboarding the compact window shows the figure on a see-through background", () =>
  withSession(
    newUser("figure-window"),
    async (session) => {
      const done = await session.invoke("complete_onboarding", onboarding);
      check(done.ok, `complete_onboarding failed: ${done.error}`);
      await session.script("location.reload()");
      await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));

      const id = appWindow();
      // At scale 1 the character is 188 px and the compact window 188 + 24 by 188 + 172.
      const compact = [212, 360];
      let last = null;
      await waitFor("the compact window", () => {
        last = geometry(id);
        return last.width === compact[0] && last.height === compact[1];
      }).catch((error) => {
        throw new Error(`${error.message} (the window is ${last?.width} x ${last?.height})`);
      });
      // The character's box in the window (CSS pixels are device pixels at scale 1).
      const box = await waitFor("the drawn character", () =>
        session.script(`const e = document.querySelector('[data-testid="character"] svg');
          if (!e) return null;
          const r = e.getBoundingClientRect();
          return r.width > 0 ? { left: Math.round(r.left), top: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) } : null;`),
      );
      // The middle of the character's box is covered by the drawing (the
      // figure moves by up to about 16 px, so not all of it every time). On a
      // loaded machine the first frame after the page has laid out can come
      // a moment later: shots are taken until it shows, for a few seconds.
      await sleep(1500);
      let image, background, inner, covered;
      for (const started = Date.now(); ; await sleep(250)) {
        image = captureWindow(id);
        background = edgeColour(image);
        inner = {
          left: Math.max(0, box.left + Math.round(box.width * 0.25)),
          top: Math.max(0, box.top + Math.round(box.height * 0.25)),
          width: Math.round(box.width * 0.5),
          height: Math.round(box.height * 0.5),
        };
        inner.width = Math.min(inner.width, image.width - inner.left);
        inner.height = Math.min(inner.height, image.height - inner.top);
        covered = coverage(image, inner, background);
        if (covered > 0.6 || Date.now() - started > 8000) break;
      }
      const file = savePng(image, path.join(screenshotDir("figure-window"), "compact-idle.png"));
      console.log(`figure window screenshot: ${file}`);

      equal([image.width, image.height], compact, "window size");
      equal(background[3], 0, "alpha of the window's background (see-through around the figure)");
      check(covered > 0.6, `the middle of the figure is drawn: ${(covered * 100).toFixed(1)} % of its pixels differ from the background`);

      // And it is the robot: a dark face screen inside a light shell.
      const whole = {
        left: Math.max(0, box.left),
        top: Math.max(0, box.top),
        width: Math.min(box.width, image.width - Math.max(0, box.left)),
        height: Math.min(box.height, image.height - Math.max(0, box.top)),
      };
      const screen = count(image, inner, isScreen);
      const shell = count(image, whole, isShell);
      console.log(`figure window: ${(covered * 100).toFixed(1)} % of the middle drawn, ${screen} screen and ${shell} shell pixels`);
      check(screen > inner.width * inner.height * 0.2, `face screen pixels in the middle: ${screen}`);
      check(shell > 400, `shell pixels around it: ${shell}`);
    },
    { dbus: true },
  ),
);
