// The companion left alone (20 s without any input) through the real binary:
// what shows something happening still moves, and what enters is drawn.
// Only the resting motion (float, lamp, glow, ears) may hold still.

import { appTest, check, newUser, onboardingAnswers, sleep, waitFor, withSession } from "./lib/harness.mjs";
import { startCompositor } from "./lib/desktop.mjs";

const REST_MS = 20_000;

let compositor = null;
const composited = async () => {
  compositor ??= await startCompositor();
};

async function pastOnboarding(session, before = async () => {}) {
  const done = await session.invoke("complete_onboarding", onboardingAnswers({ kestoName: "Tavizo" }));
  check(done.ok, `complete_onboarding failed: ${done.error}`);
  await before();
  await session.script("location.reload()");
  await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
}

const atRest = (session) => session.script(`return document.documentElement.classList.contains("tavizo-at-rest")`);

// The current time of an animation on the first element matching a selector.
const timeOf = (session, selector, name) =>
  session.script(
    `const e = document.querySelector(arguments[0]);
     const a = e && e.getAnimations().find((x) => x.animationName === arguments[1]);
     return a ? Number(a.currentTime) : null;`,
    [selector, name],
  );

async function moves(session, selector, name, what) {
  const first = await timeOf(session, selector, name);
  await sleep(400);
  const second = await timeOf(session, selector, name);
  check(first !== null && second !== null, `${what}: its animation ${name} runs (${first}, ${second})`);
  check(second - first >= 200, `${what} moves at rest: ${name} went from ${first} ms to ${second} ms in 400 ms`);
}

appTest("at rest a feeding companion chews and its crumbs show, and an entrance is drawn at once", async () => {
  await composited();
  await withSession(newUser("motion-at-rest-feeding"), async (session) => {
    await pastOnboarding(session, async () => {
      const fed = await session.invoke("perform_pet_action", { action: "feed", languageOverride: null });
      check(fed.ok, `feeding: ${JSON.stringify(fed.error)}`);
    });
    await waitFor("the feeding figure", () => session.script(`return !!document.querySelector(".kesto-crumb")`), 10000);
    await sleep(REST_MS);
    check(await atRest(session), "the page is at rest after 20 s without input");

    await moves(session, '[data-testid="character"]', "kesto-feed", "the character's feeding bob");
    await moves(session, ".kesto-figure", "kesto-feed", "the figure's feeding motion");
    await moves(session, ".kesto-mouth-chew", "kesto-mouth-chew", "the chewing mouth");
    // The crumbs pop in and out; over a second and a half they are seen.
    let seen = 0;
    for (let i = 0; i < 15; i++) {
      const o = await session.script(`return Math.max(...[...document.querySelectorAll(".kesto-crumb")].map((c) => Number(getComputedStyle(c).opacity)))`);
      seen = Math.max(seen, o);
      await sleep(100);
    }
    check(seen > 0.5, `the crumbs show at rest (highest opacity seen ${seen})`);

    // A card that enters while nobody is at the pointer is drawn within a second.
    await session.script(`const card = document.createElement("div");
      card.className = "kesto-panel-enter"; card.id = "entering"; card.textContent = "Halo";
      document.body.append(card);`);
    const shown = await waitFor(
      "the entered card drawn",
      () => session.script(`return getComputedStyle(document.getElementById("entering")).opacity === "1"`),
      1000,
      50,
    ).catch(() => false);
    check(shown, "an entrance that starts at rest ends drawn (opacity 1) within a second");
  });
});

appTest("at rest a face that brings a motion moves", async () => {
  await composited();
  await withSession(newUser("motion-at-rest-face"), async (session) => {
    await pastOnboarding(session);
    await sleep(REST_MS);
    check(await atRest(session), "the page is at rest after 20 s without input");
    // Left alone the companion says a line now and then (its speaking face
    // brings a motion of the figure's own) or reacts; the first such face
    // is watched over a quarter of a second it still shows. The faces its
    // blink loop flashes are resting faces and do not count.
    const figure = '[data-testid="character"] .kesto-figure';
    const moving = () =>
      session.script(`const f = document.querySelector(arguments[0]);
        const m = f && f.getAttribute("data-motion");
        return f && f.getAttribute("data-resting-face") === "false" && m && m !== "none" ? m : null;`, [figure]);
    // The very animation is watched: a new face that brings the same motion
    // starts it afresh, which is no sign of it being held.
    const watch = (motion) =>
      session.script(`const f = document.querySelector(arguments[0]);
        const a = f && f.getAnimations().find((x) => x.animationName === arguments[1]);
        window.__tavizoWatched = a ?? null;
        return a ? Number(a.currentTime) : null;`, [figure, motion]);
    const watchedAgain = () =>
      session.script(`const f = document.querySelector(arguments[0]);
        const a = window.__tavizoWatched;
        return a && f && f.getAnimations().includes(a) ? Number(a.currentTime) : null;`, [figure]);
    let watched = null;
    for (const started = Date.now(); watched === null && Date.now() - started < 180_000; ) {
      const motion = await waitFor("a face with a motion of its own", moving, 180_000, 50);
      const first = await watch(motion);
      await sleep(250);
      const second = await watchedAgain();
      if ((await moving()) === motion && first !== null && second !== null) watched = { motion, first, second };
    }
    check(watched !== null, "a face with a motion of its own was seen at rest");
    check(watched.second - watched.first >= 120, `the face's own motion moves at rest: ${JSON.stringify(watched)}`);
  });
}, { timeout: 280_000 });
