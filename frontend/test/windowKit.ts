// A fake window for the window and pointer tests.
import type { FakeAnswer } from "./fakeHost";

/** A fake window: the set calls move it, the reads report it. */
export function simulatedWindow(start = { x: 80, y: 80, width: 240, height: 240 }, scale = 1) {
  const win = { ...start };
  const answers: Record<string, FakeAnswer> = {
    "plugin:window|outer_position": () => ({ x: win.x, y: win.y }),
    "plugin:window|outer_size": () => ({ width: win.width, height: win.height }),
    "plugin:window|scale_factor": scale,
    "plugin:window|current_monitor": { workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } } },
    "plugin:window|cursor_position": { x: 0, y: 0 },
    "plugin:window|set_min_size": null,
    "plugin:window|set_size": (a: Record<string, unknown>) => {
      win.width = a.width as number;
      win.height = a.height as number;
      return null;
    },
    "plugin:window|set_position": (a: Record<string, unknown>) => {
      win.x = a.x as number;
      win.y = a.y as number;
      return null;
    },
    "plugin:window|set_input_region": null,
    "plugin:window|start_dragging": null,
    capture_window_state: null,
    update_always_on_top: null,
  };
  return { win, answers };
}

