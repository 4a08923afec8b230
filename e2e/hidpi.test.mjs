// At a display scale of 2 the window keeps its logical size, the page is whole,
// and the stored placement means the same at every scale.

import { appTest, appWindow, equal, geometry, newUser, waitFor, withSession, xdotool } from "./lib/harness.mjs";

const viewport = (session) => session.script("return [innerWidth, innerHeight, devicePixelRatio]");

appTest("at GDK_SCALE=2 the window is twice its logical size and a restart at scale 1 keeps the logical placement", async () => {
  const user = newUser("hidpi");
  user.env = { GDK_SCALE: "2" };
  let logical;
  await withSession(user, async (session) => {
    const id = appWindow();
    // X counts device pixels: the page's CSS pixels at twice the density, the whole page.
    const [box] = await waitFor("the doubled window", async () => {
      const b = geometry(id);
      const v = await viewport(session);
      return v[2] === 2 && b.width === 2 * v[0] && b.height === 2 * v[1] && [b, v];
    });
    equal(await session.invoke("plugin:window|scale_factor"), { ok: true, value: 2 }, "scale factor");
    // The page's own size calls speak device pixels too (it may be resizing into its mode meanwhile).
    await waitFor("inner size in device pixels", async () => {
      const inner = (await session.invoke("plugin:window|inner_size")).value;
      const b = geometry(id);
      return inner.width === b.width && inner.height === b.height && box.width > 0;
    });

    xdotool("windowmove", id, "300", "200");
    await waitFor("the move", () => {
      const b = geometry(id);
      return b.x === 300 && b.y === 200;
    });
    equal(await session.invoke("capture_window_state", { alwaysOnTop: true, scale: 1, opacity: 1 }), { ok: true, value: null }, "capture");
    const s = (await session.invoke("bootstrap_voxa")).value.settings;
    // Stored in logical pixels, like the configuration's sizes.
    const now = geometry(id);
    logical = [150, 100, now.width / 2, now.height / 2];
    equal([s.position_x, s.position_y, s.width, s.height], logical, "stored placement");
  });

  user.env = { GDK_SCALE: "1" };
  await withSession(user, async (session) => {
    const box = await waitFor("the restored window", () => {
      const b = geometry(appWindow());
      return b.x === logical[0] && b.y === logical[1] && b;
    });
    equal([box.x, box.y], logical.slice(0, 2), "restored position at scale 1");
    const view = await viewport(session);
    equal([box.width, box.height, view[2]], [view[0], view[1], 1], "one device pixel per CSS pixel");
  });
});
