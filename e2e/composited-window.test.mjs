// The transparent window as a user sees it: under a compositing manager, over
// a desktop of one grey, every pixel read back from the screen (the root
// window as the compositor painted it), never from the page's own rendering,
// which is drawn afresh and would hide old pixels left in the window.

import { appTest, appWindow, check, geometry, newUser, onboardingAnswers, openPanel, sleep, steadyWindow, waitFor, withSession, xdotool } from "./lib/harness.mjs";
import { captureScreen, drag, notDesktopShare, startCompositor } from "./lib/desktop.mjs";

// One compositor for the file's X server, started with its first test.
let compositor = null;
const composited = async () => {
  compositor ??= await startCompositor();
};

// A box of the page (CSS pixels, which are screen pixels at scale 1) on the screen.
const onScreen = (win, r) => ({ x: win.x + Math.round(r.left), y: win.y + Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) });
const rectOf = (session, selector) =>
  session.script(`const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return null;
    const r = e.getBoundingClientRect(); return r.width > 0 ? { left: r.left, top: r.top, width: r.width, height: r.height, bottom: r.bottom, right: r.right } : null;`);

async function pastOnboarding(session, answers = {}) {
  const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo", ...answers }));
  check(done.ok, `complete_onboarding failed: ${done.error}`);
  await session.script("location.reload()");
  await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
  return steadyWindow((b) => b.width === 212 && b.height === 360);
}

// Share of a screen box that is not the desktop, for the failure text.
const percent = (share) => `${(share * 100).toFixed(1)} %`;

appTest("a bubble that hid, a window that moved and the space around the page show the desktop", async () => {
  await composited();
  await withSession(
    newUser("composited"),
    async (session) => {
      let win = await pastOnboarding(session);
      await sleep(800);

      // Below the quick-chat field the compact window draws nothing.
      const field = await rectOf(session, '[data-testid="quick-chat"]');
      const empty = { x: win.x, y: win.y + Math.ceil(field.bottom) + 6, width: win.width, height: win.height - Math.ceil(field.bottom) - 6 };
      const around = notDesktopShare(captureScreen(empty));
      check(around === 0, `under the quick-chat field the window is see-through: ${percent(around)} of it is not the desktop`);

      // With the panel open the bubble stands beside the character, where
      // nothing else is drawn; a click on the character says a line there.
      await openPanel(session);
      win = await steadyWindow((b) => b.width >= 640);
      const character = await rectOf(session, '[data-testid="character"]');
      xdotool("mousemove", String(win.x + Math.round(character.left + character.width / 2)), String(win.y + Math.round(character.top + character.height / 2)));
      await sleep(300);
      xdotool("click", "1");
      // Its box once placed and holding (nearly) still.
      let last = null;
      const bubble = await waitFor("the placed bubble", async () => {
        const placed = await session.script(`const e = document.querySelector('[data-testid="bubble"]'); return !!e && getComputedStyle(e).opacity === "1";`);
        const r = placed ? await rectOf(session, '[data-testid="bubble"]') : null;
        // It follows the floating character by a pixel or so.
        const same = r && last && ["left", "top", "width", "height"].every((k) => Math.abs(r[k] - last[k]) < 2);
        last = r;
        return same ? r : null;
      }, 8000, 250);
      xdotool("mousemove", "5", "5");
      await sleep(700);
      // The bubble's box, less a band over the character where its glow may
      // reach and the panel's wide soft shadow beside the panel.
      const panel = await rectOf(session, '[data-testid="panel"]');
      // The character keeps its screen place beside the panel, so near the
      // top of the screen the bubble stands below it instead of above; there
      // the band under the character, where its chip and badges stand, is left out.
      const above = bubble.top < character.top;
      const top = above ? bubble.top : Math.max(bubble.top, character.bottom + 60);
      const bottom = above ? Math.min(bubble.bottom, character.top - 28) : bubble.bottom;
      const right = Math.min(bubble.right, panel.left - 90);
      check(bottom - top >= 20 && right - bubble.left >= 40, `the bubble stands clear of the character and the panel (bubble ${JSON.stringify(bubble)}, character ${JSON.stringify(character)}, panel ${JSON.stringify(panel)})`);
      const place = onScreen(win, { left: bubble.left, top, width: right - bubble.left, height: bottom - top });
      const shown = notDesktopShare(captureScreen(place));
      check(shown > 0.5, `the shown bubble is on the screen: ${percent(shown)} of its box`);

      await waitFor("the bubble to hide", () => session.script(`return !document.querySelector('[data-testid="bubble"]')`), 15000);
      await sleep(600);
      const left = notDesktopShare(captureScreen(place));
      check(left === 0, `where the hidden bubble stood the screen shows the desktop: ${percent(left)} of the box still shows the page`);

      // Back to the compact window, then a real drag of the character.
      await session.click("panel-close");
      win = await steadyWindow((b) => b.width === 212);
      const figure = await rectOf(session, '[data-testid="character"]');
      const from = { x: win.x + Math.round(figure.left + figure.width / 2), y: win.y + Math.round(figure.top + figure.height / 2) };
      const to = { x: from.x + 420, y: from.y + 260 };
      await drag(from, to);
      const moved = await steadyWindow((b) => Math.abs(b.x - win.x) > 200);
      check(moved.x >= win.x + win.width || moved.y >= win.y + win.height, `the window left its old place (${JSON.stringify(win)} -> ${JSON.stringify(moved)})`);
      await sleep(600);
      const old = notDesktopShare(captureScreen(onScreen(win, figure)));
      check(old === 0, `where the figure stood before the drag the screen shows the desktop: ${percent(old)} of it does not`);
      const now = notDesktopShare(captureScreen(onScreen(moved, figure)));
      check(now > 0.3, `the figure is drawn at its new place: ${percent(now)} of its box`);
      check(geometry(appWindow()).x === moved.x, "the window stays where the drag left it");
      // A second after the release the stored place is where the window stands.
      await sleep(1000);
      const stored = (await session.invoke("bootstrap_voxa")).value.settings;
      const there = geometry(appWindow());
      check(stored.position_x === there.x && stored.position_y === there.y, `stored (${stored.position_x}, ${stored.position_y}), the window stands at (${there.x}, ${there.y})`);
    },
    { dbus: true },
  );
});

// The panel's play button while the companion eats, and the hour's third
// play: the back end refuses both, and the page shows its line, no dance.
appTest("a refused play shows the back end's line and starts no dance", async () => {
  await composited();
  await withSession(
    newUser("refused-play"),
    async (session) => {
      await pastOnboarding(session, { language: "id" });
      await openPanel(session);
      const lastLine = async () => {
        const payload = await session.invoke("bootstrap_voxa");
        return payload.value.recent_messages.filter((m) => m.role === "assistant").at(-1);
      };
      const motion = () => session.script(`return document.querySelector('[data-testid="character"]').className`);
      const dancing = (cls) => /kesto-(dance|sing|spin|show)/.test(cls);
      const play = async () => {
        await waitFor("the play button", () => session.script(`const b = document.querySelector('[data-testid="pet-play"]'); return !!b && !b.disabled;`));
        await session.click("pet-play");
        await waitFor("the play's answer", () => session.script(`const b = document.querySelector('[data-testid="pet-play"]'); return !!b && !b.disabled;`));
      };

      await session.click("pet-feed");
      await waitFor("the feeding", async () => (await session.invoke("bootstrap_voxa")).value.profile.activity_state === "feeding");
      await play();
      const busy = await lastLine();
      check(/sisa|tunggu|jeda|coba lagi/i.test(busy.content), `a refusal while feeding: ${busy.content}`);
      check((await session.text("bubble")) === busy.content, `the bubble shows the back end's line: ${await session.text("bubble")}`);
      await sleep(1500);
      check(!dancing(await motion()), `no dance while feeding: ${await motion()}`);
    },
    { dbus: true },
  );
  await withSession(
    newUser("third-play"),
    async (session) => {
      await pastOnboarding(session, { language: "en" });
      for (let i = 0; i < 2; i++) {
        const done = await session.invoke("perform_pet_action", { action: "play", languageOverride: "en" });
        check(done.ok && done.value.refused === false, `play ${i + 1} is accepted: ${JSON.stringify(done)}`);
      }
      await openPanel(session);
      await waitFor("the play button", () => session.script(`const b = document.querySelector('[data-testid="pet-play"]'); return !!b && !b.disabled;`));
      await session.click("pet-play");
      const refusal = await waitFor("the refusal in the bubble", async () => {
        const payload = await session.invoke("bootstrap_voxa");
        const line = payload.value.recent_messages.filter((m) => m.role === "assistant").at(-1)?.content;
        return line && /this hour|per hour|cooldown|2 rounds/i.test(line) && (await session.text("bubble")) === line ? line : null;
      });
      await sleep(1500);
      const cls = await session.script(`return document.querySelector('[data-testid="character"]').className`);
      check(!/kesto-(dance|sing|spin|show)/.test(cls), `no dance for the third play (${refusal}): ${cls}`);
    },
    { dbus: true },
  );
});
