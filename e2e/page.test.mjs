// The page on the real back end: the real binary under Xvfb, driven through
// WebKitWebDriver. The page boots on the stored state, and an idle page stays
// within the calls its timer table allows.
//
//   node --test e2e/page.test.mjs            (binary from $TAVIZO_BINARY or build/tavizo)
//   TAVIZO_IDLE_WINDOW_MS=60000 ...          (the measured idle window; 20 s by default)

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";

import { appTest, e2eDir, kTestTimeoutMs, newUser, onboardingAnswers, sleep, steadyWindow, waitFor, withSession } from "./lib/harness.mjs";

const idleWindowMs = Number(process.env.TAVIZO_IDLE_WINDOW_MS ?? 20_000);

const onboarding = onboardingAnswers({ voiceProfile: "robot_f2" });

appTest("boots on the stored state and shows the stored name", () =>
  withSession(newUser("stored-name"), async (session) => {
    const done = await session.invoke("complete_onboarding", onboarding);
    assert.ok(done.ok, `complete_onboarding failed: ${done.error}`);
    await session.script("location.reload()");
    await waitFor("the bridge after reload", () => session.script("return !!window.__TAVIZO_SHELL__"));
    assert.equal(await waitFor("the stored name", async () => ((await session.text("companion-name")) === "Pixel" ? "Pixel" : null)), "Pixel");
    const placeholder = await waitFor("the quick chat", () =>
      session.script(`const e = document.querySelector('[data-testid="quick-chat"]'); return e && e.placeholder;`),
    );
    assert.equal(placeholder, "Quick chat to Pixel...");
    assert.equal(await session.script(`return !!document.querySelector('[data-testid="onboarding"]')`), false);
  }),
);

appTest(`an idle page stays within its timer table over ${idleWindowMs} ms`, () =>
  withSession(newUser("idle"), async (session) => {
    const done = await session.invoke("complete_onboarding", onboarding);
    assert.ok(done.ok, `complete_onboarding failed: ${done.error}`);
    await session.script("location.reload()");
    await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
    const counts = () => session.script("return window.__TAVIZO_PAGE_STATS__.shellCallsByCommand()");
    // The page places its window once after booting; the idle time starts after that.
    await waitFor("the page's first placement", async () => ((await counts())["plugin:window|set_position"] ?? 0) >= 1);
    await steadyWindow();
    const first = await counts();
    await sleep(idleWindowMs);
    const last = await counts();
    const made = (cmd) => (last[cmd] ?? 0) - (first[cmd] ?? 0);
    // The click-through poll asks for the cursor, the window's place and the
    // scale every 70 ms and changes the pass-through only when it flips.
    const pollOps = ["cursor_position", "outer_position", "scale_factor"].map((op) => `plugin:window|${op}`);
    const pollTicks = Math.ceil(idleWindowMs / 70);
    for (const op of pollOps) assert.ok(made(op) <= pollTicks, `${made(op)} ${op} calls in ${idleWindowMs} ms, at most ${pollTicks}`);
    const calls = Object.keys(last).filter((cmd) => !pollOps.includes(cmd)).reduce((n, cmd) => n + made(cmd), 0);
    // Everything else, idle and online: the 8 s window save, the 45 s
    // proactive poll, and the pass-through itself when the cursor comes and goes.
    const allowed = Math.ceil(idleWindowMs / 8000) + Math.ceil(idleWindowMs / 45000) + 2;
    assert.ok(calls <= allowed, `${calls} other shell calls in ${idleWindowMs} ms, the timer table allows ${allowed}: ${JSON.stringify(last)}`);
    assert.ok(made("capture_window_state") >= Math.floor(idleWindowMs / 8000) - 1, `the window save loop runs (${JSON.stringify(last)})`);
  }),
  { timeout: kTestTimeoutMs + idleWindowMs },
);

appTest("a backup written by the browser-mode engine is refused by the back end", () =>
  withSession(newUser("foreign-backup"), async (session) => {
    const text = readFileSync(path.join(e2eDir, "..", "frontend", "src", "engine", "fixtures", "browser-mode-backup.txt"), "utf8");
    const result = await session.invoke("import_local_backup", { rawBackup: text });
    assert.equal(result.ok, false, "the import must fail");
    assert.match(String(result.error), /^backup /);
  }),
);
