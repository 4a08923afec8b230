// A backup's round trip through the real app: the settings view saves the
// store to a file typed into the real save dialog, the settings view resets the
// account, and the onboarding screen's picker loads that file, which brings
// the store back; the settings view's picker loads it too.

import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { appTest, check, equal, newUser, onboardingAnswers, openPanel, scratch, sleep, waitFor, withSession, xdotool } from "./lib/harness.mjs";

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

    // The reset asks first; accepted, it empties the store and shows onboarding.
    await session.click("reset-account");
    const question = await waitFor("the reset question", () => session.command("GET", "/alert/text"));
    equal(question, "Reset account will delete this account local and cloud data. Continue?", "the reset question");
    await session.command("POST", "/alert/accept", {});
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
