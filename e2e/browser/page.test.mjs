// The built page served without the desktop shell: it boots on the
// browser-mode engine, chats, answers pet actions and keeps its state across
// a reload.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, screenshot, seedEngineState, usePageServer } from "./harness.mjs";

const server = usePageServer();

async function bootedPage(browser) {
  await browser.page.goto(server.url);
  await browser.page.waitForSelector('[data-testid="shell"]');
}

async function finishOnboarding(page) {
  await page.click('[data-testid="onboarding-start"]');
  await page.waitForSelector('[data-testid="quick-chat"]');
}

describe("browser mode", () => {
  test("boots on the engine: a new companion needs onboarding and the state is stored", async () => {
    const browser = await openBrowser();
    try {
      await bootedPage(browser);
      await browser.page.waitForSelector('[data-testid="onboarding"]');
      assert.equal(await browser.page.textContent('[data-testid="companion-name"]'), "Tavizo");
      const stored = JSON.parse(await browser.page.evaluate(() => localStorage.getItem("tavizo-fallback-state")));
      assert.equal(stored.profile.hunger, 85);
      assert.equal(stored.profile.energy, 90);
      assert.deepEqual(stored.profile.milestone_data, ["alive_1d"]);
      assert.equal(stored.onboarding_needed, true);
      await screenshot(browser.page, "browser-onboarding-id");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a quick chat gets the keyword reply in the bubble; a pet action answers; a reload keeps both", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    try {
      await bootedPage(browser);
      await finishOnboarding(page);
      await page.fill('[data-testid="quick-chat"]', "terima kasih ya");
      await page.press('[data-testid="quick-chat"]', "Enter");
      const bubble = await page.waitForSelector('[data-testid="bubble"]');
      const reply = await bubble.textContent();
      assert.match(reply, /Sama-sama teman, aku senang bisa bantu\.$/);
      await screenshot(page, "browser-chat-reply-id");

      await page.dblclick('[data-testid="character"]');
      await page.click('[data-testid="pet-feed"]');
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="messages"] li').length >= 4);
      const lines = await page.$$eval('[data-testid="messages"] li .tavizo-message-text', (els) => els.map((e) => e.textContent));
      assert.ok(lines.at(-1).includes("teman"), `pet line names the user: ${lines.at(-1)}`);
      await screenshot(page, "browser-panel-id");

      await page.reload();
      await page.waitForSelector('[data-testid="shell"]');
      assert.equal(await page.$('[data-testid="onboarding"]'), null, "onboarding stays done");
      await page.dblclick('[data-testid="character"]');
      const kept = await page.$$eval('[data-testid="messages"] li .tavizo-message-text', (els) => els.map((e) => e.textContent));
      assert.deepEqual(kept, lines);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("in English the compact view reads in English", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    try {
      await page.goto(server.url);
      // Seed an English, onboarded companion through the engine's own storage.
      await page.waitForSelector('[data-testid="shell"]');
      await seedEngineState(page, { language: "en", kesto_name: "Pixel" });
      await page.waitForSelector('[data-testid="quick-chat"]');
      assert.equal(await page.getAttribute('[data-testid="quick-chat"]', "placeholder"), "Quick chat to Pixel...");
      await page.fill('[data-testid="quick-chat"]', "how are you");
      await page.press('[data-testid="quick-chat"]', "Enter");
      const bubble = await page.waitForSelector('[data-testid="bubble"]');
      assert.match(await bubble.textContent(), /I am doing pretty okay right now\. Thanks for asking\. How are you feeling today, friend\?$/);
      await screenshot(page, "browser-chat-reply-en");
    } finally {
      await browser.close();
    }
  });
});
