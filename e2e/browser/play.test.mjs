// The companion's own life in Chromium on a fake clock: hours of idle time
// run in seconds, pet actions against a recording fake desktop host, and the
// mini games' rewards. The built page runs as if inside the desktop shell.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { callsOf, openShellPage, screenshot, usePageServer } from "./harness.mjs";

const server = usePageServer();

const START = new Date("2026-03-02T08:00:00.000Z").getTime();

// Runs in the page before its code: the fake host's pet answers, a seeded
// Math.random, and a log of every bubble text with the (fake) time it showed.
function playAnswers(host) {
  const event = (content, emotion) => ({ id: host.calls.length + 1, role: "assistant", content, emotion, created_at: host.now });
  let seed = 20260302;
  Math.random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const bubbles = [];
  window.__bubbles = bubbles;
  let last = null;
  new MutationObserver(() => {
    const text = document.querySelector('[data-testid="bubble"]')?.textContent ?? null;
    if (text !== last) {
      last = text;
      if (text) bubbles.push({ text, at: Date.now() });
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
  return {
    perform_pet_action: (a) =>
      a.action === "feed"
        ? { action: "feed", event: event(host.options.refusal, "calm"), profile: host.profile }
        : { action: a.action, event: event("Main bareng yuk.", "sleepy"), profile: host.profile },
    apply_challenge_outcome: () => host.profile,
    synthesize_speech: () => Promise.reject("no voice here"),
  };
}

async function openPage(options = {}) {
  const browser = await openShellPage(server.url, {
    viewport: { width: 460, height: 820 },
    host: { options: { refusal: "Aku masih kenyang, nanti dulu ya.", ...options }, setup: playAnswers },
    clock: START,
    ready: '[data-testid="character"]',
  });
  // From here on time moves only when a test runs the clock.
  const pageNow = await browser.page.evaluate(() => Date.now());
  await browser.page.clock.pauseAt(pageNow + 1_000);
  return browser;
}

/** Polls from outside the page (its own timers are stopped with the clock). */
async function until(page, fn, arg) {
  for (let i = 0; i < 200; i++) {
    if (await page.evaluate(fn, arg)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${fn}`);
}

const bubblesMatching = (page, source) =>
  page.evaluate((src) => window.__bubbles.filter((b) => new RegExp(src).test(b.text)).map((b) => b.at), source);

const NAP = "ngantuk, tidur sebentar";
const CHALLENGE = "challenge kejutan|tantangan otak|quest random|challenge spontan";
const REMINDER = "\\b2 jam\\b";

describe("the companion's own life", () => {
  test("hours of idle: no nap before 240 s, a challenge after 100 s, a reminder at 2 h", async () => {
    const browser = await openPage();
    const { page } = browser;
    try {
      await page.clock.runFor(99_000);
      assert.deepEqual(await bubblesMatching(page, CHALLENGE), []);
      await page.clock.runFor(140_000);
      assert.deepEqual(await bubblesMatching(page, NAP), [], "no nap in the first 240 s");
      await page.clock.runFor(600_000);
      const challenges = await bubblesMatching(page, CHALLENGE);
      assert.ok(challenges.length >= 1, "a challenge within 14 minutes");
      assert.ok(challenges[0] >= START + 100_000, "not before 100 s of quiet");
      const naps = await bubblesMatching(page, NAP);
      assert.ok(naps.every((at) => at >= START + 240_000));
      // Jump most of the way (due timers fire once), then let the loops tick.
      await page.clock.fastForward(2 * 3_600_000 - 839_000);
      await page.clock.runFor(5 * 60_000);
      const reminders = await bubblesMatching(page, REMINDER);
      assert.ok(reminders.length >= 1, "a long-online reminder after 2 h");
      assert.ok(reminders[0] >= START + 7_200_000);
      // The proactive poll runs every 45 s while idle; restarts only delay it.
      const polls = (await callsOf(page, "generate_proactive_event")).length;
      assert.ok(polls <= Math.ceil((2 * 3_600_000 + 5 * 60_000) / 45_000) + 1, `${polls} polls`);
      await screenshot(page, "play-idle-2h");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a refused feed still shows Feeding for 5,200 ms and speaks the refusal", async () => {
    const refusal = "Aku masih kenyang, nanti dulu ya.";
    const browser = await openPage({ refusal });
    const { page } = browser;
    try {
      await page.dblclick('[data-testid="character"]');
      await page.waitForSelector('[data-testid="pet-feed"]');
      await page.click('[data-testid="pet-feed"]');
      await until(page, () => window.__calls.some((c) => c.cmd === "synthesize_speech"));
      await page.clock.runFor(100);
      assert.equal(await page.textContent('[data-testid="status-chip"]'), "Makan");
      assert.equal(await page.textContent('[data-testid="bubble"]'), refusal);
      const spoken = (await callsOf(page, "synthesize_speech")).map((a) => a.text);
      assert.deepEqual(spoken, [refusal]);
      await page.clock.runFor(5_000);
      assert.equal(await page.textContent('[data-testid="status-chip"]'), "Makan");
      await page.clock.runFor(200);
      assert.notEqual(await page.textContent('[data-testid="status-chip"]'), "Makan");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("two mini-game wins call play twice; a tile switch then keeps the streak", async () => {
    const browser = await openPage();
    const { page } = browser;
    try {
      await page.dblclick('[data-testid="character"]');
      await page.click('[data-testid="pet-game"]');
      await page.click('[data-testid="game-tile-focus_grid"]');
      await page.click('[data-testid="game-start"]');
      for (let i = 1; i <= 2; i++) {
        const clue = await page.textContent('[data-testid="game-question"]');
        const cell = /[ABC][123]/.exec(clue)[0];
        await until(page, (c) => !document.querySelector(`[data-testid="game-cell-${c}"]`).disabled, cell);
        await page.click(`[data-testid="game-cell-${cell}"]`);
        await until(page, (n) => window.__calls.filter((c) => c.cmd === "perform_pet_action").length >= n, i);
        await page.clock.runFor(50);
      }
      assert.equal(await page.textContent('[data-testid="game-wins"]'), "2");
      assert.equal(await page.textContent('[data-testid="game-streak"]'), "2");
      const plays = await callsOf(page, "perform_pet_action");
      assert.deepEqual(plays.map((a) => a.action), ["play", "play"]);
      await screenshot(page, "play-mini-games");
      // A tile switch after the wins ends the round as a switch, never as a time-out, and keeps the streak.
      await page.clock.runFor(900);
      await page.click('[data-testid="game-tile-quick_math"]');
      await page.clock.runFor(3_000);
      assert.match(await page.textContent('[data-testid="game-message"]'), /^(Ganti game terdeteksi\. Klik Mulai untuk ronde baru\.|Game switched\. Press Start for a new round\.)$/);
      assert.equal(await page.textContent('[data-testid="game-streak"]'), "2");
      assert.equal(await page.textContent('[data-testid="game-wins"]'), "2");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});
