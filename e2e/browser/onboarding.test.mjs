// The onboarding form in Chromium: the account step against the loopback fake
// cloud (a test build names it), no request at all without a cloud, a backup
// loaded from the form, and the cloud's flags switching speech off.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { callsOf, installFakeHost, openBrowser, screenshot, until, useCloudPages } from "./harness.mjs";

let cloud;
const { cloudPage, plainPage } = useCloudPages("onb0ard1ng", (fake) => (cloud = fake));
const files = mkdtempSync(path.join(tmpdir(), "tavizo-onboarding-files-"));
after(() => rmSync(files, { recursive: true, force: true }));

const textOf = (page, testid) => page.textContent(`[data-testid="${testid}"]`);

async function fillAccount(page, username, password = "secret-pass", confirm = password) {
  await page.fill('[data-testid="onboarding-username"]', username);
  await page.fill('[data-testid="onboarding-password"]', password);
  if (await page.$('[data-testid="onboarding-confirm"]')) await page.fill('[data-testid="onboarding-confirm"]', confirm);
}

async function submitForError(page, expected) {
  await page.click('[data-testid="onboarding-start"]');
  await until(`error ${expected}`, async () => (await page.$('[data-testid="onboarding-error"]')) && (await textOf(page, "onboarding-error")) === expected);
}

/** Every alert is recorded and accepted. */
function recordDialogs(page) {
  const seen = [];
  page.on("dialog", (dialog) => {
    seen.push([dialog.type(), dialog.message()]);
    void dialog.accept();
  });
  return seen;
}

describe("onboarding account step", () => {
  test("with the cloud on: the form's checks, a taken name, then the registration with its notice and alert, and the new account's pull", async () => {
    const browser = await openBrowser({ viewport: { width: 694, height: 560 } });
    const { page } = browser;
    const dialogs = recordDialogs(page);
    try {
      cloud.clear();
      cloud.addUser({ username: "taken_one", password: "whatever1" });
      await page.goto(cloudPage.url);
      await page.waitForSelector('[data-testid="onboarding-card"]');
      await page.click('[data-testid="onboarding-language-en"]');
      await page.fill('[data-testid="onboarding-name"]', "Kak");

      // The form's own checks send nothing.
      await fillAccount(page, "ab");
      await submitForError(page, "Username must be 3-24 chars and only use letters, numbers, dot, or underscore.");
      await fillAccount(page, "neo_user", "secret-pass", "other-pass");
      await submitForError(page, "Password confirmation does not match.");
      assert.equal(cloud.requests.filter((r) => r.path.startsWith("/v1/auth/")).length, 0);

      // A taken name is reported by the check; nothing is registered.
      await fillAccount(page, "Taken_One");
      await submitForError(page, "Username is already taken. Please use another one.");
      assert.equal(cloud.calls("/v1/auth/username-available")[0].query.username, "taken_one");
      assert.equal(cloud.calls("/v1/auth/register").length, 0);
      assert.ok(await page.$('[data-testid="onboarding-card"]'), "the form stays open");

      await fillAccount(page, "  Neo_User ");
      await page.click('[data-testid="onboarding-start"]');
      await page.waitForSelector('[data-testid="quick-chat"]');
      assert.deepEqual(dialogs, [["alert", "Account @neo_user registered successfully."]]);
      const register = cloud.calls("/v1/auth/register")[0];
      assert.equal(register.body.username, "neo_user");
      assert.equal(register.body.preferred_language, "en");
      assert.equal(register.body.name, "Kak");
      assert.equal(register.body.user_alias, "Kak");
      const me = [...cloud.state.users.values()].find((u) => u.username === "neo_user");
      // After completion the new account's state is read, then pushed as that account.
      await until("account pull", () => cloud.calls(`/v1/state/${me.id}`, "GET")[0]);
      const sync = await until("push as the account", () => cloud.calls("/v1/state/sync").find((c) => c.headers["x-user-id"] === String(me.id)));
      assert.equal(sync.body.config.language, "en");
      assert.equal(cloud.calls("/v1/users/upsert").length, 0, "no password-less identity");
      const event = await until("onboarding_completed", () => cloud.state.events.find((e) => e.event_name === "onboarding_completed"));
      assert.deepEqual(event.event_data, { language: "en", voice_profile: "robot_f1", personality_style: "balance" });
      assert.match(await textOf(page, "bubble"), /^Account @neo_user registered successfully\. Tavizo is officially born/);
      await screenshot(page, "onboarding-cloud-registered-en");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("with no cloud the account fields may stay empty and no request leaves the page", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    const seen = [];
    page.on("request", (r) => seen.push(r.url()));
    try {
      cloud.clear();
      await page.goto(plainPage.url);
      await page.waitForSelector('[data-testid="onboarding-card"]');
      await page.click('[data-testid="onboarding-start"]');
      await page.waitForSelector('[data-testid="quick-chat"]');
      await new Promise((r) => setTimeout(r, 2000));
      assert.deepEqual(seen.filter((u) => !u.startsWith(plainPage.url)), []);
      assert.equal(cloud.requests.length, 0);
    } finally {
      await browser.close();
    }
  });
});

describe("onboarding backup", () => {
  test("a backup from another computer is loaded from the form: a bad file is refused, a good one restores and closes it", async () => {
    // The other computer: an English companion named Pipu, saved as a backup file.
    const other = await openBrowser({ viewport: { width: 694, height: 560 } });
    let backupFile;
    try {
      const { page } = other;
      await page.goto(plainPage.url);
      await page.waitForSelector('[data-testid="onboarding-card"]');
      await page.click('[data-testid="onboarding-language-en"]');
      await page.fill('[data-testid="onboarding-nickname"]', "Pipu");
      await page.click('[data-testid="onboarding-start"]');
      await page.waitForSelector('[data-testid="quick-chat"]');
      await page.dblclick('[data-testid="character"]');
      await page.click('[data-testid="panel-settings"]');
      await page.waitForSelector('[data-testid="settings-backup"]');
      const [download] = await Promise.all([page.waitForEvent("download"), page.click('[data-testid="backup-save"]')]);
      backupFile = path.join(files, download.suggestedFilename());
      await download.saveAs(backupFile);
    } finally {
      await other.close();
    }
    const junk = path.join(files, "junk.tavizo");
    writeFileSync(junk, "not a backup at all");

    const browser = await openBrowser({ viewport: { width: 694, height: 560 } });
    const { page } = browser;
    try {
      await page.goto(plainPage.url);
      await page.waitForSelector('[data-testid="onboarding-card"]');
      const pick = async (file) => {
        const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click('[data-testid="onboarding-backup"]')]);
        await chooser.setFiles(file);
      };
      await pick(junk);
      await until("the refusal", async () => (await page.$('[data-testid="onboarding-backup-message"]')) && textOf(page, "onboarding-backup-message"));
      assert.equal(await textOf(page, "onboarding-backup-message"), "Gagal memuat backup. Pastikan file backup Tavizo valid.");
      assert.ok(await page.$('[data-testid="onboarding-card"]'), "the form stays open");

      await pick(backupFile);
      await page.waitForSelector('[data-testid="quick-chat"]');
      assert.equal(await page.$('[data-testid="onboarding"]'), null);
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tavizo-fallback-state")));
      assert.equal(stored.config.kesto_name, "Pipu");
      assert.equal(stored.config.language, "en");
      assert.equal(stored.onboarding_needed, false);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});

// Inside the fake desktop host: an onboarded English companion whose replies
// echo the message, and a voice (a tenth of a second of silence) for every line.
const desktopHost = {
  payload: { config: { language: "en", sound_effects_enabled: false } },
  setup: (host) => {
    let id = 100;
    return {
      send_chat_message: (a) => ({ reply: { id: ++id, role: "assistant", content: `You said: ${a.message}`, emotion: "happy", created_at: host.now }, profile: host.profile, remembered: false }),
      synthesize_speech: () => ({ audio_base64: "UklGRiQAAABXQVZFZm10IBAAAAABAAEAQB8AAEAfAAABAAgAZGF0YQAAAAA=", mime_type: "audio/wav" }),
    };
  },
};

const callCount = async (page, cmd) => (await callsOf(page, cmd)).length;

describe("the cloud's flags", () => {
  test("inside the desktop host, speech off means no synthesised voice for a reply; with the flag on again the reply speaks", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    const saved = cloud.experience;
    try {
      cloud.clear();
      cloud.experience = { feature_flags: { openai_enabled: true, tts_enabled: false }, patch_notes: [] };
      await installFakeHost(page, desktopHost);
      const chat = async (message) => {
        const replies = await callCount(page, "send_chat_message");
        await page.fill('[data-testid="quick-chat"]', message);
        await page.press('[data-testid="quick-chat"]', "Enter");
        await until("the reply", async () => (await callCount(page, "send_chat_message")) === replies + 1);
        // The reply's usage report, then the flags fetched again once it settled.
        await until("the usage report", () => cloud.calls("/v1/ai-usage/track").length > replies);
      };
      const booted = async () => {
        await page.waitForSelector('[data-testid="quick-chat"]');
        await until("experience", () => cloud.calls("/v1/experience", "GET").length > 0);
        await page.waitForTimeout(300);
      };
      await page.goto(cloudPage.url);
      await booted();
      await chat("hello");
      await page.waitForTimeout(500);
      assert.equal(await callCount(page, "synthesize_speech"), 0, "no voice while speech is off");

      cloud.experience = { feature_flags: {}, patch_notes: [] };
      cloud.clear();
      await page.reload();
      await booted();
      await chat("hello again");
      await until("the voice", async () => (await callCount(page, "synthesize_speech")) === 1);
      const [spoken] = await callsOf(page, "synthesize_speech");
      assert.equal(spoken.text, "You said: hello again");
    } finally {
      cloud.experience = saved;
      await browser.close();
    }
  });


  test("speech off: the onboarding's voice test shows the status text instead of playing", async () => {
    const browser = await openBrowser({ viewport: { width: 694, height: 560 } });
    const { page } = browser;
    const saved = cloud.experience;
    try {
      cloud.clear();
      cloud.experience = { feature_flags: { openai_enabled: true, tts_enabled: false, status_message_id: "", status_message_en: " Voice is resting. " }, patch_notes: [] };
      await page.goto(cloudPage.url);
      await page.waitForSelector('[data-testid="onboarding-card"]');
      await until("experience", () => cloud.calls("/v1/experience", "GET")[0]);
      await page.waitForTimeout(300);
      await page.click('[data-testid="onboarding-language-en"]');
      await page.click('[data-testid="onboarding-voice-test"]');
      // The bubble speaks the interface's language: the configuration's, not the form's.
      await until("status text", async () => (await page.$('[data-testid="bubble"]')) && (await textOf(page, "bubble")) === "Tavizo sedang dibatasi dari backend. Coba lagi sebentar.");
    } finally {
      cloud.experience = saved;
      await browser.close();
    }
  });
});
