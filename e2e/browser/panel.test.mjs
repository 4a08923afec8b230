// The companion panel in Chromium against a scripted fake back end (a stand-in
// for the desktop shell's bridge, injected before the page loads) with the
// page's clock under the test's control: replies, the failure lines and the
// 25 s limit, a busy companion with its lines and penalty, attachments picked
// and dropped, reply text that must stay inert, and screenshots of the panel
// in both languages.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { callsOf as calls, openBrowser, openShellPage, screenshot, usePageServer } from "./harness.mjs";

const server = usePageServer();
let webm;
before(async () => {
  await server.ready;
  webm = await recordWebm();
});

// A half-second 64x48 WebM, recorded from a canvas in Chromium itself.
async function recordWebm() {
  const browser = await openBrowser();
  try {
    await browser.page.goto(server.url + "blank-for-recording");
    const b64 = await browser.page.evaluate(async () => {
      const canvas = document.createElement("canvas");
      canvas.width = 64;
      canvas.height = 48;
      const ctx = canvas.getContext("2d");
      const stream = canvas.captureStream(15);
      const recorder = new MediaRecorder(stream, { mimeType: "video/webm" });
      const chunks = [];
      recorder.ondataavailable = (e) => chunks.push(e.data);
      const stopped = new Promise((r) => (recorder.onstop = r));
      recorder.start();
      for (let i = 0; i < 10; i++) {
        ctx.fillStyle = `hsl(${i * 36}, 80%, 50%)`;
        ctx.fillRect(0, 0, 64, 48);
        await new Promise((r) => setTimeout(r, 50));
      }
      recorder.stop();
      await stopped;
      const bytes = new Uint8Array(await new Blob(chunks, { type: "video/webm" }).arrayBuffer());
      let s = "";
      for (const b of bytes) s += String.fromCharCode(b);
      return btoa(s);
    });
    return Buffer.from(b64, "base64");
  } finally {
    await browser.close();
  }
}

const PNG_1PX = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");

const NOW = "2026-03-02T09:30:00Z";

// Answers of the fake host beyond its defaults (runs in the page).
function panelAnswers(host) {
  if (host.options.fixedRandom) Math.random = () => 0;
  return {
    capture_window_state: null,
    apply_companion_reaction_penalty: (a) =>
      (host.profile = { ...host.profile, bond_level: host.profile.bond_level + a.bondDelta, mood: "angry" }),
    send_chat_message: (a) => ({
      reply: { id: 900 + host.calls.length, role: "assistant", content: `echo: ${a.message}`, emotion: "happy", created_at: new Date().toISOString() },
      profile: host.profile,
      remembered: false,
    }),
  };
}

async function openPanel({ language = "en", profile = {}, messages = [], fixedRandom = false, viewport = { width: 760, height: 760 } } = {}) {
  const browser = await openShellPage(server.url, {
    viewport,
    prepare: ({ page }) => {
      if (process.env.PANEL_DEBUG) page.on("console", (m) => console.log("page:", m.text()));
    },
    clock: new Date(NOW),
    host: {
      payload: {
        now: new Date(NOW).toISOString(),
        settings: { width: viewport.width, height: viewport.height },
        config: { language, muted: true, sound_effects_enabled: false, user_name: "Rani" },
        profile: {
          days_alive: 12, bond_level: 46, level: 7, level_xp: 96, level_xp_required: 288, conversation_count: 40, active_days: 9,
          milestone_data: ["alive_7d"], mood: "happy", hunger: 64, energy: 71, growth_stage: "infant", ...profile,
        },
        messages,
      },
      options: { fixedRandom },
      setup: panelAnswers,
    },
    ready: '[data-testid="character"]',
  });
  await browser.page.dblclick('[data-testid="character"]');
  await browser.page.waitForSelector('[data-testid="panel"]');
  return browser;
}

const listed = (page) => page.$$eval('[data-testid="messages"] li .tavizo-message-text', (els) => els.map((e) => e.textContent));
const lastLine = async (page) => (await listed(page)).at(-1);

async function send(page, message) {
  await page.fill('[data-testid="composer-input"]', message);
  await page.click('[data-testid="send"]');
}

describe("companion panel", () => {
  test("a reply is listed; reply text stays text; links are http(s) only; English screenshot", async () => {
    const hostile = '<img src="x" onerror="window.__pwned = 1"> see https://example.com/docs. javascript:alert(1)';
    const browser = await openPanel({
      messages: [{ id: 1, role: "assistant", content: hostile, emotion: "curious", created_at: "2026-03-02T09:00:00Z" }],
    });
    const { page } = browser;
    try {
      assert.equal(await page.textContent('[data-testid="panel-name"]'), "TAVIZO");
      assert.equal(await page.textContent('[data-testid="tile-level"] .tavizo-tile-value'), "7");
      assert.equal(await page.textContent('[data-testid="xp-value"]'), "96/288");
      assert.equal((await listed(page))[0], hostile);
      assert.equal(await page.$$eval('[data-testid="messages"] img', (els) => els.length), 0);
      const links = await page.$$eval('[data-testid="messages"] a', (els) => els.map((a) => [a.getAttribute("href"), a.target, a.rel]));
      assert.deepEqual(links, [["https://example.com/docs", "_blank", "noopener noreferrer"]]);

      await send(page, "  how are you?  ");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="messages"] li').length === 3);
      assert.deepEqual((await listed(page)).slice(1), ["how are you?", "echo: how are you?"]);
      assert.deepEqual(await calls(page, "send_chat_message"), [{ message: "how are you?", attachments: [], languageOverride: "en" }]);
      assert.equal(await page.inputValue('[data-testid="composer-input"]'), "");
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      await screenshot(page, "panel-en");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("each failure becomes its line, and a send still open after 25 s gives up", async () => {
    const browser = await openPanel();
    const { page } = browser;
    try {
      const cases = [
        ["attachment 'clip.mov' exceeds size limit for video", "clip.mov exceeds video size limit (25.0 MB)."],
        ["not authorized to send Apple events (-1743)", "This action needs system permission and it is not granted yet. Open System Settings > Privacy & Security, then allow Tavizo for Microphone / Speech Recognition / Automation."],
        ["model service returned 500", "Sorry, my connection is unstable right now. Please retry in a moment."],
      ];
      for (const [failure, line] of cases) {
        await page.evaluate((f) => (window.__answers.send_chat_message = () => Promise.reject(f)), failure);
        await send(page, "hi");
        await page.waitForFunction((l) => [...document.querySelectorAll('[data-testid="messages"] li .tavizo-message-text')].at(-1)?.textContent === l, line);
      }
      await page.evaluate(() => (window.__answers.send_chat_message = () => new Promise(() => {})));
      await send(page, "still there?");
      await page.waitForSelector('[data-testid="thinking"]');
      assert.equal(await page.isDisabled('[data-testid="send"]'), true);
      await page.clock.runFor(24_000);
      assert.ok(await page.$('[data-testid="thinking"]'), "still waiting before 25 s");
      await page.clock.runFor(1_000);
      await page.waitForSelector('[data-testid="thinking"]', { state: "detached" });
      assert.equal(await lastLine(page), "Sorry, my connection is unstable right now. Please retry in a moment.");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a feeding companion answers by itself; pestering turns it grumpy with a bond penalty", async () => {
    const until = new Date(Date.parse("2026-03-02T09:30:00Z") + 40_000).toISOString();
    const browser = await openPanel({ fixedRandom: true, profile: { activity_state: "feeding", activity_until: until, hunger: 40, energy: 50 } });
    const { page } = browser;
    try {
      assert.equal(await page.textContent('[data-testid="status-mood"]'), "Eating");
      await send(page, "hello");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="messages"] li').length === 2);
      assert.equal(await lastLine(page), "I am eating right now, Rani. Give me about 1 minute, then I can answer properly.");
      await send(page, "hello?");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="messages"] li').length === 4);
      await send(page, "answer me");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="messages"] li').length === 6);
      assert.equal(await lastLine(page), "I got grumpy from repeated interruptions while eating, Rani. I am refusing questions for about 1 minute.");
      assert.deepEqual(await calls(page, "apply_companion_reaction_penalty"), [{ bondDelta: -1, moodOverride: "angry" }]);
      await send(page, "sorry, I will feed you");
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="messages"] li').length === 8);
      assert.equal(await lastLine(page), "Okay, I am calmer now, Rani. Thanks for that. I still need about 1 minute to finish eating.");
      assert.deepEqual(await calls(page, "send_chat_message"), []);
      assert.equal(await page.textContent('[data-testid="tile-bond"] .tavizo-tile-value'), "45/100");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("attachments: picked files and a drop are staged, sent with their fields, then cleared", async () => {
    const browser = await openPanel();
    const { page } = browser;
    try {
      await page.setInputFiles('[data-testid="file-picker"]', [
        { name: "notes.md", mimeType: "text/markdown", buffer: Buffer.from(`  # Plan\n${"x".repeat(7000)}`) },
        { name: "dot.png", mimeType: "image/png", buffer: PNG_1PX },
      ]);
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="chip"]').length === 2);
      // A drop on the card: the same picture again (noted as attached) and the video.
      await page.evaluate(
        ([png, video]) => {
          const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
          const dt = new DataTransfer();
          dt.items.add(new File([bytes(png)], "dot.png", { type: "image/png" }));
          dt.items.add(new File([bytes(video)], "clip.webm", { type: "video/webm" }));
          const card = document.querySelector('[data-testid="panel"]');
          card.dispatchEvent(new DragEvent("dragover", { dataTransfer: dt, bubbles: true, cancelable: true }));
          card.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
        },
        [PNG_1PX.toString("base64"), webm.toString("base64")],
      );
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="chip"]').length === 3);
      assert.equal(await page.textContent('[data-testid="bubble"]'), "dot.png is already attached.");
      await page.setInputFiles('[data-testid="file-picker"]', [{ name: "table.csv", mimeType: "text/csv", buffer: Buffer.from("a,b\n1,2") }]);
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="chip"]').length === 4);
      assert.equal(await page.isDisabled('[data-testid="attach"]'), true, "four staged: attach is off");
      await screenshot(page, "panel-attachments-en");

      await page.click('[data-testid="send"]');
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="chip"]').length === 0);
      const [sent] = await calls(page, "send_chat_message");
      assert.equal(sent.message, "");
      const byName = Object.fromEntries(sent.attachments.map((a) => [a.name, a]));
      assert.deepEqual(Object.keys(byName), ["notes.md", "dot.png", "clip.webm", "table.csv"]);
      assert.equal(byName["notes.md"].text_excerpt.length, 6000);
      assert.ok(byName["notes.md"].text_excerpt.startsWith("# Plan"));
      assert.equal(byName["dot.png"].preview_image_data_url, `data:image/png;base64,${PNG_1PX.toString("base64")}`);
      const video = byName["clip.webm"];
      assert.deepEqual([video.kind, video.mime_type, video.video_width, video.video_height], ["video", "video/webm", 64, 48]);
      assert.match(video.preview_image_data_url, /^data:image\/jpeg;base64,/);
      assert.ok(video.video_duration_sec === null || video.video_duration_sec > 0);
      assert.equal(byName["table.csv"].text_excerpt, "a,b\n1,2");
      const user = (await listed(page)).at(-2);
      assert.equal(user, "[attachments] file:notes.md, image:dot.png, video:clip.webm, file:table.csv");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("the grip resizes the panel by the pointer's movement from the press, within the bounds, and keeps the size", async () => {
    const browser = await openPanel();
    const { page } = browser;
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("tavizo-chat-panel-size-v1") ?? "null"));
    const drag = async (dx, dy) => {
      const grip = await page.locator('[data-testid="panel-grip"]').boundingBox();
      const x = grip.x + grip.width / 2;
      const y = grip.y + grip.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 3 });
      await page.mouse.move(x + dx, y + dy, { steps: 3 });
      await page.mouse.up();
      // Moves after the release change nothing.
      await page.mouse.move(x + dx + 50, y + dy + 50);
    };
    try {
      await drag(60, 40);
      assert.deepEqual(await stored(), { width: 520, height: 560 });
      await drag(-1000, -1000);
      assert.deepEqual(await stored(), { width: 340, height: 360 });
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("in Indonesian, offline: the panel's texts and the refusal; screenshot", async () => {
    const browser = await openPanel({ language: "id" });
    const { page, context } = browser;
    try {
      await context.setOffline(true);
      await page.waitForSelector('[data-testid="offline-banner"]');
      assert.equal(await page.textContent('[data-testid="online-pill"]'), "Offline (Terbatas)");
      assert.equal(await page.getAttribute('[data-testid="composer-input"]', "placeholder"), "Koneksi internet terputus. Tavizo menunggu online lagi...");
      assert.equal(await page.textContent('[data-testid="pet-feed"]'), "Makan");
      await screenshot(page, "panel-id-offline");
      await context.setOffline(false);
      await page.waitForSelector('[data-testid="offline-banner"]', { state: "detached" });
      await screenshot(page, "panel-id");
      await page.click('[data-testid="panel-social"]');
      assert.equal(await page.textContent('[data-testid="panel-notice"]'), "Cloud belum aktif, jadi fitur teman belum tersedia.");
      await page.click('[data-testid="panel-settings"]');
      await page.waitForSelector('[data-testid="modal-settings"]');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("the chip brightens over the character; settings keep their order and boxes; the keyboard stays in the modal and Escape closes it", async () => {
    const browser = await openPanel();
    const { page } = browser;
    const chipOpacity = () => page.$eval('[data-testid="status-chip"]', (el) => getComputedStyle(el).opacity);
    try {
      await page.mouse.move(2, 2);
      assert.equal(await chipOpacity(), "0.35");
      await page.hover('[data-testid="character"]');
      assert.equal(await chipOpacity(), "0.8");
      await page.mouse.move(2, 2);

      await page.click('[data-testid="panel-settings"]');
      await page.waitForSelector('[data-testid="settings-view"]');
      const order = await page.$$eval('[data-testid="settings-view"] [data-testid]', (els) => els.map((e) => e.dataset.testid));
      const at = (id) => order.indexOf(id);
      assert.ok(at("switch-always-on-mic") < at("scale-slider") && at("scale-slider") < at("form-kesto-name"));
      assert.ok(at("settings-backup") < at("settings-reset") && at("settings-reset") < at("feedback-send") && at("feedback-send") < at("patch-notes"), order.join(" "));
      assert.equal(await page.$eval('[data-testid="settings-reset"]', (el) => getComputedStyle(el).borderTopColor), "rgba(251, 113, 133, 0.5)");

      const inModal = () => page.evaluate(() => !!document.activeElement?.closest('[data-testid="modal-settings"]'));
      assert.equal(await inModal(), true, "opening moves the focus into the settings");
      for (let i = 0; i < 70; i += 1) {
        await page.keyboard.press("Tab");
        assert.equal(await inModal(), true, `Tab ${i + 1} stays inside`);
      }
      for (let i = 0; i < 5; i += 1) {
        await page.keyboard.press("Shift+Tab");
        assert.equal(await inModal(), true, `Shift+Tab ${i + 1} stays inside`);
      }
      await page.keyboard.press("Escape");
      await page.waitForSelector('[data-testid="modal-settings"]', { state: "detached" });
      assert.ok(await page.$('[data-testid="panel"]'), "Escape closes only the settings");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  // The panel window's own size, and a taller window than it.
  const PANEL_WINDOW = { width: 694, height: 560 };
  const TALL_WINDOW = { width: 760, height: 760 };
  for (const [language, title, subtitle, done] of [
    ["en", "Settings", "Tavizo Personalization", "Done"],
    ["id", "Pengaturan", "Personalisasi Tavizo", "Selesai"],
  ]) {
    test(`settings open inside the panel in its fonts, whole within the card (${language}); screenshot`, async () => {
      const browser = await openPanel({ language, viewport: PANEL_WINDOW });
      const { page } = browser;
      const inside = async () => {
        const card = await page.locator('[data-testid="panel"]').boundingBox();
        const dialog = await page.locator(".tavizo-settings").boundingBox();
        return dialog.y >= card.y && dialog.y + dialog.height <= card.y + card.height && dialog.x >= card.x && dialog.x + dialog.width <= card.x + card.width;
      };
      try {
        await page.click('[data-testid="panel-settings"]');
        await page.waitForSelector('[data-testid="settings-view"]');
        assert.equal(await page.textContent(".tavizo-settings-header h2"), title);
        assert.equal(await page.textContent(".tavizo-settings-subtitle"), subtitle);
        assert.equal(await page.textContent('[data-testid="settings-done"]'), done);
        await page.evaluate(() => document.fonts.ready);
        assert.match(await page.$eval(".tavizo-settings", (el) => getComputedStyle(el).fontFamily), /^Sora\b/);
        assert.equal(await page.evaluate(() => document.fonts.check("12px Sora")), true, "the page's own font is loaded");
        assert.equal(await inside(), true, "the dialog fits the panel card");
        await screenshot(page, `settings-${language}`);
        await page.setViewportSize(TALL_WINDOW);
        assert.equal(await inside(), true, "and still fits in a taller window");
        // The body scrolls down to its last control, which then shows whole inside the dialog.
        await page.$eval(".tavizo-settings-body", (el) => (el.scrollTop = el.scrollHeight));
        const body = await page.locator(".tavizo-settings-body").boundingBox();
        const last = await page.locator('[data-testid="feedback-send"]').boundingBox();
        assert.ok(last.y >= body.y && last.y + last.height <= body.y + body.height, "the last control shows whole");
        assert.deepEqual(browser.errors, []);
      } finally {
        await browser.close();
      }
    });
  }
});
