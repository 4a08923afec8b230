// The companion figure and sounds in Chromium: a gallery of every face at
// tiers 0, 3, 8 and 12 while idle, feeding and resting (written beside the
// other screenshots for a person to look at), and every sound rendered in an
// OfflineAudioContext must come out audible.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { openBrowser, screenshotDir, usePageServer } from "./harness.mjs";

const server = usePageServer({ build: { entry: "src/presentation/gallery" } });
let browser;

before(async () => {
  await server.ready;
  browser = await openBrowser({ viewport: { width: 1200, height: 900 } });
  await browser.page.goto(server.url);
  await browser.page.waitForSelector("[data-sheet]");
});

after(async () => {
  await browser?.close();
});

describe("companion gallery", () => {
  test("draws every face at every tier and activity, and saves the sheets", async () => {
    const { page } = browser;
    const sheets = await page.$$eval("[data-sheet]", (els) => els.map((el) => el.getAttribute("data-sheet")));
    assert.equal(sheets.length, 12);
    const faces = await page.$$eval('[role="img"][aria-label^="Tavizo state "]', (els) => els.length);
    assert.equal(faces, 12 * 18);
    // Every figure's gradients are its own.
    const ids = await page.$$eval("svg [id]", (els) => els.map((el) => el.id));
    assert.equal(new Set(ids).size, ids.length);
    const sheetInfo = await page.$$eval("[data-sheet]", (els) =>
      els.map((el) => ({
        sheet: el.getAttribute("data-sheet"),
        rings: el.querySelectorAll(".kesto-evo-ring").length,
        zzz: el.querySelectorAll(".kesto-zzz").length,
        crumbs: el.querySelectorAll(".kesto-crumbs").length,
        gems: el.querySelectorAll(".kesto-tier-gem").length,
      })),
    );
    for (const info of sheetInfo) {
      const tier = Number(/tier(\d+)/.exec(info.sheet)[1]);
      assert.equal(info.rings, tier > 0 ? 18 : 0, info.sheet);
      assert.equal(info.gems, tier >= 10 ? 18 : 0, info.sheet);
      assert.equal(info.zzz, info.sheet.endsWith("resting") ? 18 : 0, info.sheet);
      assert.equal(info.crumbs, info.sheet.endsWith("feeding") ? 18 : 0, info.sheet);
    }
    const folder = path.join(screenshotDir, "companion-gallery");
    mkdirSync(folder, { recursive: true });
    for (const sheet of sheets) {
      await page.locator(`[data-sheet="${sheet}"]`).screenshot({ path: path.join(folder, `${sheet}.png`), animations: "disabled" });
    }
    console.log(`companion gallery: ${folder}`);
    assert.deepEqual(browser.errors, []);
  });

  test("every sound effect renders audibly", async () => {
    const { page } = browser;
    const results = await page.evaluate(async () => {
      const out = {};
      for (const name of window.__gallery.sounds) out[name] = await window.__gallery.renderSound(name);
      return out;
    });
    assert.equal(Object.keys(results).length, 24);
    for (const [name, { peak, rms }] of Object.entries(results)) {
      assert.ok(peak > 0.01 && peak < 0.2, `${name}: peak ${peak}`);
      assert.ok(rms > 0.0005, `${name}: rms ${rms}`);
    }
  });

  test("every performance tune renders audibly", async () => {
    const { page } = browser;
    const results = await page.evaluate(async () => {
      const out = {};
      for (const kind of window.__gallery.kinds) out[kind] = await window.__gallery.renderMusic(kind, 3);
      return out;
    });
    for (const [kind, { peak, rms, tones }] of Object.entries(results)) {
      assert.ok(tones > 5, `${kind}: ${tones} tones`);
      assert.ok(peak > 0.01 && peak < 1, `${kind}: peak ${peak}`);
      assert.ok(rms > 0.001, `${kind}: rms ${rms}`);
    }
  });
});
