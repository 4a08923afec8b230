// The chat room's friend tabs: which tabs are open, which friend a tab
// means, the friend's face on its tab, and the friend chat's own list rules.
// The friend data itself comes from the cloud through the port below.
import type { ChatAttachmentInput } from "../records";
import { formatByteSize } from "./attachments";

const MAX_FRIEND_TABS = 5;
export const FRIEND_MESSAGES_KEPT = 300;
export const FRIEND_CHAT_LIMIT = 80;
export const FRIEND_CHAT_RELOAD_MS = 8_000;
export const SOCIAL_REFRESH_MS = 15_000;

export const COMPANION_TAB = "tavizo";

export type ChatTab = { id: string; type: "tavizo" } | { id: string; type: "friend"; friend_user_id: number };

/** A friend as the tabs read it (the cloud's friend record has more). */
export interface FriendLike {
  user_id: number;
  user_name?: string | null;
  companion_name?: string | null;
  level?: number | null;
  level_xp?: number | null;
  bond_points?: number | null;
  companion_created_at?: string | null;
  accepted_at?: string | null;
  last_seen_at?: string | null;
}

export interface FriendAttachmentLike {
  name: string;
  kind: string;
  size_bytes: number;
  preview_image_data_url?: string | null;
  text_excerpt?: string | null;
}

export interface FriendMessageLike {
  id: number;
  sender_user_id: number;
  message_text: string;
  attachments: FriendAttachmentLike[];
  created_at: string;
}

/** What the friend chat needs of the cloud; the shell holds none until the cloud is wired in. */
export interface FriendChatPort {
  /** Signed in to the cloud and online. */
  available(): boolean;
  selfUserId(): number | null;
  friends(): FriendLike[];
  loadChat(friendUserId: number, limit: number): Promise<{ friend: FriendLike | null; messages: FriendMessageLike[] } | null>;
  send(
    friendUserId: number,
    text: string,
    attachments: ChatAttachmentInput[],
  ): Promise<{ ok: true; message: FriendMessageLike | null } | { ok: false; code: string }>;
  errorText(code: string | null): string;
  refreshSocial(): void;
}

export const initialTabs = (): ChatTab[] => [{ id: COMPANION_TAB, type: "tavizo" }];

export const friendTabId = (userId: number) => `friend:${userId}`;

/** The friend user id of a tab id, or null. */
export function friendIdOfTab(id: string): number | null {
  if (!id.startsWith("friend:")) return null;
  const n = Number(id.slice("friend:".length));
  return Number.isFinite(n) && n > 0 ? Math.trunc(n) : null;
}

/** The tabs after opening a friend's chat: appended when not open; at five, the first friend tab goes. */
export function openFriendTab(tabs: readonly ChatTab[], userId: number): ChatTab[] {
  const id = friendTabId(userId);
  if (tabs.some((t) => t.id === id)) return [...tabs];
  let next = [...tabs];
  if (next.filter((t) => t.type === "friend").length >= MAX_FRIEND_TABS) {
    const first = next.findIndex((t) => t.type === "friend");
    next.splice(first, 1);
  }
  next.push({ id, type: "friend", friend_user_id: userId });
  return next;
}

export function closeTab(tabs: readonly ChatTab[], id: string): ChatTab[] {
  return id === COMPANION_TAB ? [...tabs] : tabs.filter((t) => t.id !== id);
}

export function friendTabName(friend: FriendLike | null | undefined, userId: number): string {
  const name = typeof friend?.user_name === "string" ? friend.user_name.trim() : "";
  return name !== "" ? name : `Friend #${userId}`;
}

export function friendCompanionName(friend: FriendLike | null | undefined): string {
  const name = typeof friend?.companion_name === "string" ? friend.companion_name.trim() : "";
  return name !== "" ? name : "Tavizo";
}

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

const FRIEND_FACES = ["proud", "excited", "happy", "playful", "focused", "curious", "calm"] as const;

/** The face on a friend's tab, from the bond and a stable mix of rank, level, XP and id. */
export function friendAvatarMood(friend: Partial<FriendLike>, rank = 1): string {
  const bond = num(friend.bond_points) ?? 0;
  if (bond <= 20) return "worried";
  if (bond <= 40) return "curious";
  const r = num(rank) ?? 0;
  const level = num(friend.level) ?? 1;
  const xp = num(friend.level_xp) ?? 0;
  const id = num(friend.user_id) ?? 1;
  const index = Math.abs(r * 17 + level * 13 + xp * 7 + id * 5) % 7;
  return Number.isFinite(index) ? (FRIEND_FACES[Math.floor(index)] ?? "idle") : "idle";
}

/** The creation text a friend's look is seeded from. */
export function friendSeedTime(friend: FriendLike): string {
  for (const v of [friend.companion_created_at, friend.accepted_at, friend.last_seen_at]) {
    if (typeof v === "string" && v.trim() !== "") return v;
  }
  return String(friend.user_id);
}

/** A friend's list after a send: the new message appended, the last 300 kept. */
export function appendFriendMessage(list: readonly FriendMessageLike[], message: FriendMessageLike): FriendMessageLike[] {
  const next = [...list, message];
  return next.length > FRIEND_MESSAGES_KEPT ? next.slice(next.length - FRIEND_MESSAGES_KEPT) : next;
}

/** The text a friend message's copy button writes. */
export function friendCopyText(message: FriendMessageLike): string {
  const lines: string[] = [];
  if (message.message_text !== "[attachment]" && message.message_text.trim() !== "") lines.push(message.message_text);
  for (const a of message.attachments) lines.push(`${a.name} (${formatByteSize(a.size_bytes)})`);
  return lines.join("\n");
}
