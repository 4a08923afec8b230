// The connection as the page sees it: the first report says only what is
// missing, a change says so in the bubble, and going offline ends the
// always-on microphone. While the page boots a report only sets the flag: the
// first one that speaks comes once the stored preferences are in, so a start
// offline follows the user's sound switch.
import { companionName } from "../lines/language";
import { BACK_ONLINE_TEXT, OFFLINE_TEXT, text } from "../lines/shellTexts";
import type { Bubble } from "./bubble";
import type { Faces } from "./faces";
import type { ShellState } from "./shellState";
import type { Store } from "./store";

export function createOnline(deps: { store: Store<ShellState>; faces: Faces; bubble: Bubble }): (online: boolean) => void {
  const { store, faces, bubble } = deps;
  let seen: boolean | null = null;
  return (online) => {
    if (store.get().booting) {
      store.set({ online });
      return;
    }
    const previous = seen;
    seen = online;
    store.set({ online });
    const config = store.get().config;
    const companion = companionName(config);
    const offline = () => {
      bubble.show(text(OFFLINE_TEXT, config.language, { companion }), 6400);
      faces.set("confused");
    };
    if (previous === null) {
      if (!online) offline();
      return;
    }
    if (previous === online) return;
    if (online) bubble.show(text(BACK_ONLINE_TEXT, config.language, { companion }), 2800);
    else {
      offline();
      store.set({ alwaysOnMic: false });
    }
  };
}
