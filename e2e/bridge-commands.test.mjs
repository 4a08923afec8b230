// Commands and shell facilities through the page's bridge: the exact error texts,
// the permission gate, the window and autostart plugins and page events.

import { existsSync } from "node:fs";
import path from "node:path";

import { appTest, appWindow, check, equal, geometry, newUser, scratch, waitFor, withSession } from "./lib/harness.mjs";

appTest("commands answer through the bridge with the exact error texts", () => {
  const user = newUser("errors");
  return withSession(user, async (session) => {
    const cases = [
      ["no_such_command", {}, "Command no_such_command not found"],
      ["Bootstrap_voxa", {}, "Command Bootstrap_voxa not found"],
      ["bootstrap_voxa ", {}, "Command bootstrap_voxa  not found"],
      [
        "capture_window_state",
        { scale: 1, opacity: 1 },
        "invalid args `alwaysOnTop` for command `capture_window_state`: command capture_window_state missing required key alwaysOnTop",
      ],
      ["plugin:window|set_resizable", { value: true }, "Command plugin:window|set_resizable not allowed by ACL"],
      ["plugin:window|set_always_on_top", { value: true }, "Command plugin:window|set_always_on_top not allowed by ACL"],
      ["plugin:global-shortcut|register", { shortcut: "ctrl+k" }, "Command plugin:global-shortcut|register not allowed by ACL"],
      ["plugin:log|log", { message: "x" }, "Command plugin:log|log not allowed by ACL"],
      ["plugin:fs|read_file", { path: "/etc/hostname" }, "forbidden path: /etc/hostname"],
      ["plugin:fs|write_text_file", { path: path.join(scratch, "x.txt"), contents: "x" }, `forbidden path: ${path.join(scratch, "x.txt")}`],
      ["plugin:updater|check", {}, "no update server is configured for this build"],
    ];
    for (const [cmd, args, text] of cases) {
      const reply = await session.invoke(cmd, args);
      equal(reply, { ok: false, error: text }, cmd);
    }
    const typed = await session.invoke("capture_window_state", { alwaysOnTop: "yes", scale: 1, opacity: 1 });
    check(!typed.ok && typed.error.startsWith("invalid args `alwaysOnTop` for command `capture_window_state`: "), `wrong type: ${typed.error}`);
    equal(await session.invoke("plugin:app|version"), { ok: true, value: "0.1.10" }, "application version");
    equal(await session.invoke("plugin:window|scale_factor"), { ok: true, value: 1 }, "scale factor");
    // The page sizes the window around the onboarding card once it has booted.
    const box = await waitFor("the onboarding window", () => {
      const b = geometry(appWindow());
      return b.width === 694 ? b : null;
    });
    equal(await session.invoke("plugin:window|outer_size"), { ok: true, value: { width: box.width, height: box.height } }, "outer size");
    const drag = await session.invoke("plugin:window|start_dragging");
    check(drag.ok, `start_dragging: ${drag.error}`);
    equal(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: false }, "autostart off");
    equal(await session.invoke("plugin:autostart|enable"), { ok: true, value: null }, "autostart enable");
    equal(await session.invoke("plugin:autostart|is_enabled"), { ok: true, value: true }, "autostart on");
    check(existsSync(path.join(user.config, "autostart", "tavizo.desktop")), "autostart entry in XDG_CONFIG_HOME");
    equal(await session.invoke("plugin:autostart|disable"), { ok: true, value: null }, "autostart disable");
    check(!existsSync(path.join(user.config, "autostart", "tavizo.desktop")), "autostart entry removed");
    const heard = await session.run(`let got = null;
      await window.__TAVIZO_SHELL__.listen("tavizo://ping", (e) => (got = e.payload));
      await window.__TAVIZO_SHELL__.invoke("plugin:event|emit", { event: "tavizo://ping", payload: { n: 1 } });
      for (let i = 0; i < 50 && got === null; i++) await new Promise((r) => setTimeout(r, 20));
      return got;`);
    equal(heard, { n: 1 }, "event emitted by the page reaches its listener");
  });
});
