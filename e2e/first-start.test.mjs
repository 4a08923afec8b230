// A first start: the window maps with its configured size and the page shows the stored name.

import { appTest, appWindow, check, equal, geometry, newUser, waitFor, withSession } from "./lib/harness.mjs";

appTest("the window maps with the configured size and the page shows the name from bootstrap_voxa", () =>
  withSession(newUser("first-start"), async (session) => {
    const name = await waitFor("the companion's name", () =>
      session.script(`const e = document.querySelector('[data-testid="companion-name"]'); return e && e.textContent;`),
    );
    equal(name, "Tavizo", "name shown");
    const box = geometry(appWindow());
    equal([box.width, box.height], [240, 240], "window size");
    equal([box.x, box.y], [80, 80], "stored default position");
    const payload = await session.invoke("bootstrap_voxa");
    check(payload.ok, `bootstrap_voxa failed: ${payload.error}`);
    equal(payload.value.config.kesto_name, "Tavizo", "kesto_name");
    equal(payload.value.onboarding_needed, true, "onboarding_needed");
    equal(await session.script("return location.href"), "tavizo://localhost/index.html", "start page");
  }));
