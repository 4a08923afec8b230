// Many large answers and many large arguments at once through the real
// bridge, arriving while the page is busy: every call settles with its whole
// text, compared by size and digest with what the app noted it sent or got
// (TAVIZO_BRIDGE_TRACE), or is refused with a string. None settles with part
// of its text, and no call fails for its neighbours.

import path from "node:path";

import { appTest, check, equal, fillMessages, newUser, onboardingAnswers, withSession } from "./lib/harness.mjs";

// Backups of several MiB, each more than one 4 MiB piece of the page's
// reader, from few but long messages (the import's work grows with the rows).
const kMessages = 5_000;
const kText = "'pesan ' || i || ' ' || printf('%.900c', 'x')";

// {size, sha} of each payload the app noted, by the kind of line.
function noted(session, pattern) {
  return session.driver.output
    .split("\n")
    .map((line) => line.match(pattern))
    .filter(Boolean)
    .map((m) => ({ size: Number(m[1]), sha: m[2] }));
}

appTest("six large answers and eight large-argument calls at once, the page busy, each arrive whole or are refused", async (t) => {
  const user = { ...newUser("bridge-large"), env: { TAVIZO_BRIDGE_TRACE: "1" } };
  const store = path.join(user.data, "com.tavizo.desktop", "kesto.sqlite3");
  await withSession(user, async (session) => {
    check((await session.invoke("complete_onboarding", onboardingAnswers())).ok, "onboarding");
  });
  fillMessages(store, kMessages, kText);

  await withSession(user, async (session) => {
    // The page's one script waits for all fourteen calls.
    await session.command("POST", "/timeouts", { script: 90_000 });
    const seen = await session.run(`
      const shell = window.__TAVIZO_SHELL__;
      const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
      const digest = async (text) => {
        const bytes = new TextEncoder().encode(text);
        return { size: bytes.length, sha: hex(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))) };
      };
      // A rejection must be a string; anything else is shown as a fault.
      const settled = (promise) => promise.then(
        (value) => ({ value }),
        (error) => ({ error: typeof error === "string" ? error : "not a string: " + String(error) }));
      // The page's thread held, so that every answer arrives before any is read.
      const busy = (ms) => { const end = performance.now() + ms; while (performance.now() < end) {} };

      const exports = Array.from({ length: 6 }, () => settled(shell.invoke("export_local_backup", {})));
      busy(6000);
      const answers = await Promise.all(exports);
      const text = answers.find((a) => typeof a.value === "string")?.value;
      if (text === undefined) return { answers };
      const imports = Array.from({ length: 8 }, () => settled(shell.invoke("import_local_backup", { rawBackup: text })));
      busy(3000);
      const imported = await Promise.all(imports);
      return {
        answers: await Promise.all(answers.map((a) => (a.error !== undefined ? a : digest(a.value)))),
        sent: await digest(text),
        imported: imported.map((a) => (a.error !== undefined ? a : { messages: a.value.recent_messages.length })),
      };`);

    const handed = noted(session, /^bridge: answer of (\d+) bytes \(sha256 (\w+)\) handed over in shared memory$/);
    const received = noted(session, /^bridge: arguments of import_local_backup of (\d+) bytes \(sha256 (\w+)\) handed over/);
    equal(handed.length, 6, "answers handed over in shared memory");
    for (const [i, answer] of seen.answers.entries()) {
      check(answer.error === undefined, `export ${i} was refused: ${answer.error}`);
      check(
        handed.some((h) => h.size === answer.size && h.sha === answer.sha),
        `export ${i} came to ${answer.size} bytes, not one of the answers sent (${handed.map((h) => h.size).join(", ")})`,
      );
    }
    t.diagnostic(`six exports of ${seen.sent.size} bytes each arrived whole`);

    equal(received.length, 8, "imports whose backup the app got");
    for (const got of received) equal(got, seen.sent, "the backup as the app got it");
    for (const [i, outcome] of seen.imported.entries()) {
      check(outcome.error === undefined, `import ${i} failed: ${outcome.error}`);
      check(outcome.messages > 0, `import ${i} answered the restored state`);
    }
  });
});
