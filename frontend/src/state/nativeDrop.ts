// Files dropped on the window from a file manager, as the desktop shell
// delivers them: paths, not the page's own file objects. WebKit may also hand
// the page the same drop as a DOM drop; whichever comes second is refused
// while the first is read, or finds the files already attached.
import type { Clock } from "../core/clock";
import type { Bridge } from "../host/bridge";
import type { ShellEvent, Unlisten } from "../host/host";
import { text } from "../lines/shellTexts";
import { NATIVE_DROP_UNREADABLE, readDroppedPaths } from "./attachments";
import type { Bubble } from "./bubble";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

export const DRAG_DROP_EVENT = "tavizo://drag-drop";
const UNREADABLE_MS = 3600;

export interface NativeDropDeps {
  store: Store<ShellState>;
  clock: Clock;
  bridge: Pick<Bridge, "listen" | "readFile">;
  bubble: Pick<Bubble, "show">;
  log: Pick<Console, "error">;
  addAttachments(files: File[]): Promise<void>;
}

/** The paths of a drop event, or null for any other event of the road. */
function droppedPaths(event: ShellEvent): string[] | null {
  const payload = event.payload as { type?: unknown; paths?: unknown } | null;
  if (!payload || payload.type !== "drop" || !Array.isArray(payload.paths)) return null;
  return payload.paths.filter((p): p is string => typeof p === "string");
}

export function createNativeDrops(deps: NativeDropDeps) {
  const { store } = deps;
  let unlisten: Unlisten | null = null;
  let stopped = false;

  const dropped = async (event: ShellEvent) => {
    const paths = droppedPaths(event);
    if (!paths || stopped) return;
    const s = store.get();
    if (!s.panelOpen || s.onboarding || s.chatPending || s.attachmentsBusy) return;
    const files = await readDroppedPaths(paths, (path) => deps.bridge.readFile(path), () => deps.clock.now());
    if (stopped) return;
    if (files.length === 0) {
      deps.bubble.show(text(NATIVE_DROP_UNREADABLE, store.get().config.language), UNREADABLE_MS);
      return;
    }
    await deps.addAttachments(files);
  };

  return {
    async start(): Promise<void> {
      try {
        const off = await deps.bridge.listen(DRAG_DROP_EVENT, (event) => void dropped(event));
        if (stopped) off();
        else unlisten = off;
      } catch (error) {
        // The page's own drop events still work.
        deps.log.error("Native drag-drop listener unavailable", error);
      }
    },
    stop(): void {
      stopped = true;
      unlisten?.();
      unlisten = null;
    },
  };
}
