// The page with the cloud on, against the loopback fake service: a test build
// names the fake through the build's environment. Time runs on page.clock, so
// every schedule is checked by stepping the page's timers.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, screenshot, until, useCloudPages } from "./harness.mjs";

const API_KEY = "k3y4test";
let cloud;
const { cloudPage, plainPage } = useCloudPages(API_KEY, (fake) => (cloud = fake));
const settle = () => new Promise((r) => setTimeout(r, 300));
const count = (p, m) => cloud.calls(p, m).length;

const START = Date.parse("2026-05-04T09:00:00Z");

/** Steps the paused page clock in small slices until the selector shows. */
async function stepUntil(page, selector, maxMs = 5000) {
  for (let spent = 0; spent <= maxMs; spent += 50) {
    if (await page.$(selector)) return;
    await page.clock.runFor(50);
    await new Promise((r) => setTimeout(r, 10));
  }
  assert.fail(`${selector} did not show`);
}

let accounts = 0;

/** With the cloud on, onboarding needs an account: a fresh one is registered in the form. */
async function fillOnboardingAccount(page) {
  accounts += 1;
  await page.fill('[data-testid="onboarding-username"]', `onboarded_${accounts}`);
  await page.fill('[data-testid="onboarding-password"]', "onboard-pass");
  await page.fill('[data-testid="onboarding-confirm"]', "onboard-pass");
}

/**
 * Onboards on a paused page clock. `withoutAccount`: the account registered in
 * the form is dropped from the page's storage afterwards, as on a device that
 * never had one, so the page falls back to its password-less identity.
 */
async function onboarded(page, url, { withoutAccount = false } = {}) {
  // The clock stands still: only runFor moves the page's time.
  await page.clock.install({ time: START });
  await page.clock.pauseAt(START + 5_000);
  await page.goto(url);
  await stepUntil(page, '[data-testid="onboarding-start"]');
  await fillOnboardingAccount(page);
  await page.click('[data-testid="onboarding-start"]', { force: true });
  await stepUntil(page, '[data-testid="quick-chat"]');
  if (withoutAccount) {
    await page.evaluate(() => {
      localStorage.removeItem("tavizo-cloud-session-v1");
      localStorage.removeItem("tavizo-cloud-account-v1");
    });
  }
}

describe("cloud", () => {
  test("without a base address the page makes no request beyond its own server", async () => {
    const browser = await openBrowser();
    const seen = [];
    browser.page.on("request", (r) => seen.push(r.url()));
    try {
      cloud.clear();
      await onboarded(browser.page, plainPage.url);
      await browser.page.clock.runFor(130_000);
      await settle();
      assert.deepEqual(seen.filter((u) => !u.startsWith(plainPage.url)), []);
      assert.equal(cloud.requests.length, 0);
    } finally {
      await browser.close();
    }
  });

  test("push and pull on their schedule with the password-less identity; a change is pushed 1.4 s later", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    try {
      cloud.clear();
      await onboarded(page, cloudPage.url, { withoutAccount: true });
      // The experience and the app_boot event go at once, the leaderboard with them.
      await until("experience", () => count("/v1/experience", "GET"));
      await until("app_boot", () => cloud.state.events.find((e) => e.event_name === "app_boot"));
      assert.equal(count("/v1/state/sync"), 0);
      await page.clock.runFor(1_500);
      const upsert = await until("identity", () => cloud.calls("/v1/users/upsert")[0]);
      // Named after the user's name, which the registration in the form set to the username.
      assert.match(upsert.body.email, /^onboarded\.\d+\.[a-z0-9]{12}@device\.tavizo\.invalid$/);
      const sync = await until("state sync", () => cloud.calls("/v1/state/sync")[0]);
      assert.equal(sync.headers["x-api-key"], API_KEY);
      assert.ok(sync.headers["x-user-session"].length >= 16);
      assert.deepEqual(Object.keys(sync.body), ["config", "companion", "settings", "profile"]);
      assert.equal(sync.body.companion.avatar_theme, "neon");
      // Signed in as the identity, the pull runs at once and every 20 s.
      const identityState = `/v1/state/${sync.headers["x-user-id"]}`;
      await until("first pull", () => count(identityState, "GET") >= 1);
      const pulls = count(/^\/v1\/state\/\d+$/, "GET");
      await page.clock.runFor(20_000);
      await until("20 s pull", () => count(/^\/v1\/state\/\d+$/, "GET") === pulls + 1);
      // The periodic push at 25 s.
      const pushes = count("/v1/state/sync");
      await page.clock.runFor(5_000);
      await until("25 s push", () => count("/v1/state/sync") === pushes + 1);
      const leaderboard = cloud.calls("/v1/leaderboard")[0];
      assert.equal(leaderboard.query.limit, "20");
      assert.equal(leaderboard.headers["x-user-session"], undefined);

      // A change: nothing before 1.4 s, one push after it.
      await page.dblclick('[data-testid="character"]', { force: true });
      await stepUntil(page, '[data-testid="pet-feed"]');
      const before = count("/v1/state/sync");
      const listed = await page.$$eval('[data-testid="messages"] li', (els) => els.length);
      await page.click('[data-testid="pet-feed"]', { force: true });
      await settle();
      await page.clock.runFor(100);
      assert.equal(await page.$$eval('[data-testid="messages"] li', (els) => els.length), listed + 1);
      await page.clock.runFor(900);
      await settle();
      assert.equal(count("/v1/state/sync"), before);
      await page.clock.runFor(500);
      await until("debounced push", () => count("/v1/state/sync") === before + 1);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a password-less identity answers 409 to another device", async () => {
    const first = await fetch(`${cloud.baseUrl}/v1/users/upsert`, {
      method: "POST",
      headers: { "content-type": "application/json", "x-api-key": API_KEY },
      body: JSON.stringify({ email: "someone.abc@device.tavizo.invalid", client_id: "device-one" }),
    });
    assert.equal(first.status, 200);
    const other = await fetch(`${cloud.baseUrl}/v1/users/upsert`, {
      method: "POST",
      headers: { "content-type": "application/json", "x-api-key": API_KEY },
      body: JSON.stringify({ email: "someone.abc@device.tavizo.invalid", client_id: "device-two" }),
    });
    assert.equal(other.status, 409);
  });
});

/** Steps the page clock by slices until the text of `selector` matches. */
async function textUntil(page, selector, pattern, maxSteps = 300) {
  let last = null;
  for (let i = 0; i < maxSteps; i += 1) {
    const el = await page.$(selector);
    last = el ? await el.textContent() : null;
    if (last !== null && pattern.test(last)) return last;
    await page.clock.runFor(20);
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.fail(`${selector}: ${JSON.stringify(last)} does not match ${pattern}`);
}

/** The settings view keeps the panel notice hidden: close it, read the notice, reopen. */
async function settingsNotice(page, pattern) {
  await settle();
  await page.click('[data-testid="settings-done"]', { force: true });
  await textUntil(page, '[data-testid="panel-notice"]', pattern);
  await openPanelButton(page, "settings");
  await stepUntil(page, '[data-testid="account-section"]');
}

async function openPanelButton(page, key) {
  if (!(await page.$('[data-testid="panel"]'))) await page.dblclick('[data-testid="character"]', { force: true });
  await stepUntil(page, `[data-testid="panel-${key}"]`);
  await page.click(`[data-testid="panel-${key}"]`, { force: true });
}

describe("cloud account, social and experience", () => {
  test("register, logout, login and the username check, with their texts; then friends, requests and friend chat", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    try {
      cloud.clear();
      cloud.addUser({ username: "taken_name", password: "whatever1" });
      await onboarded(page, cloudPage.url, { withoutAccount: true });
      cloud.clear();
      await openPanelButton(page, "social");
      await textUntil(page, '[data-testid="panel-notice"]', /^Login akun cloud dulu biar bisa cari teman/);
      await openPanelButton(page, "settings");
      await stepUntil(page, '[data-testid="account-section"]');
      assert.equal(await page.textContent('[data-testid="account-status"]'), "Status: Belum login");

      await page.click('[data-testid="account-mode-register"]', { force: true });
      await page.fill('[data-testid="account-username"]', "taken_name");
      await page.fill('[data-testid="account-password"]', "secret-pass");
      await page.click('[data-testid="account-submit"]', { force: true });
      await settingsNotice(page, /^Username sudah dipakai\. Coba username lain\.$/);
      assert.equal(cloud.calls("/v1/auth/register").length, 0);

      await page.click('[data-testid="account-mode-register"]', { force: true });
      await page.fill('[data-testid="account-username"]', "  Neo_User ");
      await page.fill('[data-testid="account-password"]', "secret-pass");
      await page.click('[data-testid="account-submit"]', { force: true });
      await settingsNotice(page, /^Pendaftaran akun berhasil\. Sekarang aktif sebagai @neo_user\.$/);
      assert.equal(cloud.calls("/v1/auth/register")[0].body.username, "neo_user");
      await textUntil(page, '[data-testid="account-status"]', /^Status: Login aktif \(@neo_user\)$/);
      // The fresh account gets the merged state at once.
      assert.ok(cloud.calls("/v1/state/sync").some((c) => c.headers["x-user-id"] === String(cloud.calls("/v1/auth/register").length && [...cloud.state.users.values()].find((u) => u.username === "neo_user").id)));
      await screenshot(page, "cloud-account-registered-id");

      await page.click('[data-testid="account-logout"]', { force: true });
      await settingsNotice(page, /^Akun cloud logout\.$/);
      await textUntil(page, '[data-testid="account-status"]', /^Status: Belum login$/);
      await page.click('[data-testid="account-mode-login"]', { force: true });
      await page.fill('[data-testid="account-username"]', "NEO_USER");
      await page.fill('[data-testid="account-password"]', "wrong-pass");
      await page.click('[data-testid="account-submit"]', { force: true });
      await settingsNotice(page, /^Username atau password salah\.$/);
      await page.fill('[data-testid="account-username"]', "NEO_USER");
      await page.fill('[data-testid="account-password"]', "secret-pass");
      await page.click('[data-testid="account-submit"]', { force: true });
      await settingsNotice(page, /^Login berhasil\. Sinkronisasi aktif untuk @neo_user\.$/);
      const loginHeaders = cloud.calls("/v1/auth/login").at(-1).headers;
      assert.equal(loginHeaders["x-user-session"], undefined);

      // Friends made elsewhere: one online stranger, one friend with a hostile message.
      const me = [...cloud.state.users.values()].find((u) => u.username === "neo_user");
      const rin = cloud.addUser({ username: "rin", password: "rin-pass-1", user_alias: "Rin", pet: { custom_pet_name: "Bip" }, progress: { level: 7, bond_points: 55 } });
      const kai = cloud.addUser({ username: "kai", password: "kai-pass-1", user_alias: "Kai" });
      cloud.state.presence.set(kai.id, { online: true, at: new Date().toISOString() });
      const friendship = cloud.befriend(rin.id, me.id);
      cloud.postChat(friendship.id, rin.id, '<img src=x onerror="window.__pwned=1"> hi', [
        { name: "<b>evil</b>.svg", kind: "image", mime_type: "image/svg+xml", size_bytes: 10, preview_image_data_url: "data:image/svg+xml;base64,PHN2Zz4=" },
      ]);
      await page.click('[data-testid="settings-done"]', { force: true }).catch(() => {});
      // The notice covers the header's buttons until it goes.
      await page.clock.runFor(4_500);
      await openPanelButton(page, "social");
      await stepUntil(page, '[data-testid="social-view"]');
      await textUntil(page, '[data-testid="social-tab-online"]', /^Online \(1\)$/);
      assert.ok(cloud.calls("/v1/social/presence/ping", "POST").length >= 1);
      await page.click('[data-testid="social-add"]', { force: true });
      await textUntil(page, '[data-testid="panel-notice"]', /^Permintaan pertemanan terkirim\.$/);
      await page.clock.runFor(2_300);
      assert.equal(cloud.calls("/v1/social/request").at(-1).body.target_user_id, kai.id);

      await page.click('[data-testid="social-tab-friends"]', { force: true });
      await stepUntil(page, '[data-testid="social-open"]');
      await page.click('[data-testid="social-open"]', { force: true });
      await textUntil(page, '[data-testid="friend-messages"]', /<img src=x onerror="window.__pwned=1"> hi/);
      assert.equal(await page.$$eval('[data-testid="friend-messages"] img', (els) => els.length), 0);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      await screenshot(page, "cloud-friend-chat-id");
      const chatPath = `/v1/social/chat/${rin.id}`;
      const loads = cloud.calls(chatPath, "GET").length;
      await page.clock.runFor(8_000);
      await until("8 s friend chat load", () => cloud.calls(chatPath, "GET").length === loads + 1);
      await page.fill('[data-testid="friend-chat-input"]', "hello back");
      await page.click('[data-testid="friend-chat-send"]', { force: true });
      await textUntil(page, '[data-testid="friend-messages"]', /hello back/);
      assert.equal(cloud.calls(`${chatPath}/send`, "POST")[0].body.message, "hello back");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("flags switch chat and speech off with the status text; patch notes and flags show in the settings", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    const saved = cloud.experience;
    try {
      cloud.clear();
      cloud.experience = {
        feature_flags: { openai_enabled: false, tts_enabled: false, status_message_id: " Lagi perawatan server. ", status_message_en: "" },
        patch_notes: [{ id: 1, version: "1.2.0", published_at: "2026-04-01", title_id: "Teman baru", title_en: "New friends", body_id: "Isi", body_en: "Body", highlights_id: ["a", "b", "c", "d", "e"] }],
      };
      await onboarded(page, cloudPage.url);
      await until("experience", () => cloud.calls("/v1/experience", "GET")[0]);
      await page.clock.runFor(100);
      await page.fill('[data-testid="quick-chat"]', "halo");
      await page.press('[data-testid="quick-chat"]', "Enter");
      await textUntil(page, '[data-testid="bubble"]', /^Lagi perawatan server\.$/);
      await until("blocked event", () => cloud.state.events.find((e) => e.event_name === "chat_blocked_by_feature_flag"));
      await openPanelButton(page, "settings");
      await textUntil(page, '[data-testid="feature-openai"]', /^OpenAI: Nonaktif$/);
      assert.equal(await page.textContent('[data-testid="feature-tts"]'), "TTS: Nonaktif");
      assert.equal(await page.textContent('[data-testid="feature-message"]'), "Lagi perawatan server.");
      const notes = await page.textContent('[data-testid="patch-notes"]');
      assert.match(notes, /v1\.2\.0/);
      assert.match(notes, /Teman baru/);
      assert.equal(await page.$$eval('[data-testid="patch-notes"] .tavizo-chip', (els) => els.length), 4);
      await screenshot(page, "cloud-flags-off-id");
    } finally {
      cloud.experience = saved;
      await browser.close();
    }
  });

  test("the leaderboard waits for onboarding, then searches and pages", async () => {
    const browser = await openBrowser();
    const { page } = browser;
    try {
      cloud.clear();
      cloud.leaderboard = Array.from({ length: 11 }, (_, i) => ({
        rank: i === 10 ? 112 : i + 1,
        user_id: 100 + i,
        user_name: `Player ${i + 1}`,
        username: `p${i + 1}`,
        companion_name: "Bot",
        level: i === 0 ? 120 : 5,
        bond_points: 40,
      }));
      await page.clock.install({ time: START });
      await page.clock.pauseAt(START + 5_000);
      await page.goto(cloudPage.url);
      await stepUntil(page, '[data-testid="onboarding-start"]');
      await page.clock.runFor(21_000);
      await settle();
      assert.equal(cloud.calls("/v1/leaderboard").length, 0, "no leaderboard during onboarding");
      await fillOnboardingAccount(page);
      await page.click('[data-testid="onboarding-start"]', { force: true });
      await stepUntil(page, '[data-testid="quick-chat"]');
      // 900 ms after onboarding ends.
      await page.clock.runFor(1_000);
      await until("leaderboard", () => cloud.calls("/v1/leaderboard")[0]);
      await openPanelButton(page, "leaderboard");
      await textUntil(page, '[data-testid="leaderboard-count"]', /^11 data$/);
      assert.equal(await page.$$eval('[data-testid="leaderboard-rows"] li', (els) => els.length), 10);
      assert.equal(await page.textContent('[data-testid="leaderboard-page"]'), "Halaman 1/2");
      await page.click('[data-testid="leaderboard-next"]', { force: true });
      await textUntil(page, '[data-testid="leaderboard-page"]', /^Halaman 2\/2$/);
      assert.equal(await page.$$eval('[data-testid="leaderboard-rows"] li', (els) => els.length), 1);
      await page.fill('[data-testid="leaderboard-search"]', "12");
      await textUntil(page, '[data-testid="leaderboard-count"]', /^2 data$/);
      assert.equal(await page.textContent('[data-testid="leaderboard-page"]'), "Halaman 1/1");
      await screenshot(page, "cloud-leaderboard-id");
    } finally {
      cloud.leaderboard = null;
      await browser.close();
    }
  });
});
