// Screenshots of the real window as the screen shows it under a compositor,
// in both languages: onboarding, the compact window with a bubble and after
// it hid, the panel, the settings with a closed and an open drop-down and at
// the foot of their body, and the reset's question.
// They land in $TAVIZO_SCREENSHOTS/real-window/ (make test-e2e names the folder).

import path from "node:path";

import { answerScriptDialog, appTest, check, clickOnScreen, geometry, newUser, onboardingAnswers, openPanel, sleep, steadyWindow, waitFor, withSession, xdotool } from "./lib/harness.mjs";
import { captureScreen, notDesktopShare, startCompositor } from "./lib/desktop.mjs";
import { savePng, screenshotDir } from "./lib/screenshot.mjs";

let compositor = null;
const margin = 24;

function shoot(name, box, extra = 0) {
  const file = path.join(screenshotDir("real-window"), `${name}.png`);
  savePng(captureScreen({ x: box.x - margin - extra, y: box.y - margin - extra, width: box.width + 2 * (margin + extra), height: box.height + 2 * (margin + extra) }), file);
  console.log(`real-window screenshot: ${file}`);
}

const rectOf = (session, selector) =>
  session.script(`const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);

for (const language of ["en", "id"]) {
  appTest(`the real window in ${language === "en" ? "English" : "Indonesian"}`, async () => {
    compositor ??= await startCompositor();
    await withSession(
      newUser(`shots-${language}`),
      async (session) => {
        // Onboarding in the chosen language.
        let win = await steadyWindow((b) => b.width >= 640);
        // A first start paints its grown window a moment after it grew.
        await waitFor("the onboarding card on the screen", () => notDesktopShare(captureScreen({ x: win.x + win.width / 2, y: win.y + win.height / 2, width: 200, height: 200 })) > 0.5, 20000, 300);
        await session.click(`onboarding-language-${language}`);
        await waitFor("the chosen language", () => session.script(`return document.documentElement.innerText.includes(${JSON.stringify(language === "en" ? "Choose Language" : "Pilih Bahasa")})`), 8000);
        await sleep(1200);
        shoot(`${language}-onboarding`, win);

        const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo", language }));
        check(done.ok, `complete_onboarding failed: ${done.error}`);
        await session.script("location.reload()");
        await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
        win = await steadyWindow((b) => b.width === 212);
        await sleep(800);

        const figure = await rectOf(session, '[data-testid="character"]');
        xdotool("mousemove", String(win.x + Math.round(figure.x)), String(win.y + Math.round(figure.y)));
        await sleep(300);
        xdotool("click", "1");
        await waitFor("the bubble", () => session.script(`const e = document.querySelector('[data-testid="bubble"]'); return !!e && getComputedStyle(e).opacity === "1";`));
        xdotool("mousemove", "5", "5");
        await sleep(900);
        shoot(`${language}-compact-bubble`, win);
        await waitFor("the bubble to hide", () => session.script(`return !document.querySelector('[data-testid="bubble"]')`), 15000);
        await sleep(600);
        shoot(`${language}-compact-after-bubble`, win);

        await openPanel(session);
        win = await steadyWindow((b) => b.width >= 640);
        // The grown view's first frame (new buffers, its drawing states
        // compiled on a fresh start) reaches the screen a moment later.
        const panel = await session.script(`const r = document.querySelector('[data-testid="panel"]').getBoundingClientRect(); return { x: r.left + 16, y: r.top + 16, width: r.width - 32, height: r.height - 32 };`);
        await waitFor("the panel on the screen", () => notDesktopShare(captureScreen({ x: win.x + panel.x, y: win.y + panel.y, width: panel.width, height: panel.height })) > 0.9, 20000, 300);
        await sleep(900);
        shoot(`${language}-panel`, win);

        await session.click("panel-settings");
        await waitFor("the settings", () => session.script(`return !!document.querySelector('[data-testid="modal-settings"] select')`));
        // The view opens with a short entrance; the screen follows a moment later.
        await sleep(2500);
        shoot(`${language}-settings-closed-dropdown`, win);
        // The foot of the settings: patch notes, the rose reset box and the notice.
        // Scrolled as a user does, with the wheel over the body.
        const body = await rectOf(session, ".tavizo-settings-body");
        xdotool("mousemove", String(win.x + Math.round(body.x)), String(win.y + Math.round(body.y)));
        await sleep(200);
        xdotool("click", "--repeat", "40", "--delay", "15", "5");
        await waitFor("the foot of the settings", () => session.script(`const b = document.querySelector(".tavizo-settings-body"); return b.scrollTop + b.clientHeight >= b.scrollHeight - 2;`), 8000);
        // The screen can trail the page's scroll under load.
        await sleep(2500);
        shoot(`${language}-settings-end`, win);
        // A real click opens the first drop-down's list (a menu of the toolkit's own).
        const select = await session.script(`const s = document.querySelector('[data-testid="modal-settings"] select'); s.scrollIntoView({ block: "center" }); const r = s.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
        await sleep(300);
        xdotool("mousemove", String(win.x + Math.round(select.x)), String(win.y + Math.round(select.y)));
        await sleep(200);
        xdotool("click", "1");
        await sleep(1200);
        shoot(`${language}-settings-open-dropdown`, win, 120);
        xdotool("key", "Escape");
        await sleep(600);

        // The reset's question: the app's own dialog over its window, in the
        // page's language; cancelled, so nothing is reset.
        await clickOnScreen(session, "reset-account");
        const asked = await answerScriptDialog(false, {
          before: async (dialog) => {
            await sleep(600);
            const d = geometry(dialog);
            const x = Math.min(win.x, d.x);
            const y = Math.min(win.y, d.y);
            shoot(`${language}-reset-confirmation`, { x, y, width: Math.max(win.x + win.width, d.x + d.width) - x, height: Math.max(win.y + win.height, d.y + d.height) - y });
          },
        });
        check(asked.title === "Tavizo", `the question's title: ${asked.title}`);
        check(await session.script(`return !document.querySelector('[data-testid="onboarding"]')`), "a cancelled reset keeps the account");
      },
      { dbus: true },
    );
  });
}
