// The backup, reset and update flows of the built page in Chromium, against a
// fake desktop shell injected before the page starts and a fake clock.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { openBrowser, openShellPage, screenshot, seedEngineState, usePageServer } from "./harness.mjs";

const server = usePageServer();

const START = new Date("2026-03-02T10:00:00.000Z").getTime();
const MIN = 60_000;

// Runs in the page before its code: the stored keys the test gives, and its
// answers, where {delayMs, value} answers late, {hang} never and {reject}
// fails with the given error.
function flowsAnswers(host) {
  for (const [k, v] of Object.entries(host.options.storage)) localStorage.setItem(k, v);
  const { payload } = host;
  const table = {
    capture_window_state: null,
    "plugin:autostart|enable": null,
    "plugin:autostart|disable": null,
    "plugin:updater|check": null,
    reset_local_account: { ...payload, config: { ...payload.config, onboarding_completed: false }, onboarding_needed: true },
    ...host.options.answers,
  };
  for (const [cmd, answer] of Object.entries(table)) {
    if (!answer || typeof answer !== "object") continue;
    if ("delayMs" in answer) table[cmd] = () => new Promise((r) => setTimeout(() => r(answer.value), answer.delayMs));
    else if ("hang" in answer) table[cmd] = () => new Promise(() => {});
    else if ("reject" in answer) table[cmd] = () => Promise.reject(answer.reject);
  }
  return table;
}

function start(options = {}) {
  return openShellPage(server.url, {
    clock: START,
    host: {
      payload: {
        settings: { width: 240, height: 240, updated_at: "" },
        config: { language: "en", sound_effects_enabled: false, user_name: "Ana" },
        profile: {
          created_at: "2026-03-01T10:00:00Z", days_alive: 2, bond_level: 20, level: 2, level_xp: 5, level_xp_required: 148,
          conversation_count: 3, active_days: 2, last_seen_at: "2026-03-02T10:00:00Z", milestone_data: ["alive_1d"], mood: "happy",
          growth_stage: "infant", last_hunger_at: "", last_energy_at: "", active_session_started_at: "", last_level_decay_at: "",
        },
      },
      version: "0.1.10",
      strict: true,
      nullPrefixes: ["plugin:window|", "plugin:webview|"],
      options: { answers: options.answers ?? {}, storage: options.storage ?? {} },
      setup: flowsAnswers,
    },
  });
}

const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c), cmd);

async function openSettings(page) {
  await page.dblclick('[data-testid="character"]');
  await page.click('[data-testid="panel-settings"]');
  await page.waitForSelector('[data-testid="settings-backup"]');
}

async function noticeText(page, expected) {
  await page.waitForFunction(
    (t) => Array.from(document.querySelectorAll('[data-testid="panel-notice"], [data-testid="settings-notice"], [data-testid="update-notice"]')).some((e) => e.textContent.includes(t)),
    expected,
    { timeout: 5000 },
  );
}

describe("backup flows", () => {
  test("a double click exports once, saving where the dialog says under the dated name", async () => {
    const browser = await start({
      answers: {
        export_local_backup: { delayMs: 8000, value: "TAVIZO_BACKUP::abc" },
        "plugin:dialog|save": "/home/ana/mine.tavizo",
        "plugin:fs|write_text_file": null,
      },
    });
    const { page } = browser;
    try {
      await openSettings(page);
      await page.click('[data-testid="backup-save"]');
      await page.click('[data-testid="backup-save"]', { force: true });
      await page.clock.runFor(9000);
      await noticeText(page, "Backup saved successfully to:");
      assert.equal((await calls(page, "export_local_backup")).length, 1);
      const [dialog] = await calls(page, "plugin:dialog|save");
      assert.match(dialog.args.defaultPath, /^tavizo-backup-20260302-1000\d\d\.tavizo$/);
      assert.equal(dialog.args.title, "Save Tavizo Backup");
      const [write] = await calls(page, "plugin:fs|write_text_file");
      assert.deepEqual(write.args, { path: "/home/ana/mine.tavizo", contents: "TAVIZO_BACKUP::abc" });
      await screenshot(page, "flows-backup-saved");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a cancelled save dialog writes nothing", async () => {
    const browser = await start({ answers: { export_local_backup: "TAVIZO_BACKUP::abc", "plugin:dialog|save": null } });
    const { page } = browser;
    try {
      await openSettings(page);
      await page.click('[data-testid="backup-save"]');
      await noticeText(page, "Backup save was canceled.");
      assert.equal((await calls(page, "plugin:fs|write_text_file")).length, 0);
    } finally {
      await browser.close();
    }
  });

  test("a file of 24 MiB is read and sent; one byte more is refused", async () => {
    const browser = await start({ answers: { import_local_backup: { reject: "backup file format is invalid" } } });
    const { page } = browser;
    try {
      await openSettings(page);
      const limit = 25_165_824;
      // Files on disk: the browser reads them itself, nothing is copied through the driver.
      const dir = mkdtempSync(path.join(tmpdir(), "tavizo-flows-"));
      const big = path.join(dir, "big.tavizo");
      const exact = path.join(dir, "exact.tavizo");
      writeFileSync(big, Buffer.alloc(limit + 1, 65));
      writeFileSync(exact, Buffer.alloc(limit, 65));
      await page.setInputFiles('[data-testid="backup-picker"]', big);
      await noticeText(page, "Backup file is too large (max 24 MB).");
      assert.equal((await calls(page, "import_local_backup")).length, 0);
      await page.setInputFiles('[data-testid="backup-picker"]', exact);
      await noticeText(page, "Failed to load backup. Please make sure this is a valid Tavizo backup file.");
      const sent = await page.evaluate(() => window.__calls.filter((x) => x.cmd === "import_local_backup").map((x) => x.args.rawBackup.length));
      assert.deepEqual(sent, [limit]);
      rmSync(dir, { recursive: true, force: true });
    } finally {
      await browser.close();
    }
  });

  test("a declined reset changes nothing", async () => {
    const browser = await start();
    const { page } = browser;
    try {
      await openSettings(page);
      const asked = [];
      page.once("dialog", (dialog) => {
        asked.push(dialog.message());
        void dialog.dismiss();
      });
      await page.click('[data-testid="reset-account"]');
      await noticeText(page, "Account reset canceled.");
      assert.deepEqual(asked, ["Reset account will delete this account local and cloud data. Continue?"]);
      assert.equal((await calls(page, "reset_local_account")).length, 0);
      assert.equal(await page.$('[data-testid="onboarding"]'), null);

      page.once("dialog", (dialog) => void dialog.accept());
      await page.click('[data-testid="reset-account"]');
      await page.waitForSelector('[data-testid="onboarding"]');
      assert.equal((await calls(page, "reset_local_account")).length, 1);
    } finally {
      await browser.close();
    }
  });
});

describe("browser download", () => {
  test("the backup downloads under its dated name and its address is released about a second later", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    try {
      await page.clock.install({ time: START });
      await page.addInitScript(() => {
        window.__revoked = [];
        const revoke = URL.revokeObjectURL.bind(URL);
        URL.revokeObjectURL = (u) => {
          window.__revoked.push(u);
          revoke(u);
        };
      });
      await page.goto(server.url);
      await page.waitForSelector('[data-testid="shell"]');
      // An onboarded English companion in the engine's storage.
      await seedEngineState(page, { language: "en" });
      await page.waitForSelector('[data-testid="shell"]');
      await openSettings(page);
      const [download] = await Promise.all([page.waitForEvent("download"), page.click('[data-testid="backup-save"]')]);
      assert.match(download.suggestedFilename(), /^tavizo-backup-20260302-10\d{4}\.tavizo$/);
      assert.deepEqual(await page.evaluate(() => window.__revoked), []);
      await page.clock.runFor(1000);
      assert.equal((await page.evaluate(() => window.__revoked)).length, 1);
      await noticeText(page, "Backup downloaded. Choose destination folder in your browser/device prompt.");
    } finally {
      await browser.close();
    }
  });
});

describe("update flows", () => {
  const checks = async (page) => (await calls(page, "plugin:updater|check")).length;

  for (const [minutes, atStart] of [
    [29, 0],
    [31, 1],
  ]) {
    test(`a last check ${minutes} minutes old gives ${atStart} check at start, then one every 30 minutes`, async () => {
      const browser = await start({ storage: { "tavizo-updater-last-check-v1": String(START - minutes * MIN) } });
      const { page } = browser;
      try {
        await page.clock.runFor(1000);
        assert.equal(await checks(page), atStart);
        await page.clock.runFor(30 * MIN);
        assert.equal(await checks(page), atStart + 1);
      } finally {
        await browser.close();
      }
    });
  }

  test("a scheduled check without an update is silent; a manual one names the version", async () => {
    const browser = await start();
    const { page } = browser;
    try {
      await page.clock.runFor(1000);
      assert.equal(await checks(page), 1);
      await openSettings(page);
      assert.equal(await page.$('[data-testid="update-notice"]'), null);
      await page.click('[data-testid="update-check"]');
      await noticeText(page, "You are already on the latest version (0.1.10).");
      assert.match(await page.textContent('[data-testid="update-latest"]'), /v0\.1\.10/);
      await screenshot(page, "flows-update-latest");
    } finally {
      await browser.close();
    }
  });

  test("an update is installed and the program restarted; the installed version's key is dropped next start", async () => {
    const browser = await start({
      storage: { "tavizo-updater-installing-version-v1": "0.1.10" },
      answers: {
        "plugin:updater|check": { version: "0.2.0", currentVersion: "0.1.10" },
        "plugin:updater|download_and_install": null,
        "plugin:process|restart": null,
      },
    });
    const { page } = browser;
    try {
      await page.clock.runFor(1000);
      assert.equal((await calls(page, "plugin:updater|download_and_install")).length, 1);
      assert.equal((await calls(page, "plugin:process|restart")).length, 1);
      assert.equal(await page.evaluate(() => localStorage.getItem("tavizo-updater-installing-version-v1")), null);
    } finally {
      await browser.close();
    }
  });

  test("an interrupted install of the offered version gets one attempt in a run, not one each check", async () => {
    const browser = await start({
      storage: { "tavizo-updater-installing-version-v1": "0.2.0" },
      answers: { "plugin:updater|check": { version: "0.2.0" }, "plugin:updater|download_and_install": { hang: true } },
    });
    const { page } = browser;
    try {
      await page.clock.runFor(1000);
      assert.equal((await calls(page, "plugin:updater|download_and_install")).length, 1);
      await page.clock.runFor(60 * MIN);
      assert.equal((await calls(page, "plugin:updater|download_and_install")).length, 1);
    } finally {
      await browser.close();
    }
  });
});
