// A first start: the window maps, the page shows the stored name and sizes the window around the onboarding card.

import { chmodSync, mkdirSync, statSync } from "node:fs";
import path from "node:path";

import { appTest, appWindow, check, equal, geometry, newUser, waitFor, withSession } from "./lib/harness.mjs";

appTest("the window maps, the page shows the name from bootstrap_voxa and takes the onboarding size", () =>
  withSession(newUser("first-start"), async (session) => {
    const name = await waitFor("the companion's name", () =>
      session.script(`const e = document.querySelector('[data-testid="companion-name"]'); return e && e.textContent;`),
    );
    equal(name, "Tavizo", "name shown");
    const box = await waitFor("the onboarding window", () => {
      const b = geometry(appWindow());
      return b.width === 694 ? b : null;
    });
    equal([box.width, box.height], [694, 560], "window size around the onboarding card");
    const payload = await session.invoke("bootstrap_voxa");
    check(payload.ok, `bootstrap_voxa failed: ${payload.error}`);
    equal(payload.value.config.kesto_name, "Tavizo", "kesto_name");
    equal(payload.value.onboarding_needed, true, "onboarding_needed");
    equal(await session.script("return location.href"), "tavizo://localhost/index.html", "start page");
  }));

appTest("the data folder and the webview's own folders are private to the user, a wider one narrowed", async () => {
  const user = newUser("private-folders");
  const data = path.join(user.data, "com.tavizo.desktop");
  mkdirSync(path.join(data, "webview"), { recursive: true, mode: 0o755 });
  chmodSync(path.join(data, "webview"), 0o755);
  await withSession(user, async (session) => {
    await waitFor("the page's name", () => session.script(`return !!document.querySelector('[data-testid="companion-name"]')`));
  });
  for (const dir of [data, path.join(data, "webview"), path.join(user.cache, "com.tavizo.desktop", "webview")])
    equal((statSync(dir).mode & 0o777).toString(8), "700", dir);
});
