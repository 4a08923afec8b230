// The companion figure in the real app (the test page with the app's handle):
// what a face change rewrites in the drawing.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { openShellPage, usePageServer } from "./harness.mjs";

const server = usePageServer({ build: { entry: "test/harness" } });

describe("the figure at rest", () => {
  test("a blink closes the eyes by one class on their layer and leaves the figure alone; a new face redraws it", async () => {
    const browser = await openShellPage(server.url, { viewport: { width: 240, height: 240 }, host: { payload: { config: { sound_effects_enabled: false } } } });
    const { page } = browser;
    try {
      await page.waitForFunction(() => window.__shell && document.querySelector(".kesto-figure-svg"));
      await page.waitForTimeout(900);
      // Sets the face and counts what changes in the figure until two frames
      // later: in the drawing (every layer but the eyes' own class) and on
      // the figure's element itself. Null when the page's own blink or flash
      // moved the face meanwhile (the attempt is repeated).
      const change = (face) =>
        page.evaluate(async (face) => {
          const store = window.__shell.store;
          const figure = document.querySelector(".kesto-figure");
          const svg = document.querySelector(".kesto-figure-svg");
          const eyes = () => figure.querySelector(".kesto-eyes-layer");
          let changes = 0;
          let root = 0;
          let others = 0;
          const observer = new MutationObserver((list) => {
            for (const m of list) {
              if (m.target === figure && m.type === "attributes" && m.attributeName !== "data-face" && m.attributeName !== "aria-label") root++;
              else if (m.target !== figure && !(m.target === eyes() && m.attributeName === "class")) changes++;
            }
          });
          observer.observe(figure, { subtree: true, childList: true, attributes: true, characterData: true });
          const stop = store.subscribe((s, prev) => s.emotion !== prev.emotion && s.emotion !== face && others++);
          store.set({ emotion: face });
          for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
          observer.disconnect();
          stop();
          return others > 0
            ? null
            : {
                changes,
                root,
                sameDrawing: document.querySelector(".kesto-figure-svg") === svg,
                blinking: eyes()?.classList.contains("kesto-blinking") ?? false,
              };
        }, face);
      const steps = async () => [await change("idle"), await change("blink"), await change("idle"), await change("happy")];
      let seen = await steps();
      for (let attempt = 0; attempt < 3 && seen.includes(null); attempt++) seen = await steps();
      const [, blink, back, happy] = seen;
      // The blink is one class on the eyes' layer: the figure's element (its
      // classes and custom properties) and the rest of the drawing stay.
      assert.deepEqual(blink, { changes: 0, root: 0, sameDrawing: true, blinking: true });
      assert.deepEqual(back, { changes: 0, root: 0, sameDrawing: true, blinking: false });
      assert.equal(happy.blinking, false);
      assert.ok(happy.changes > 0, "a new face redraws the drawing");
      // Every face is drawn with its mouth, and with one only.
      for (const face of ["idle", "happy", "sad", "surprised"]) {
        await page.evaluate((face) => window.__shell.store.set({ emotion: face }), face);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const mouths = await page.evaluate(() => document.querySelectorAll(".kesto-figure .kesto-mouth > *").length);
        assert.equal(mouths, 1, `the ${face} face has its mouth`);
      }
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});
