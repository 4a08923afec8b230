// A desktop action through the real binary: a chat message that asks for a
// note writes it under the user's home and opens it with the desktop's
// handler, which here is a recording stand-in for xdg-open.

import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { appTest, check, equal, newUser, waitFor, withSession } from "./lib/harness.mjs";

function userWithRecordingOpener(name) {
  const user = newUser(name);
  const bin = path.join(user.home, "..", "bin");
  mkdirSync(bin, { recursive: true });
  const log = path.join(bin, "opened.log");
  // Each argument on a line of its own, so one literal argument stays one line.
  writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${log}'; done\n`);
  chmodSync(path.join(bin, "xdg-open"), 0o755);
  user.env = { PATH: `${bin}:${process.env.PATH}` };
  return { user, log };
}

appTest("\"catat beli susu besok\" writes a note in ~/Tavizo Notes, opens it and says so", () => {
  const { user, log } = userWithRecordingOpener("note");
  return withSession(user, async (session) => {
    const onboarded = await session.invoke("complete_onboarding", {
      language: "id", userName: "Dina", userAbout: null, kestoName: "Tavizo", muted: true, soundEffectsEnabled: false,
      voiceProfile: "robot_f1", personalityStyle: "balance", communicationStyle: "casual", micInputDeviceId: null,
      speakerOutputDeviceId: null, outputVolume: 1, speechRate: 1, autoStart: false,
    });
    check(onboarded.ok, JSON.stringify(onboarded));
    const answer = await session.invoke("send_chat_message", { message: "catat beli susu besok" });
    check(answer.ok, JSON.stringify(answer));
    equal(
      answer.value.reply.content,
      "Aku belum bisa menulis langsung ke Apple Notes, tapi catatannya sudah kusimpan sebagai file dan langsung kubuka untukmu.",
      "reply",
    );

    const folder = path.join(user.home, "Tavizo Notes");
    const notes = readdirSync(folder);
    equal(notes.length, 1, "one note");
    check(/^tavizo-note-\d{8}-\d{6}\.txt$/.test(notes[0]), notes[0]);
    const note = path.join(folder, notes[0]);
    equal(readFileSync(note, "utf8"), "beli susu besok", "note text");

    await waitFor("the note opened", () => existsSync(log));
    equal(readFileSync(log, "utf8"), `${note}\n`, "opened with the note's path as its one argument");
  });
});
