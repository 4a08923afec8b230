// The global voice shortcut: one pressed and one released event a hold, none for other chords.

import { appTest, check, equal, newUser, sleep, waitFor, withSession, xdotool } from "./lib/harness.mjs";

appTest("Alt+Space yields one pressed and one released event; Alt+Shift+Space none", () =>
  withSession(newUser("shortcut"), async (session) => {
    await session.run(`window.__seen = [];
      for (const name of ["kesto://voice-shortcut-pressed", "kesto://voice-shortcut-released"])
        await window.__TAVIZO_SHELL__.listen(name, (e) => window.__seen.push(e.event.split("-").pop()));
      return true;`);
    xdotool("keydown", "alt+space");
    await sleep(700); // a hold long enough for the key to auto-repeat
    xdotool("keyup", "space");
    xdotool("keyup", "alt");
    const seen = await waitFor("the released event", async () => {
      const list = await session.script("return window.__seen");
      return list.length >= 2 ? list : null;
    }, 5000);
    await sleep(300);
    equal(await session.script("return window.__seen"), ["pressed", "released"], "events of one hold");
    check(seen.length === 2, "no repeated pressed event");

    await session.script("window.__seen = []");
    xdotool("keydown", "alt+shift+space");
    await sleep(300);
    xdotool("keyup", "space");
    xdotool("keyup", "shift");
    xdotool("keyup", "alt");
    await sleep(500);
    equal(await session.script("return window.__seen"), [], "Alt+Shift+Space");
  }));
