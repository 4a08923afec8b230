// Calls whose arguments hold lone UTF-16 surrogates: each one settles, a valid
// pair still arrives whole, and the app answers later calls.

import { appTest, check, equal, newUser, withSession } from "./lib/harness.mjs";

appTest("calls holding lone UTF-16 surrogates settle, a valid pair still works, later calls are answered", () =>
  withSession(newUser("surrogates"), async (session) => {
    // The strings are written in the page's own source: a lone surrogate
    // would not survive the trip through WebDriver's JSON.
    const outcomes = await session.run(`
      const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      const within = (p, ms) => Promise.race([settle(p), new Promise((r) => setTimeout(() => r("still pending"), ms))]);
      const shell = window.__TAVIZO_SHELL__;
      const calls = [
        shell.invoke("bootstrap_voxa", { zzz: "\\ud800" }),
        shell.invoke("perform_pet_action", { action: "x\\udc00y" }),
        shell.invoke("Nope", { zzz: "\\ud800" }),
        shell.invoke("plugin:app|version", { zzz: "\\ud800" }),
        shell.invoke("plugin:path|basename", { path: "/tmp/a\\ud83d\\ude00b\\ud83d.txt" }),
      ];
      const settled = await Promise.all(calls.map((call) => within(call, 1000)));
      return settled.map((s) => (s.ok && s.value && typeof s.value === "object" ? { ok: true, keys: Object.keys(s.value).length > 0 } : s));`);
    equal(
      outcomes,
      [
        { ok: true, keys: true },
        { ok: false, error: "invalid action" },
        { ok: false, error: "Command Nope not found" },
        { ok: true, value: "0.1.10" },
        { ok: true, value: "a\u{1F600}b\uFFFD.txt" },
      ],
      "each call's outcome",
    );
    const later = await session.invoke("bootstrap_voxa");
    check(later.ok && later.value.config.kesto_name === "Tavizo", `a later call: ${JSON.stringify(later)}`);
  }));
