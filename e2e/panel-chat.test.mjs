// The companion panel on the real app: a double click on the character opens
// it, and a message typed into its composer is answered by the back end and
// listed, the reply as text.

import { appTest, check, equal, newUser, onboardingAnswers, openPanel, waitFor, withSession } from "./lib/harness.mjs";

const onboarding = onboardingAnswers();

const listed = (session) =>
  session.script(`return [...document.querySelectorAll('[data-testid="messages"] li')].map((li) => [li.dataset.role, li.querySelector('.tavizo-message-text').textContent]);`);

appTest("a double click opens the panel; a typed message is answered by the back end and listed", () =>
  withSession(newUser("panel-chat"), async (session) => {
    const done = await session.invoke("complete_onboarding", onboarding);
    check(done.ok, `complete_onboarding failed: ${done.error}`);
    await session.script("location.reload()");
    await waitFor("the booted page", () =>
      session.script(`const e = document.querySelector('[data-testid="quick-chat"]'); return !!e && e.placeholder === "Quick chat to Pixel...";`),
    );

    await openPanel(session);
    equal(await session.script(`return document.querySelector('[data-testid="panel-name"]').textContent`), "PIXEL", "panel header");
    const before = (await listed(session)).length;

    const input = await session.element("composer-input");
    await session.command("POST", `/element/${input}/value`, { text: "Call me <b>Budi</b>\uE007" });
    const rows = await waitFor("the reply in the list", async () => {
      const now = await listed(session);
      return now.length >= before + 2 && now.at(-1)[0] === "assistant" ? now : null;
    });
    equal(rows.at(-2), ["user", "Call me <b>Budi</b>"], "the user's message as typed");
    check(rows.at(-1)[1].length > 0, "a reply text");
    equal(await session.script(`return document.querySelectorAll('[data-testid="messages"] b').length`), 0, "no markup from the text");

    const stored = await session.invoke("bootstrap_voxa");
    check(stored.ok, `bootstrap_voxa failed: ${stored.error}`);
    const last = stored.value.recent_messages.slice(-2).map((m) => [m.role, m.content]);
    equal(last, [["user", "Call me <b>Budi</b>"], ["assistant", rows.at(-1)[1]]], "the back end stored both");
  }));
