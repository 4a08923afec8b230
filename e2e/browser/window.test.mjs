// The page as the desktop shell runs it, with a recording fake host in place
// of the shell: the window calls of each mode change, the input region it
// sends for its drawn hit areas, a quick open-and-close of the panel, and the
// onboarding screen in both languages.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { openShellPage, screenshot, usePageServer } from "./harness.mjs";

const server = usePageServer();

// Runs in the page before its code: the fake host answers the window calls
// from a simulated window. A window op answers after `delay` ms, so
// applications take time like real window calls do.
function windowAnswers(host) {
  const { delay } = host.options;
  const win = { x: 100, y: 100, width: 240, height: 240 };
  window.__win = win;
  const later = (value) => new Promise((resolve) => setTimeout(() => resolve(value), delay));
  return {
    complete_onboarding: (a) => ({
      ...host.payload,
      config: { ...host.payload.config, language: a.language, kesto_name: a.kestoName, onboarding_completed: true },
      recent_messages: [{ id: 1, role: "assistant", content: "Halo!", emotion: "happy", created_at: host.now }],
      onboarding_needed: false,
    }),
    capture_window_state: () => null,
    update_always_on_top: () => null,
    "plugin:window|outer_position": () => later({ x: win.x, y: win.y }),
    "plugin:window|outer_size": () => later({ width: win.width, height: win.height }),
    "plugin:window|scale_factor": () => later(1),
    "plugin:window|current_monitor": () => later({ workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } } }),
    "plugin:window|set_min_size": () => later(null),
    "plugin:window|set_size": async (a) => {
      win.width = a.width;
      win.height = a.height;
      await window.__resizeTo(a.width, a.height);
      return later(null);
    },
    "plugin:window|set_position": (a) => {
      win.x = a.x;
      win.y = a.y;
      return later(null);
    },
    "plugin:window|set_input_region": () => null,
    "plugin:window|start_dragging": () => null,
  };
}

function shellPage({ onboarding, delay }) {
  return openShellPage(server.url, {
    viewport: { width: 240, height: 240 },
    prepare: ({ page }) => page.exposeFunction("__resizeTo", (width, height) => page.setViewportSize({ width, height })),
    host: {
      payload: { onboarding, settings: { position_x: 100, position_y: 100, width: 240, height: 240, updated_at: "" }, config: { sound_effects_enabled: false } },
      version: "0.1.10",
      strict: true,
      options: { delay },
      setup: windowAnswers,
    },
  });
}

const windowSets = (page) =>
  page.evaluate(() =>
    window.__calls
      .filter((c) => /set_(min_size|size|position)$/.test(c.cmd))
      .map((c) => `${c.cmd.split("|")[1]} ${c.args.width ?? c.args.x},${c.args.height ?? c.args.y}`),
  );
const clearCalls = (page) => page.evaluate(() => (window.__calls.length = 0));
const settle = (page, ms = 900) => page.waitForTimeout(ms);

describe("window modes with a recording host", () => {
  test("boot, open and close give their exact window calls; a quick open-and-close ends compact", async () => {
    const browser = await shellPage({ onboarding: false, delay: 0 });
    const { page } = browser;
    try {
      await page.waitForSelector('[data-testid="quick-chat"]');
      await settle(page);
      // The character centred at the top of the 240 x 240 window: centre (120, 96) -> screen (220, 196); lx is held to 118.
      assert.deepEqual(await windowSets(page), ["set_min_size 212,360", "set_size 212,360", "set_position 102,100"]);
      await clearCalls(page);

      await page.dblclick('[data-testid="character"]');
      await page.waitForSelector('[data-testid="panel"]');
      await settle(page);
      const open = await windowSets(page);
      assert.deepEqual(open.slice(0, 2), ["set_min_size 640,560", "set_size 694,560"]);
      assert.match(open[2], /^set_position -?\d+,-?\d+$/);
      assert.equal(open.length, 3);
      await clearCalls(page);

      await page.click('[data-testid="panel-close"]');
      await settle(page);
      const close = await windowSets(page);
      assert.deepEqual(close.slice(0, 2), ["set_min_size 212,360", "set_size 212,360"]);
      assert.equal(close.length, 3);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a quick open-and-close while the first application still runs ends in the compact size", async () => {
    const browser = await shellPage({ onboarding: false, delay: 60 });
    const { page } = browser;
    try {
      await page.waitForSelector('[data-testid="quick-chat"]');
      await settle(page);
      await clearCalls(page);
      await page.dblclick('[data-testid="character"]');
      await page.click('[data-testid="panel-close"]');
      await settle(page, 1500);
      const sets = await windowSets(page);
      assert.deepEqual(
        sets.filter((s) => !s.startsWith("set_position")),
        ["set_min_size 640,560", "set_size 694,560", "set_min_size 212,360", "set_size 212,360"],
      );
      assert.deepEqual(await page.evaluate(() => [window.__win.width, window.__win.height]), [212, 360]);
    } finally {
      await browser.close();
    }
  });

  test("the input region follows the drawn hit areas: character, field, bubble, and the whole window for the panel", async () => {
    const browser = await shellPage({ onboarding: false, delay: 0 });
    const { page } = browser;
    try {
      await page.waitForSelector('[data-testid="quick-chat"]');
      await settle(page);
      const regions = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === "plugin:window|set_input_region").map((c) => c.args));
      // The whole pixels of a box widened by m on every side, bounds included.
      const area = (r, m) => {
        const x = Math.ceil(r.left - m);
        const y = Math.ceil(r.top - m);
        return { x, y, width: Math.floor(r.left + r.width + m) - x + 1, height: Math.floor(r.top + r.height + m) - y + 1 };
      };
      const laidOut = (testId) =>
        page.evaluate((id) => {
          const e = document.querySelector(`[data-testid="${id}"]`);
          if (!e) return null;
          if (id === "character") {
            const o = e.offsetParent.getBoundingClientRect();
            return { left: o.left + e.offsetLeft, top: o.top + e.offsetTop, width: e.offsetWidth, height: e.offsetHeight };
          }
          const r = e.getBoundingClientRect();
          return { left: r.left, top: r.top, width: r.width, height: r.height };
        }, testId);
      const character = await laidOut("character");
      const field = await laidOut("quick-chat");
      assert.deepEqual((await regions()).at(-1), { rects: [area(character, 8), area(field, 4)] });
      const sent = (await regions()).length;
      await settle(page, 1500);
      assert.equal((await regions()).length, sent, "nothing is sent while nothing moves");

      // A click line shows the bubble: it joins the region where it is drawn.
      await page.click('[data-testid="character"]');
      await page.waitForFunction(() => {
        const b = document.querySelector('[data-testid="bubble"]');
        return b && b.style.opacity !== "0";
      });
      await settle(page, 300);
      const bubble = await laidOut("bubble");
      assert.deepEqual((await regions()).at(-1), { rects: [area(character, 8), area(bubble, 4), area(field, 4)] });

      await page.dblclick('[data-testid="character"]');
      await page.waitForSelector('[data-testid="panel"]');
      await settle(page);
      assert.deepEqual((await regions()).at(-1), { whole: true });
    } finally {
      await browser.close();
    }
  });
});

describe("onboarding screen", () => {
  test("in both languages, with the nickname as typed; completing it goes compact", async () => {
    const browser = await shellPage({ onboarding: true, delay: 0 });
    const { page } = browser;
    try {
      await page.waitForSelector('[data-testid="onboarding-card"]');
      await settle(page);
      assert.deepEqual((await windowSets(page)).slice(0, 2), ["set_min_size 640,560", "set_size 694,560"]);
      assert.equal(await page.textContent('[data-testid="onboarding-title"]'), "Selamat Datang di Tavizo");
      const card = await page.locator('[data-testid="onboarding-card"]').boundingBox();
      assert.deepEqual([card.width, card.height], [560, 544]);
      await screenshot(page, "onboarding-id");

      await page.click('[data-testid="onboarding-language-en"]');
      await page.fill('[data-testid="onboarding-nickname"]', "Pipu");
      assert.equal(await page.textContent('[data-testid="onboarding-title"]'), "Welcome to Pipu");
      await screenshot(page, "onboarding-en");

      await clearCalls(page);
      await page.click('[data-testid="onboarding-start"]');
      await page.waitForSelector('[data-testid="quick-chat"]');
      await settle(page);
      const done = await page.evaluate(() => window.__calls.find((c) => c.cmd === "complete_onboarding").args);
      assert.equal(done.language, "en");
      assert.equal(done.kestoName, "Pipu");
      assert.deepEqual((await windowSets(page)).slice(0, 2), ["set_min_size 212,360", "set_size 212,360"]);
      assert.equal(await page.textContent('[data-testid="bubble"]'), "Pipu is officially born and ready to be with you today.");
      await screenshot(page, "onboarding-done-en");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});
