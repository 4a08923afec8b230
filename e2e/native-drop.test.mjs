// A file dragged from a file manager onto the open panel: an X client of our
// own (x11_drop.c) speaks XDND to the real window as Nautilus or Thunar do,
// and the dropped file becomes an attachment of the next message.

import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";

import { appTest, appWindow, check, currentDisplay, e2eDir, equal, geometry, newUser, onboardingAnswers, openPanel, scratch, steadyWindow, waitFor, withSession } from "./lib/harness.mjs";

function dropTool() {
  const tool = path.join(scratch, "x11_drop");
  const cc = spawnSync("cc", ["-O2", "-o", tool, path.join(e2eDir, "x11_drop.c"), "-lX11"], { encoding: "utf8" });
  if (cc.status !== 0) throw new Error(`cannot build x11_drop: ${cc.stderr}`);
  return tool;
}

appTest("a file dropped from an X client onto the open panel becomes an attachment", () =>
  withSession(newUser("native-drop"), async (session) => {
    await steadyWindow((b) => b.width >= 640, { holdMs: 1000 });
    const done = await session.invoke("complete_onboarding", onboardingAnswers());
    check(done.ok, `complete_onboarding failed: ${done.error}`);
    await session.script("location.reload()");
    await waitFor("the booted page", () => session.script(`return !!document.querySelector('[data-testid="quick-chat"]')`));
    await steadyWindow((b) => b.width === 212);
    await openPanel(session);
    const win = await steadyWindow((b) => b.width >= 640);

    // What the shell's drop road tells the page.
    await session.script(`window.__drops = [];
      await window.__TAVIZO_SHELL__.listen("tavizo://drag-drop", (e) => window.__drops.push(e.payload));
      return true;`);
    const file = path.join(scratch, "shopping list.txt");
    writeFileSync(file, "Milk, bread and two apples.\n");
    const panel = await session.script(`const r = document.querySelector('[data-testid="panel"]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
    const dropped = spawnSync(dropTool(), [appWindow(), String(Math.round(win.x + panel.x)), String(Math.round(win.y + panel.y)), `file://${encodeURI(file)}`], {
      env: { ...process.env, DISPLAY: currentDisplay() },
      encoding: "utf8",
      timeout: 40000,
    });
    check(dropped.status === 0, `the drop: ${dropped.stdout} ${dropped.stderr}`);
    equal(dropped.stdout.trim().split("\n"), ["accepted", "finished"], "the window took the drop");

    const chips = await waitFor("the attachment chip", () =>
      session.script(`const c = [...document.querySelectorAll('[data-testid="chip"] .tavizo-chip-name')].map((e) => e.textContent); return c.length ? c : null;`),
    );
    equal(chips, ["shopping list.txt"], "the staged attachments");
    const drops = await session.script("return window.__drops");
    equal(drops.map((d) => [d.type, d.paths]), [["drop", [file]]], "the shell's drop road");
    check(geometry(appWindow()).width >= 640, "the panel is still open");
  }),
);
