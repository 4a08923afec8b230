// Friends, presence, friend chat and the activity feed. Every record from the
// service is normalised here; peer content is only ever shown as text.
import type { AppConfig } from "../records";
import { safeRemove, type CloudAccount } from "./account";
import { text, type TextPair } from "../lines/shellTexts";
import { failureText, isRecord, numeric, parsePositiveId, SESSION_KEY, trimmedOrNull, type CloudClient } from "./client";
import * as T from "./socialTexts";

type RelationStatus = "pending" | "pending_in" | "pending_out" | "friends" | "rejected" | "blocked" | "none";

export interface SocialUser {
  user_id: number;
  public_user_id: string | null;
  username: string | null;
  user_name: string;
  companion_name: string;
  companion_created_at: string | null;
  level: number;
  level_xp: number;
  bond_points: number;
  active_days: number;
  is_online: boolean;
  last_seen_at: string | null;
  relation_status: RelationStatus;
  friendship_id: number | null;
}

export interface SocialFriend extends Omit<SocialUser, "relation_status" | "friendship_id"> {
  friendship_id: number;
  accepted_at: string | null;
  last_message_at: string | null;
}

export interface SocialRequest extends Omit<SocialUser, "relation_status" | "friendship_id"> {
  request_id: number;
  requested_at: string | null;
}

type ActivityType = "feed" | "rest" | "play" | "challenge_win" | "challenge_fail" | "status";

export interface SocialActivity extends Omit<SocialUser, "relation_status" | "friendship_id"> {
  id: number;
  activity_type: ActivityType;
  metadata: Record<string, unknown>;
  created_at: string | null;
}

interface FriendChatAttachment {
  id: string;
  name: string;
  kind: "image" | "video" | "file";
  mime_type: string;
  size_bytes: number;
  text_excerpt: string | null;
  preview_image_data_url: string | null;
  video_duration_sec: number | null;
  video_width: number | null;
  video_height: number | null;
}

export interface FriendChatMessage {
  id: number;
  sender_user_id: number;
  message_text: string;
  attachments: FriendChatAttachment[];
  created_at: string;
}

export interface SocialOverview {
  online_users: SocialUser[];
  friends: SocialFriend[];
  incoming_requests: SocialRequest[];
  outgoing_requests: SocialRequest[];
  activities: SocialActivity[];
}

interface FriendChatPage {
  friendship_id: number;
  friend_user: SocialFriend;
  messages: FriendChatMessage[];
  next_cursor: number | null;
}

const MAX_ATTACHMENT_BYTES = 33_554_432;

/** Only these previews are ever drawn: a base64 image of a raster type. */
const SAFE_PREVIEW = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
export const safePreview = (v: unknown): string | null => (typeof v === "string" && SAFE_PREVIEW.test(v.trim()) ? v.trim() : null);

const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : null);
const roundedMin = (v: unknown, min: number, fallback: number) => {
  const n = numeric(v);
  return n === null ? fallback : Math.max(min, Math.round(n));
};
const RELATIONS: RelationStatus[] = ["pending", "pending_in", "pending_out", "friends", "rejected", "blocked"];

export function normalizeSocialUser(raw: unknown, bondDefault = 20): SocialUser | null {
  if (!isRecord(raw)) return null;
  const user_id = parsePositiveId(raw.user_id);
  if (user_id === null) return null;
  const relation = typeof raw.relation_status === "string" ? raw.relation_status.trim().toLowerCase() : "";
  const bond = numeric(raw.bond_points);
  return {
    user_id,
    public_user_id: trimmedOrNull(raw.public_user_id),
    username: trimmedOrNull(raw.username),
    user_name: trimmedOrNull(raw.user_name) ?? "User",
    companion_name: trimmedOrNull(raw.companion_name) ?? "Tavizo",
    companion_created_at: textOrNull(raw.companion_created_at),
    level: roundedMin(raw.level, 1, 1),
    level_xp: roundedMin(raw.level_xp, 0, 0),
    bond_points: bond === null ? bondDefault : Math.min(100, Math.max(0, Math.round(bond))),
    active_days: roundedMin(raw.active_days, 1, 1),
    is_online: raw.is_online === true,
    last_seen_at: textOrNull(raw.last_seen_at),
    relation_status: (RELATIONS as string[]).includes(relation) ? (relation as RelationStatus) : "none",
    friendship_id: parsePositiveId(raw.friendship_id),
  };
}

const baseOf = (u: SocialUser) => {
  const { relation_status: _r, friendship_id: _f, ...rest } = u;
  return rest;
};

export function normalizeSocialFriend(raw: unknown): SocialFriend | null {
  const u = normalizeSocialUser(raw);
  if (!u || u.friendship_id === null || !isRecord(raw)) return null;
  return { ...baseOf(u), friendship_id: u.friendship_id, accepted_at: textOrNull(raw.accepted_at), last_message_at: textOrNull(raw.last_message_at) };
}

function normalizeSocialRequest(raw: unknown): SocialRequest | null {
  const u = normalizeSocialUser(raw);
  if (!u || !isRecord(raw)) return null;
  const request_id = parsePositiveId(raw.request_id);
  if (request_id === null) return null;
  return { ...baseOf(u), request_id, requested_at: textOrNull(raw.requested_at) };
}

const ACTIVITY_TYPES: ActivityType[] = ["feed", "rest", "play", "challenge_win", "challenge_fail"];

export function normalizeSocialActivity(raw: unknown): SocialActivity | null {
  const u = normalizeSocialUser(raw);
  if (!u || !isRecord(raw)) return null;
  const id = parsePositiveId(raw.id);
  if (id === null) return null;
  const type = typeof raw.activity_type === "string" ? raw.activity_type.trim().toLowerCase() : "";
  return {
    ...baseOf(u),
    id,
    activity_type: (ACTIVITY_TYPES as string[]).includes(type) ? (type as ActivityType) : "status",
    metadata: isRecord(raw.metadata) ? raw.metadata : {},
    created_at: textOrNull(raw.created_at),
  };
}

function normalizeFriendChatAttachment(raw: unknown, messageId: number, index: number): FriendChatAttachment | null {
  if (!isRecord(raw)) return null;
  const name = trimmedOrNull(raw.name);
  const kind = raw.kind === "image" || raw.kind === "video" || raw.kind === "file" ? raw.kind : null;
  const mime = trimmedOrNull(raw.mime_type);
  const size = numeric(raw.size_bytes);
  if (!name || !kind || !mime || size === null || size < 0) return null;
  const truncOrNull = (v: unknown) => {
    const n = numeric(v);
    return n === null ? null : Math.trunc(n);
  };
  return {
    id: trimmedOrNull(raw.id) ?? `social-${messageId}-${index}`,
    name,
    kind,
    mime_type: mime,
    size_bytes: Math.min(MAX_ATTACHMENT_BYTES, Math.trunc(size)),
    text_excerpt: trimmedOrNull(raw.text_excerpt),
    preview_image_data_url: trimmedOrNull(raw.preview_image_data_url),
    video_duration_sec: numeric(raw.video_duration_sec),
    video_width: truncOrNull(raw.video_width),
    video_height: truncOrNull(raw.video_height),
  };
}

export function normalizeFriendChatMessage(raw: unknown): FriendChatMessage | null {
  if (!isRecord(raw)) return null;
  const id = parsePositiveId(raw.id);
  const sender = parsePositiveId(raw.sender_user_id);
  const created = typeof raw.created_at === "string" ? raw.created_at : null;
  if (id === null || sender === null || created === null) return null;
  const text = typeof raw.message_text === "string" ? raw.message_text.trim() : "";
  const attachments = (Array.isArray(raw.attachments) ? raw.attachments : [])
    .map((a, i) => normalizeFriendChatAttachment(a, id, i))
    .filter((a): a is FriendChatAttachment => a !== null);
  if (text === "" && attachments.length === 0) return null;
  return { id, sender_user_id: sender, message_text: text, attachments, created_at: created };
}

const listOf = <T>(value: unknown, normalize: (raw: unknown) => T | null): T[] =>
  Array.isArray(value) ? value.map((v) => normalize(v)).filter((v): v is T => v !== null) : [];

/** The face of a friend's avatar, from bond, level and the row's rank. */
export function friendAvatarMood(entry: { bond_points?: unknown; level?: unknown; level_xp?: unknown; user_id?: unknown }, rank = 1): string {
  const bondRaw = numeric(entry.bond_points);
  const bond = bondRaw === null ? 30 : bondRaw;
  if (bond <= 20) return "worried";
  if (bond <= 40) return "curious";
  const moods = ["proud", "excited", "happy", "playful", "focused", "curious", "calm"];
  const n = (v: unknown) => numeric(v) ?? 0;
  const index = Math.abs(rank * 17 + n(entry.level) * 13 + n(entry.level_xp) * 7 + n(entry.user_id) * 5) % 7;
  return moods[Math.floor(index)] ?? "calm";
}

export function socialCode(error: unknown): string {
  const t = failureText(error);
  if (t.includes("cloud_auth_required")) return "auth_required";
  if (t.includes("cloud_sync_http_401")) return "auth_invalid";
  if (t.includes("cloud_sync_http_403")) return "forbidden";
  if (t.includes("cloud_sync_http_404")) return "not_found";
  if (t.includes("cloud_sync_http_409")) return "conflict";
  if (t.includes("cloud_sync_http_400")) return "bad_request";
  return "request_failed";
}

export function socialErrorText(language: string, code: string | null | undefined): string {
  return text(ownRow(T.SOCIAL_ERRORS, code) ?? T.SOCIAL_FAILED, language);
}

/** A table's row for a key from outside, never one of Object's own members. */
const ownRow = (table: Readonly<Record<string, TextPair>>, key: string | null | undefined): TextPair | undefined =>
  typeof key === "string" && Object.hasOwn(table, key) ? table[key] : undefined;

type SocialResult<T = object> = ({ ok: true } & T) | { ok: false; code: string };

const clampLimit = (v: unknown, lo: number, hi: number, fallback: number) => {
  const n = numeric(v);
  return Math.min(hi, Math.max(lo, Math.round(n === null ? fallback : n)));
};

export function createSocial({ client, account }: { client: CloudClient; account: CloudAccount }) {
  const storage = client.storage;

  /** One session call; a 401 removes the session. */
  const call = async (config: AppConfig, path: string, method: "GET" | "POST" = "GET", body?: unknown) => {
    const session = await account.ensureCloudSession(config);
    try {
      return await client.cloudRequest(path, { method, body }, session);
    } catch (error) {
      if (failureText(error).includes("cloud_sync_http_401")) safeRemove(storage, SESSION_KEY);
      throw error;
    }
  };

  const simple = async (config: AppConfig, path: string, body: unknown): Promise<SocialResult> => {
    if (!client.on) return { ok: false, code: "cloud_not_configured" };
    try {
      await call(config, path, "POST", body);
      return { ok: true };
    } catch (error) {
      return { ok: false, code: socialCode(error) };
    }
  };

  async function pingPresence(config: AppConfig, input: { online?: boolean; status_text?: string | null } = {}): Promise<boolean> {
    if (!client.on) return false;
    try {
      await call(config, "/v1/social/presence/ping", "POST", { online: input.online !== false, status_text: input.status_text ?? null });
      return true;
    } catch {
      return false;
    }
  }

  async function fetchSocialOverview(
    config: AppConfig,
    input: { online_limit?: number; friend_limit?: number; request_limit?: number; activity_limit?: number; query?: string } = {},
  ): Promise<SocialOverview | null> {
    if (!client.on) return null;
    const q = typeof input.query === "string" ? input.query.trim() : "";
    const online = `/v1/social/online-users?limit=${clampLimit(input.online_limit, 1, 300, 80)}${q !== "" ? `&q=${encodeURIComponent(q)}` : ""}`;
    try {
      const [users, friends, requests, activity] = await Promise.all([
        call(config, online),
        call(config, `/v1/social/friends?limit=${clampLimit(input.friend_limit, 1, 500, 160)}`),
        call(config, `/v1/social/requests?limit=${clampLimit(input.request_limit, 1, 300, 120)}`),
        call(config, `/v1/social/activity?limit=${clampLimit(input.activity_limit, 1, 250, 120)}`),
      ]);
      const req = isRecord(requests.data) ? requests.data : {};
      return {
        online_users: listOf(users.data, (r) => normalizeSocialUser(r)),
        friends: listOf(friends.data, normalizeSocialFriend),
        incoming_requests: listOf(req.incoming, normalizeSocialRequest),
        outgoing_requests: listOf(req.outgoing, normalizeSocialRequest),
        activities: listOf(activity.data, normalizeSocialActivity),
      };
    } catch {
      return null;
    }
  }

  const postSocialActivity = (config: AppConfig, input: { activity_type: string; metadata?: Record<string, unknown> }) =>
    simple(config, "/v1/social/activity", { activity_type: input.activity_type, metadata: input.metadata ?? {} });

  async function sendFriendRequest(
    config: AppConfig,
    input: { user_id: unknown; username?: string | null; public_user_id?: string | null },
  ): Promise<SocialResult<{ relation_status: RelationStatus; auto_accepted: boolean }>> {
    if (!client.on) return { ok: false, code: "cloud_not_configured" };
    const body: Record<string, unknown> = { target_user_id: input.user_id };
    if (input.username != null) body.target_username = input.username;
    if (input.public_user_id != null) body.target_public_user_id = input.public_user_id;
    try {
      const envelope = await call(config, "/v1/social/request", "POST", body);
      const data = isRecord(envelope.data) ? envelope.data : {};
      if (envelope.ok !== true) return { ok: false, code: "request_failed" };
      const relation = normalizeSocialUser({ user_id: 1, relation_status: data.relation_status })!.relation_status;
      return { ok: true, relation_status: relation, auto_accepted: data.auto_accepted === true };
    } catch (error) {
      return { ok: false, code: socialCode(error) };
    }
  }

  const byId = (id: unknown, bad: string, path: (n: number) => string) => (config: AppConfig) => {
    if (!client.on) return Promise.resolve<SocialResult>({ ok: false, code: "cloud_not_configured" });
    const n = typeof id === "number" && Number.isFinite(id) && id > 0 ? Math.trunc(id) : null;
    if (n === null || n === 0) return Promise.resolve<SocialResult>({ ok: false, code: bad });
    return simple(config, path(n), {});
  };

  const acceptFriendRequest = (config: AppConfig, id: unknown) => byId(id, "invalid_request", (n) => `/v1/social/request/${n}/accept`)(config);
  const rejectFriendRequest = (config: AppConfig, id: unknown) => byId(id, "invalid_request", (n) => `/v1/social/request/${n}/reject`)(config);
  const removeFriend = (config: AppConfig, id: unknown) => byId(id, "invalid_friend_user_id", (n) => `/v1/social/friend/${n}/remove`)(config);

  async function fetchFriendChat(config: AppConfig, friendUserId: unknown, input: { limit?: number; cursor?: unknown } = {}): Promise<FriendChatPage | null> {
    if (!client.on) return null;
    const id = parsePositiveId(typeof friendUserId === "number" ? friendUserId : null);
    if (id === null) return null;
    const cursor = typeof input.cursor === "number" && input.cursor > 0 ? Math.trunc(input.cursor) : null;
    const path = `/v1/social/chat/${id}?limit=${clampLimit(input.limit, 1, 120, 40)}${cursor ? `&cursor=${cursor}` : ""}`;
    try {
      const envelope = await call(config, path);
      const data = isRecord(envelope.data) ? envelope.data : null;
      if (envelope.ok !== true || !data) return null;
      const friendshipId = parsePositiveId(data.friendship_id);
      if (friendshipId === null || !isRecord(data.friend_user)) return null;
      const friend = normalizeSocialFriend({ ...data.friend_user, friendship_id: friendshipId, accepted_at: null, last_message_at: null });
      if (!friend) return null;
      return {
        friendship_id: friendshipId,
        friend_user: { ...friend, accepted_at: null, last_message_at: null },
        messages: listOf(data.messages, normalizeFriendChatMessage),
        next_cursor: parsePositiveId(data.next_cursor),
      };
    } catch {
      return null;
    }
  }

  async function sendFriendChat(
    config: AppConfig,
    friendUserId: unknown,
    textIn: string,
    attachments: ReadonlyArray<Partial<FriendChatAttachment>> = [],
  ): Promise<SocialResult<{ message: FriendChatMessage }>> {
    if (!client.on) return { ok: false, code: "cloud_not_configured" };
    const id = parsePositiveId(typeof friendUserId === "number" ? friendUserId : null);
    if (id === null) return { ok: false, code: "invalid_friend_user_id" };
    const message = typeof textIn === "string" ? textIn.trim() : "";
    if (message === "" && attachments.length === 0) return { ok: false, code: "empty_message" };
    const sent = attachments.slice(0, 4).map((a) => {
      const size = numeric(a.size_bytes);
      const preview = typeof a.preview_image_data_url === "string" && a.preview_image_data_url.length <= 220_000 ? a.preview_image_data_url : null;
      return {
        id: a.id,
        name: a.name,
        kind: a.kind,
        mime_type: a.mime_type,
        size_bytes: Math.min(MAX_ATTACHMENT_BYTES, Math.max(0, Math.round(size ?? 0))),
        text_excerpt: typeof a.text_excerpt === "string" ? a.text_excerpt.slice(0, 800) : null,
        preview_image_data_url: preview,
        video_duration_sec: a.video_duration_sec ?? null,
        video_width: a.video_width ?? null,
        video_height: a.video_height ?? null,
      };
    });
    try {
      const envelope = await call(config, `/v1/social/chat/${id}/send`, "POST", { message, attachments: sent });
      const stored = envelope.ok === true ? normalizeFriendChatMessage(envelope.data) : null;
      if (!stored) return { ok: false, code: "invalid_response" };
      return { ok: true, message: stored };
    } catch (error) {
      return { ok: false, code: socialCode(error) };
    }
  }

  return {
    pingPresence,
    fetchSocialOverview,
    postSocialActivity,
    sendFriendRequest,
    acceptFriendRequest,
    rejectFriendRequest,
    removeFriend,
    fetchFriendChat,
    sendFriendChat,
  };
}


/** One line of the activity feed. */
export function activityLine(a: SocialActivity, selfUserId: number | null, language: string): string {
  const en = language === "en";
  const actor = selfUserId !== null && a.user_id === selfUserId ? text(T.YOU, language) : a.user_name;
  const companion = a.companion_name || "Tavizo";
  const parts: string[] = [];
  const level = numeric(a.metadata.level);
  const bond = numeric(a.metadata.bond_points);
  if (typeof a.metadata.level === "number" && level !== null) parts.push(`Lv ${Math.max(1, Math.round(level))}`);
  if (typeof a.metadata.bond_points === "number" && bond !== null) parts.push(text(T.BOND_OF_100, language, { bond: Math.min(100, Math.max(0, Math.round(bond))) }));
  const suffix = parts.length > 0 ? ` • ${parts.join(" • ")}` : "";
  const values = { actor, companion, suffix };
  const line = ownRow(T.ACTIVITY_LINES, a.activity_type);
  if (line) return text(line, language, values);
  const own = en ? a.metadata.text_en : a.metadata.text_id;
  if (typeof own === "string" && own.trim() !== "") return own.trim();
  return text(T.ACTIVITY_OTHER, language, values);
}

/** A local date and time, or the unknown text. */
export function localDateTime(value: string | null | undefined, language: string): string {
  const ms = typeof value === "string" && value.trim() !== "" ? Date.parse(value) : NaN;
  if (!Number.isFinite(ms)) return text(T.UNKNOWN_TIME, language);
  return new Date(ms).toLocaleString(language === "en" ? "en-US" : "id-ID", {
    year: "numeric",
    month: "short",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });
}

/** Pages of a list: the page shown is limited to the last one. */
export function pageOf<T>(items: readonly T[], page: number, size: number): { rows: T[]; page: number; pages: number } {
  const pages = Math.max(1, Math.ceil(items.length / size));
  const shown = Math.min(Math.max(1, page), pages);
  return { rows: items.slice((shown - 1) * size, shown * size), page: shown, pages };
}
