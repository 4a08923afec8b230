// The window's placement is stored by capture_window_state and restored at the next start, where the
// page places its onboarding window around it.

import { appTest, appWindow, equal, geometry, newUser, steadyWindow, waitFor, withSession, xdotool } from "./lib/harness.mjs";

appTest("capture_window_state stores the moved placement and a restart restores it", async () => {
  const user = newUser("placement");
  await withSession(user, async (session) => {
    // The page first places the window around the onboarding card.
    await steadyWindow((b) => b.width === 694);
    const id = appWindow();
    // The page may still be placing its window when the first move arrives;
    // move again until the place holds.
    await waitFor("the move", () => {
      const box = geometry(id);
      if (box.x === 300 && box.y === 200) return true;
      xdotool("windowmove", id, "300", "200");
      return false;
    }, 15000, 400);
    equal(await session.invoke("capture_window_state", { alwaysOnTop: true, scale: 1.3, opacity: 0.8 }), { ok: true, value: null }, "capture");
  });
  await withSession(user, async (session) => {
    const payload = await session.invoke("bootstrap_voxa");
    const s = payload.value.settings;
    equal([s.position_x, s.position_y, s.width, s.height, s.always_on_top, s.scale, s.opacity], [300, 200, 694, 560, true, 1.3, 0.8], "stored settings");
    // At scale 1.3 the card's window is 750 wide, centred where the stored 694 x 560 window was.
    // (It is sized before it is moved: the box counts once it holds still.)
    const box = await steadyWindow((b) => b.width === 750);
    equal([box.x, box.y, box.width, box.height], [272, 200, 750, 560], "placement around the restored window");
  });
});
