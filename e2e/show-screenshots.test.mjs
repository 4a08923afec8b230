// Screenshots of the real compact window under a compositor while the
// companion puts on a show (started from the panel's play button) and after
// it ended, in both languages, with the figure's parts checked on the way:
// the face's eyes and mouth are drawn, nothing of it is left behind.
// They land in $TAVIZO_SCREENSHOTS/real-window/ (make test-e2e names the folder).

import path from "node:path";

import { appTest, check, newUser, onboardingAnswers, openPanel, sleep, steadyWindow, waitFor, withSession } from "./lib/harness.mjs";
import { captureScreen, notDesktopShare, startCompositor } from "./lib/desktop.mjs";
import { savePng, screenshotDir } from "./lib/screenshot.mjs";

let compositor = null;
const margin = 24;

function shoot(name, box) {
  const image = captureScreen({ x: box.x - margin, y: box.y - margin, width: box.width + 2 * margin, height: box.height + 2 * margin });
  const file = path.join(screenshotDir("real-window"), `${name}.png`);
  savePng(image, file);
  console.log(`real-window screenshot: ${file}`);
  return image;
}

const SHOW = /\bkesto-(dance(-lg)?|sing(-lg)?|spin|show)\b/;
const characterClass = (session) => session.script(`return document.querySelector('[data-testid="character"]').className`);
// The figure's parts as drawn: its layers, the eyes and the mouth.
const parts = (session) =>
  session.script(`const f = document.querySelector(".kesto-figure");
    return { layers: f.querySelectorAll(".kesto-figure-svg").length, eyes: f.querySelectorAll(".kesto-eyes ellipse").length, mouths: f.querySelectorAll(".kesto-mouth > *").length };`);

for (const language of ["en", "id"]) {
  appTest(
    `the companion's show in the real window in ${language === "en" ? "English" : "Indonesian"}`,
    async () => {
      compositor ??= await startCompositor();
      await withSession(newUser(`show-shots-${language}`), async (session) => {
        const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo", language }));
        check(done.ok, `complete_onboarding failed: ${done.error}`);
        await session.script("location.reload()");
        await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
        await steadyWindow((b) => b.width === 212);

        await openPanel(session);
        await steadyWindow((b) => b.width >= 640);
        await session.click("pet-play");
        const show = await waitFor("a show", async () => (await characterClass(session)).match(SHOW)?.[0] ?? null, 15000);
        await session.click("panel-close");
        const win = await steadyWindow((b) => b.width === 212);
        await sleep(1200);
        check(SHOW.test(await characterClass(session)), `${show} still runs in the compact window`);
        const during = shoot(`${language}-compact-show`, win);
        check(notDesktopShare(during) > 0.05, "the companion is drawn during the show");
        const drawn = await parts(session);
        check(drawn.eyes >= 12 && drawn.mouths === 1, `the face is drawn whole during the show: ${JSON.stringify(drawn)}`);

        // A show lasts 14 to 58 s.
        await waitFor("the end of the show", async () => !SHOW.test(await characterClass(session)), 70000, 250);
        await sleep(1500);
        const after = shoot(`${language}-compact-after-show`, win);
        check(notDesktopShare(after) > 0.05, "the companion is drawn after the show");
        const rest = await parts(session);
        check(rest.mouths === 1 && (rest.eyes >= 12 || rest.eyes === 0), `the face is drawn whole after the show: ${JSON.stringify(rest)}`);
      });
    },
    { timeout: 200_000 },
  );
}
