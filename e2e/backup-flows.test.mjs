// Backup, reset and restore through the real binary: the backup is saved to
// the file picked in the real save dialog (driven with xdotool), the account
// is reset, and loading that file brings the store back.

import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { appTest, check, equal, newUser, sleep, waitFor, withSession, xdotool } from "./lib/harness.mjs";

const onboarding = {
  language: "en",
  userName: "Rani",
  userAbout: "likes rain",
  kestoName: "Pixel",
  muted: true,
  soundEffectsEnabled: false,
  voiceProfile: "robot_f2",
  personalityStyle: "work",
  communicationStyle: "formal",
  micInputDeviceId: null,
  speakerOutputDeviceId: null,
  outputVolume: 0.6,
  speechRate: 1.2,
  autoStart: false,
};

// Types the path into the save dialog that has the title and confirms it.
async function answerSaveDialog(title, file) {
  const id = await waitFor(`the "${title}" dialog`, () => xdotool("search", "--onlyvisible", "--name", `^${title}$`).split(/\s+/)[0] || null);
  xdotool("windowactivate", "--sync", id);
  await sleep(300);
  xdotool("key", "--window", id, "ctrl+a");
  xdotool("type", "--window", id, "--delay", "5", file);
  await sleep(200);
  xdotool("key", "--window", id, "Return");
}

appTest("a backup saved through the save dialog restores the store after a reset", () => {
  const user = newUser("backup-round-trip");
  const target = path.join(user.home, "saved.tavizo");
  return withSession(user, async (session) => {
    equal((await session.invoke("complete_onboarding", onboarding)).ok, true, "onboarding");
    equal((await session.invoke("perform_pet_action", { action: "play", languageOverride: null })).ok, true, "a pet action");
    const before = await session.invoke("bootstrap_voxa");
    check(before.ok && before.value.recent_messages.length >= 2, "messages before the backup");

    // The page's export: the text, the save dialog, the write to the chosen file.
    const exported = await session.invoke("export_local_backup");
    check(exported.ok && exported.value.startsWith("TAVIZO_BACKUP::"), "export");
    const dialog = session.invoke("plugin:dialog|save", {
      title: "Save Tavizo Backup",
      defaultPath: "tavizo-backup-20260302-100000.tavizo",
      filters: [{ name: "Tavizo Backup", extensions: ["tavizo"] }],
    });
    await answerSaveDialog("Save Tavizo Backup", target);
    equal(await dialog, { ok: true, value: target }, "the path chosen in the dialog");
    equal(await session.invoke("plugin:fs|write_text_file", { path: target, contents: exported.value }), { ok: true, value: null }, "write");
    check(existsSync(target) && readFileSync(target, "utf8") === exported.value, "the file holds the backup");

    const reset = await session.invoke("reset_local_account");
    check(reset.ok && reset.value.onboarding_needed === true && reset.value.recent_messages.length === 0, "reset");

    const restored = await session.invoke("import_local_backup", { rawBackup: readFileSync(target, "utf8") });
    check(restored.ok, `import: ${restored.error}`);
    const after = await session.invoke("bootstrap_voxa");
    equal(after.value.config, before.value.config, "preferences restored");
    equal(
      after.value.recent_messages.map((m) => [m.id, m.role, m.content]),
      before.value.recent_messages.map((m) => [m.id, m.role, m.content]),
      "messages restored",
    );
    equal(after.value.profile.conversation_count, before.value.profile.conversation_count, "profile restored");
    equal(after.value.onboarding_needed, false, "onboarding done again");
  });
});
