// The page places the real window: the onboarding size around the card, the
// compact size once onboarding is completed from the page, the same place
// after a restart; in compact mode a click beside the character reaches the
// window beneath, a click on the character does not.

import { appTest, check, clickRecorder, equal, newUser, sleep, steadyWindow, stop, waitFor, withSession, xdotool } from "./lib/harness.mjs";

// The window at this size, once it has stopped moving (the page sizes it first, then moves it).
const sized = (width, height) => steadyWindow((box) => box.width === width && box.height === height);

appTest("onboarding, the compact mode after it, a restart, and clicks through the window", async () => {
  const user = newUser("window-modes");
  const beneath = clickRecorder();
  try {
    await waitFor("the window beneath", () => xdotool("search", "--onlyvisible", "--name", "^Event Tester$") !== "");
    let compact;
    await withSession(user, async (session) => {
      // Booting draws no character, so the card's window centres on the old window's middle, held to the screen.
      const onboarding = await sized(694, 560);
      equal([onboarding.x, onboarding.y], [0, 80], "onboarding position");

      await session.script(`document.querySelector('[data-testid="onboarding-start"]').click();`);
      compact = await sized(212, 360);
      const payload = await session.invoke("bootstrap_voxa");
      equal([payload.value.config.onboarding_completed, payload.value.onboarding_needed], [true, false], "stored onboarding");

      // Beside the character, below it and left of the quick-chat field: through to the window beneath.
      xdotool("mousemove", String(compact.x + 4), String(compact.y + 330));
      await sleep(600);
      const before = beneath.presses();
      xdotool("click", "1");
      await waitFor("the press beneath", () => beneath.presses() > before);

      // On the character the window takes the press.
      xdotool("mousemove", String(compact.x + 106), String(compact.y + 96));
      await sleep(600);
      const over = beneath.presses();
      xdotool("click", "1");
      await sleep(600);
      equal(beneath.presses(), over, "presses beneath after a click on the character");
      const saved = await session.invoke("capture_window_state", { alwaysOnTop: true, scale: 1, opacity: 1 });
      check(saved.ok, `capture_window_state: ${saved.error}`);
    });
    await withSession(user, async () => {
      await sleep(1500);
      const box = await sized(212, 360);
      equal([box.x, box.y], [compact.x, compact.y], "restored compact position");
    });
  } finally {
    stop(beneath.child);
  }
});
