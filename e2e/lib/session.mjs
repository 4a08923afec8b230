// A WebDriver session on the real app: WebKitWebDriver starts the binary with
// --automation and hands us its window's webview.

import { binary, appEnv } from "./app.mjs";
import { freePort, start, stopAndWait, waitFor } from "./processes.mjs";

// The key under which WebDriver hands back an element reference.
export const kElementKey = "element-6066-11e4-a52e-4f735466cecf";

export class Session {
  // The driver and the app run inside a session bus of their own (dbus-run-session), so no bus daemon
  // outlives the test and no test reaches the user's bus; options.dbus = false leaves it out.
  static async open(user, options = {}) {
    const port = await freePort();
    const command = ["WebKitWebDriver", `--port=${port}`];
    if (options.dbus !== false) command.unshift("dbus-run-session", "--");
    const driver = start(command[0], command.slice(1), { env: appEnv(user) });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver", async () => (await fetch(`${base}/status`)).ok, 10000);
    const response = await fetch(`${base}/session`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
      }),
    });
    const body = await response.json();
    if (!response.ok) {
      await stopAndWait(driver);
      throw new Error(`new session failed: ${JSON.stringify(body.value)}`);
    }
    const session = new Session(driver, base, body.value.sessionId);
    await waitFor("the page's bridge", () => session.script("return !!window.__TAVIZO_SHELL__"));
    return session;
  }

  constructor(driver, base, id) {
    this.driver = driver;
    this.url = `${base}/session/${id}`;
  }

  async command(method, suffix, body) {
    const response = await fetch(this.url + suffix, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${suffix}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  script(source, args = []) {
    return this.command("POST", "/execute/sync", { script: source, args });
  }

  // Runs `source` as the body of an async function; its result comes back.
  run(source, args = []) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];
        (async (...args) => { ${source} })(...Array.from(arguments).slice(0, -1))
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message || error) }));`,
      args,
    }).then((r) => {
      if (!r.ok) throw new Error(r.error);
      return r.value;
    });
  }

  // Calls a command through the page's bridge: {ok, value} or {ok: false, error}.
  invoke(cmd, args = {}) {
    return this.command("POST", "/execute/async", {
      script: `const done = arguments[2];
        window.__TAVIZO_SHELL__.invoke(arguments[0], arguments[1])
          .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      args: [cmd, args],
    });
  }

  // The text of the element with this test id, or null when there is none.
  text(testId) {
    return this.script(`const e = document.querySelector('[data-testid="${testId}"]'); return e ? e.textContent : null;`);
  }

  // The WebDriver reference of the first element matching the CSS selector (throws when none).
  async find(selector) {
    const found = await this.command("POST", "/element", { using: "css selector", value: selector });
    return found[kElementKey];
  }

  // The element with this test id, waited for.
  element(testId, ms) {
    return waitFor(testId, () => this.find(`[data-testid="${testId}"]`), ms);
  }

  // A WebDriver click on the element with this test id.
  async click(testId) {
    await this.command("POST", `/element/${await this.element(testId)}/click`, {});
  }

  async close() {
    try {
      await fetch(this.url, { method: "DELETE" });
    } catch {}
    await stopAndWait(this.driver);
  }
}

// Opens a session for the user, runs `body` with it and closes it, also on failure.
export async function withSession(user, body, options = {}) {
  const session = await Session.open(user, options);
  try {
    return await body(session);
  } finally {
    await session.close();
  }
}

// Starts recording every text the page's bubble shows, in order; the returned
// function reads them back.
export async function recordBubbles(session) {
  await session.script(`window.__bubbles = [];
    new MutationObserver(() => {
      const t = document.querySelector('[data-testid="bubble"]')?.textContent ?? null;
      if (t && window.__bubbles.at(-1) !== t) window.__bubbles.push(t);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    return true;`);
  return () => session.script("return window.__bubbles");
}
