// The message list as the page shows it. Every entry gets a render key of its
// own: ids from the back end, the engine and the page's own lines may repeat.
import type { ChatMessage } from "../records";
import { normalizeAvatarEmotion } from "./emotion";
import type { ListedMessage } from "./shellState";

const MESSAGE_CUT = 24;

let keyCounter = 0;

/** A key no other listed message of this page's life has. */
function nextRenderKey(): string {
  keyCounter += 1;
  return `m${keyCounter}`;
}

export function listed(message: ChatMessage, normalize = true): ListedMessage {
  return {
    ...message,
    emotion: normalize ? normalizeAvatarEmotion(message.emotion) : message.emotion,
    key: nextRenderKey(),
  };
}

/** Old list plus the new entries; cut to the last 24 when `cut` is set. */
export function appendMessages(list: readonly ListedMessage[], added: readonly ListedMessage[], cut: boolean): ListedMessage[] {
  const next = [...list, ...added];
  return cut && next.length > MESSAGE_CUT ? next.slice(next.length - MESSAGE_CUT) : next;
}

let localId = 0;

/**
 * A message the page writes itself, with an id of its own (never a store id).
 * `line`: the back end never stores it; `copy`: the page's copy of a message
 * the back end stores under its own id (the user's chat message).
 */
export function localMessage(role: ChatMessage["role"], content: string, emotion: string, now: number, local: "line" | "copy" = "line"): ListedMessage {
  localId = Math.max(localId + 1, now);
  return { ...listed({ id: localId, role, content, emotion, created_at: new Date(now).toISOString() }, true), local };
}
