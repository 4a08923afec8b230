// A backup's round trip through the real app: the settings view saves the
// store to a file typed into the real save dialog, the settings view resets the
// account, and the onboarding screen's picker loads that file, which brings
// the store back; the settings view's picker loads it too.

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, statSync } from "node:fs";
import path from "node:path";

import { answerScriptDialog, appTest, appWindow, check, clickOnScreen, equal, fillMessages, newUser, onboardingAnswers, openPanel, scratch, sleep, waitFor, withSession, xdotool } from "./lib/harness.mjs";

const onboarding = onboardingAnswers();

const present = (session, selector) => session.script(`return !!document.querySelector(arguments[0])`, [selector]);

const stored = async (session) => {
  const result = await session.invoke("bootstrap_voxa");
  check(result.ok, `bootstrap_voxa failed: ${JSON.stringify(result.error)}`);
  return result.value;
};

// What a backup has to bring back: the conversation, the names and the
// companion's progress (the fields a reset sets anew).
const kept = ({ recent_messages, config, profile }) => ({
  messages: recent_messages.map((m) => [m.role, m.content]),
  names: [config.user_name, config.kesto_name],
  profile: [profile.created_at, profile.level, profile.level_xp, profile.conversation_count, profile.feed_cooldown_until],
});

// Types the path into the save dialog's name field (it takes a whole path) and saves.
async function answerSaveDialog(title, target) {
  const dialog = await waitFor("the save dialog", () => xdotool("search", "--onlyvisible", "--name", `^${title}$`).split(/\s+/)[0], 20000);
  xdotool("windowfocus", "--sync", dialog);
  await sleep(300);
  xdotool("key", "--clearmodifiers", "ctrl+a");
  xdotool("type", "--delay", "20", target);
  xdotool("key", "Return");
}

appTest("a backup saved through the save dialog, a reset, and the file loaded at onboarding bring the store back", () =>
  withSession(newUser("backup-roundtrip"), async (session) => {
    const done = await session.invoke("complete_onboarding", onboarding);
    check(done.ok, `complete_onboarding failed: ${done.error}`);
    for (const message of ["Call me Budi", "What a nice day"]) {
      const sent = await session.invoke("send_chat_message", { message, attachments: null, languageOverride: null });
      check(sent.ok, `send_chat_message failed: ${JSON.stringify(sent.error)}`);
    }
    const fed = await session.invoke("perform_pet_action", { action: "feed", languageOverride: null });
    check(fed.ok, `perform_pet_action failed: ${JSON.stringify(fed.error)}`);
    const before = kept(await stored(session));
    check(before.messages.length >= 4, `messages before the backup: ${JSON.stringify(before.messages)}`);

    await session.script("location.reload()");
    await waitFor("the booted page", () =>
      session.script(`const e = document.querySelector('[data-testid="quick-chat"]'); return !!e && e.placeholder === "Quick chat to Pixel...";`),
    );
    await openPanel(session);
    await session.click("panel-settings");

    const target = path.join(scratch, "saved.tavizo");
    await session.click("backup-save");
    await answerSaveDialog("Save Tavizo Backup", target);
    const notice = await waitFor("the save notice", () =>
      session.script(`const e = document.querySelector('[data-testid="settings-backup"] [data-testid="settings-notice"]'); return e && e.textContent;`),
    );
    equal(notice, `Backup saved successfully to:\n${target}`, "the save notice");
    check(existsSync(target) && readFileSync(target, "utf8").trim().length > 0, "the backup file is written");
    // It holds the chats: nobody but the user may read it.
    equal((statSync(target).mode & 0o777).toString(8), "600", "the backup file's mode");

    // The reset asks first, in a dialog of the app's own above its window;
    // accepted, it empties the store and shows onboarding.
    await clickOnScreen(session, "reset-account");
    const question = await answerScriptDialog(true);
    equal(question, { title: "Tavizo", owner: appWindow() }, "the reset question's title and window");
    await waitFor("the onboarding screen", () => present(session, '[data-testid="onboarding"]'), 20000);
    const emptied = await stored(session);
    check(emptied.onboarding_needed === true, "onboarding is needed after the reset");
    equal(emptied.recent_messages.length, 0, "messages after the reset");
    check(kept(emptied).profile[0] !== before.profile[0], "the reset made a new profile");

    // The onboarding screen's picker loads the saved file: onboarding closes, the store is back.
    const picker = await session.find('[data-testid="onboarding"] input[type="file"]');
    await session.command("POST", `/element/${picker}/value`, { text: target });
    await waitFor("onboarding closed by the import", async () => !(await present(session, '[data-testid="onboarding"]')), 20000);
    const back = await stored(session);
    check(back.onboarding_needed === false, "onboarding is not needed after the import");
    equal(kept(back), before, "the store after the import");
    equal(await session.text("companion-name"), "Pixel", "the companion's name on the page");

    // The settings view's picker loads the same file again, with its notice.
    await openPanel(session);
    await session.click("panel-settings");
    await session.command("POST", `/element/${await session.element("backup-picker")}/value`, { text: target });
    const loaded = await waitFor("the load notice", () =>
      session.script(`const e = document.querySelector('[data-testid="settings-backup"] [data-testid="settings-notice"]'); return e && e.textContent;`),
    );
    equal(loaded, "Backup loaded successfully. Progress and memory have been restored.", "the load notice");
    equal(kept(await stored(session)), before, "the store after loading it again");
  }));

// The store's tables that a backup carries, each as its rows in order.
const kTables = { settings: "id", voxa_profile: "id", messages: "id", memories: "id" };
function tables(store) {
  const out = {};
  for (const [table, key] of Object.entries(kTables)) {
    const text = execFileSync("sqlite3", ["-json", store, `SELECT * FROM ${table} ORDER BY ${key}`], {
      encoding: "utf8",
      maxBuffer: 1 << 30,
    });
    out[table] = text.trim() === "" ? [] : JSON.parse(text);
  }
  return out;
}

function fillHistory(store, count) {
  fillMessages(store, count, "'pesan ' || i || ' — “kutip” 🙂'");
  execFileSync("sqlite3", [
    store,
    `INSERT INTO memories (memory_type, content, importance_score, created_at, updated_at)
     VALUES ('fact', 'suka kopi', 0.7, '2026-01-02T03:04:05Z', '2026-01-02T03:04:05Z');`,
  ]);
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The large payloads so far, as the app notes them (TAVIZO_BRIDGE_TRACE):
// answer parts fetched over the scheme, answers handed over in shared memory,
// string answers the page sent back as the memory they came in, and the
// commands whose arguments came either way (with the way).
const transfers = (session) => {
  const lines = session.driver.output.split("\n").filter((l) => l.startsWith("bridge: "));
  return {
    answerParts: lines.filter((l) => l.startsWith("bridge: answer part")).length,
    handedAnswers: lines.filter((l) => l.startsWith("bridge: answer of") && l.endsWith("in shared memory")).length,
    sentBack: lines.filter((l) => l === "bridge: answer sent back as the memory it came in").length,
    posted: lines
      .filter((l) => l.startsWith("bridge: arguments of"))
      .map((l) => `${l.split(" ")[3]} ${l.endsWith("in shared memory") ? "in shared memory" : "over the scheme"}`),
  };
};

// What a table must hold again after the restore: all of it, but the time the
// settings row was last written, which the restore sets anew, and the
// companion's clocks that every read of the profile moves on to now.
// Memories come back under new row ids (the ids go on counting after the reset).
const kMoving = {
  settings: ["updated_at"],
  voxa_profile: ["last_seen_at", "last_hunger_at", "last_energy_at", "last_level_decay_at"],
  memories: ["id"],
};
const comparable = (table, rows) =>
  rows.map((row) => Object.fromEntries(Object.entries(row).filter(([column]) => !(kMoving[table] ?? []).includes(column))));

for (const { count, large } of [
  { count: 50, large: false },
  { count: 100_000, large: true },
]) {
  appTest(
    `${count} messages: export, save through the dialog, reset and import of the saved file give the same store, ` +
      `${large ? "in shared memory" : "inside scripts"}`,
    async () => {
      const user = { ...newUser(`backup-${count}`), env: { TAVIZO_BRIDGE_TRACE: "1" } };
      const store = path.join(user.data, "com.tavizo.desktop", "kesto.sqlite3");
      await withSession(user, async (session) => {
        check((await session.invoke("complete_onboarding", onboarding)).ok, "onboarding");
        check((await session.invoke("perform_pet_action", { action: "feed", languageOverride: null })).ok, "feeding");
      });
      fillHistory(store, count);

      await withSession(user, async (session) => {
        // The booted page has placed and sized its window (which it stores) before the export.
        await waitFor("the booted page", () =>
          session.script(`const e = document.querySelector('[data-testid="quick-chat"]'); return !!e && e.placeholder === "Quick chat to Pixel...";`),
        );
        await sleep(3000);
        const before = tables(store);
        // The text as the page got it, its digest and size in UTF-8.
        const exported = await session.run(`
          window.__exported = await window.__TAVIZO_SHELL__.invoke("export_local_backup", {});
          const bytes = new TextEncoder().encode(window.__exported);
          const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
          return { size: bytes.length, sha: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("") };`);
        check(before.messages.length >= count, `messages in the store: ${before.messages.length}`);

        // Written through the save dialog and the file system, as "Save Backup File" does.
        const target = path.join(scratch, `backup-${count}.tavizo`);
        const chosen = session.invoke("plugin:dialog|save", {
          title: "Save Tavizo Backup",
          defaultPath: "tavizo-backup.tavizo",
          filters: [{ name: "Tavizo Backup", extensions: ["tavizo"] }],
        });
        await answerSaveDialog("Save Tavizo Backup", target);
        equal(await chosen, { ok: true, value: target }, "the chosen path");
        const written = await session.run(
          `await window.__TAVIZO_SHELL__.invoke("plugin:fs|write_text_file", { path: arguments[0], contents: window.__exported });
           window.__exported = null;
           return true;`,
          [target],
        );
        check(written, "the file is written");
        const file = readFileSync(target);
        equal({ size: file.length, sha: sha256(file) }, exported, "the file holds exactly the exported text");
        check(file.length <= 25_165_824, `the backup fits the import's limit (${file.length} bytes)`);
        equal(transfers(session).answerParts, 0, "answer parts over the scheme");
        equal(transfers(session).handedAnswers, large ? 1 : 0, "answers handed over in shared memory");
        const shared = (cmd) => `${cmd} in shared memory`;
        equal(transfers(session).posted, large ? [shared("plugin:fs|write_text_file")] : [], "large arguments");
        equal(transfers(session).sentBack, large ? 1 : 0, "the exported text sent back as its own memory");

        equal((await session.invoke("reset_local_account")).ok, true, "the reset");
        equal(tables(store).messages.length, 0, "messages after the reset");
        await session.script("location.reload()");
        await waitFor("the onboarding screen", () => present(session, '[data-testid="onboarding"]'), 20000);

        // The onboarding screen's picker loads the file, as a user does.
        const picker = await session.find('[data-testid="onboarding"] input[type="file"]');
        await session.command("POST", `/element/${picker}/value`, { text: target });
        await waitFor("onboarding closed by the import", async () => !(await present(session, '[data-testid="onboarding"]')), 60000);
        const after = tables(store);
        for (const table of Object.keys(kTables)) {
          equal(after[table].length, before[table].length, `rows of ${table}`);
          const a = comparable(table, after[table]), b = comparable(table, before[table]);
          const differ = a.findIndex((row, i) => JSON.stringify(row) !== JSON.stringify(b[i]));
          check(differ < 0, `${table} row ${differ}: ${JSON.stringify(b[differ])} became ${JSON.stringify(a[differ])}`);
        }
        equal(
          transfers(session).posted,
          large ? [shared("plugin:fs|write_text_file"), shared("import_local_backup")] : [],
          "large arguments",
        );
      });
    },
    { timeout: 300_000 },
  );
}
