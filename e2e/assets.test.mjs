// The asset server: the entry-page fallback, content types, headers, the
// not-found answer, and navigation that never leaves our origin.

import { appTest, check, equal, newUser, sleep, withSession } from "./lib/harness.mjs";

appTest("assets: entry page fallback, content types, headers and the not-found answer", () =>
  withSession(newUser("assets"), async (session) => {
    const probe = (url) =>
      session.run(
        `const r = await fetch(args[0]); const body = await r.text();
         return { status: r.status, type: r.headers.get("content-type"), origin: r.headers.get("access-control-allow-origin"),
                  csp: !!r.headers.get("content-security-policy"), length: body.length, head: body.slice(0, 200) };`,
        [url],
      );
    const entry = await probe("/");
    equal([entry.status, entry.type, entry.origin, entry.csp], [200, "text/html", "tavizo://localhost", true], "/");
    check(entry.head.includes("<!doctype html>"), "entry page body");
    const route = await probe("/settings");
    equal([route.status, route.type, route.length], [200, "text/html", entry.length], "/settings");
    const files = await session.script(`return {
      js: document.querySelector('script[type="module"]').getAttribute("src"),
      css: document.querySelector('link[rel="stylesheet"]').getAttribute("href") }`);
    for (const [url, type] of [
      [files.js, "text/javascript"],
      [files.css, "text/css"],
      ["/tavizo-logo.png", "image/png"],
      ["/tavizo%2Dlogo.png", "image/png"],
      ["/favicon.svg", "image/svg+xml"],
      ["/icons.svg", "image/svg+xml"],
    ]) {
      const got = await probe(url);
      equal([got.status, got.type], [200, type], url);
    }
    // The webview never leaves our origin.
    await session.script(`location.href = "file:///etc/hostname"; return true;`);
    await sleep(500);
    equal(await session.script("return location.href"), "tavizo://localhost/index.html", "navigation away is cancelled");
    const missing = await probe("/assets/missing.js");
    equal([missing.status, missing.type, missing.head], [500, "text/plain", "asset not found: assets/missing.js"], "missing asset");
  }));
