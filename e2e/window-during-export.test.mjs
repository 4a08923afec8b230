// The window keeps answering while a long store command runs: the page's
// window calls are answered on the main loop while an export of a large
// history runs on the command thread. And once the app has ended, its store
// is a whole file with no log beside it.

import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";

import { appTest, check, equal, newUser, withSession } from "./lib/harness.mjs";

const kMessages = 100_000;

// A long history written straight into the store the first start created.
function fillHistory(store) {
  const sql = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${kMessages})
    INSERT INTO messages (role, content, emotion, created_at)
    SELECT CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END,
           'message number ' || i,
           'happy', strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-' || (${kMessages} - i) || ' seconds')
    FROM n;`;
  execFileSync("sqlite3", [store, sql]);
}

appTest("window calls answer while an export of 100,000 messages runs, and the ended app leaves no log", async (t) => {
  const user = newUser("window-during-export");
  const store = path.join(user.data, "com.tavizo.desktop", "kesto.sqlite3");
  await withSession(user, async (session) => {
    equal((await session.invoke("bootstrap_voxa")).ok, true, "first start");
  });
  fillHistory(store);

  await withSession(user, async (session) => {
    // The export goes out first; the window is asked again and again until the
    // export's answer is in. Were the window waiting on the store, its first
    // answer would come after the export's.
    const seen = await session.run(`
      const shell = window.__TAVIZO_SHELL__;
      const started = performance.now();
      let exported = null;
      const exporting = shell.invoke("export_local_backup", {}).then(
        (text) => (exported = { ms: performance.now() - started, length: text.length }),
        (error) => (exported = { error: String(error) }));
      const answers = [];
      while (exported === null && answers.length < 1000) {
        const asked = performance.now();
        const position = await shell.invoke("plugin:window|outer_position", {});
        answers.push({ ms: performance.now() - asked, at: performance.now() - started, during: exported === null, position });
      }
      await exporting;
      return { exported, answers };`);
    check(!seen.exported.error, `export failed: ${seen.exported.error}`);
    check(seen.exported.length > 1_000_000, `a backup of the whole history (${seen.exported.length} characters)`);
    const during = seen.answers.filter((a) => a.during);
    t.diagnostic(
      `export ${seen.exported.ms.toFixed(0)} ms; ${during.length} window answers during it, ` +
        `first after ${seen.answers[0].ms.toFixed(1)} ms, slowest ${Math.max(...during.map((a) => a.ms)).toFixed(1)} ms`,
    );
    check(typeof seen.answers[0].position?.x === "number", `outer_position answered: ${JSON.stringify(seen.answers[0])}`);
    // Order, not a stopwatch: the first window answer came while the export
    // was still running, and so did several more after it.
    check(seen.answers[0].during, "the first window answer came before the export's");
    check(during.length >= 3, `window answers during the export: ${during.length}`);
  });
  // The app ended normally: its log went back into the store file.
  check(existsSync(store), "the store is there");
  check(!existsSync(`${store}-wal`), "no write-ahead log is left beside the store");
});
