// The companion's own life in Chromium on a fake clock: hours of idle time
// run in seconds, pet actions against a recording fake desktop host, and the
// mini games' rewards. The built page runs as if inside the desktop shell.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, screenshot, servePage } from "./harness.mjs";

let server;
before(async () => {
  server = await servePage();
});
after(async () => {
  await server?.close();
});

const START = new Date("2026-03-02T08:00:00.000Z").getTime();

// Runs in the page before its code: a recording fake host, a seeded
// Math.random, and a log of every bubble text with the (fake) time it showed.
function fakeHost(options) {
  const calls = [];
  const now = new Date().toISOString();
  const profile = {
    created_at: now, days_alive: 1, bond_level: 10, level: 1, level_xp: 0, level_xp_required: 120, conversation_count: 0,
    active_days: 1, last_seen_at: now, milestone_data: [], mood: "idle", hunger: 80, energy: 80, growth_stage: "newborn",
    last_nudge_at: "", activity_state: "idle", activity_until: "", feed_cooldown_until: "", rest_cooldown_until: "",
    wake_pending: false, last_hunger_at: now, last_energy_at: now, active_session_started_at: now, last_level_decay_at: now,
    last_wellness_nudge_at: "",
  };
  const config = {
    language: "id", muted: false, sound_effects_enabled: true, user_name: null, user_about: null, kesto_name: "Tavizo",
    voice_profile: "robot_f1", personality_style: "balance", communication_style: "casual", mic_input_device_id: null,
    speaker_output_device_id: null, output_volume: 1, speech_rate: 1, auto_start: false, onboarding_completed: true,
  };
  const event = (content, emotion) => ({ id: calls.length + 1, role: "assistant", content, emotion, created_at: now });
  const answers = {
    bootstrap_voxa: () => ({
      settings: { position_x: 80, position_y: 80, width: 420, height: 700, always_on_top: true, scale: 1, opacity: 1, updated_at: now },
      config, profile, recent_messages: [], onboarding_needed: false,
    }),
    perform_pet_action: (a) =>
      a.action === "feed"
        ? { action: "feed", event: event(options.refusal, "calm"), profile }
        : { action: a.action, event: event("Main bareng yuk.", "sleepy"), profile },
    generate_proactive_event: () => ({ event: null, profile }),
    apply_challenge_outcome: () => profile,
    synthesize_speech: () => Promise.reject("no voice here"),
    "plugin:app|version": () => "1.0.0",
    "plugin:autostart|is_enabled": () => false,
  };
  window.__calls = calls;
  window.__TAVIZO_SHELL__ = {
    async invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      const answer = answers[cmd];
      return answer ? answer(args ?? {}) : null;
    },
    async listen() {
      return () => {};
    },
  };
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
}

async function openPage(options = {}) {
  const browser = await openBrowser({ viewport: { width: 460, height: 820 } });
  await browser.context.addInitScript(fakeHost, { refusal: "Aku masih kenyang, nanti dulu ya.", ...options });
  await browser.page.clock.install({ time: START });
  await browser.page.goto(server.url);
  await browser.page.waitForSelector('[data-testid="character"]');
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
const callsOf = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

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

  test("two mini-game wins call play twice", async () => {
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
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});
