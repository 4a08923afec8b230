// A "copy text" request in the chat puts the text on the X clipboard through
// the app's own GTK clipboard, where another program can read it.

import { spawnSync } from "node:child_process";

import { appTest, check, currentDisplay, equal, newUser, waitFor, withSession } from "./lib/harness.mjs";

function readClipboard() {
  const result = spawnSync("xclip", ["-o", "-selection", "clipboard"], {
    env: { ...process.env, DISPLAY: currentDisplay() },
    encoding: "utf8",
    timeout: 5000,
  });
  return result.status === 0 ? result.stdout : null;
}

appTest("a copy request in the chat lands on the clipboard", async (t) => {
  if (spawnSync("xclip", ["-version"]).error) return t.skip("xclip is not installed");
  await withSession(newUser("clipboard"), async (session) => {
    const answer = await session.invoke("send_chat_message", {
      message: "copy text Tavizo was here ✓",
      attachments: null,
      languageOverride: "en",
    });
    check(answer.ok, `the chat answered: ${JSON.stringify(answer)}`);
    const text = await waitFor("the copied text", () => readClipboard() === "Tavizo was here ✓" && "copied");
    equal(text, "copied", "clipboard");
  });
});
