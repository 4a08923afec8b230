// The page's only channel to the cloud service: JSON over HTTPS with the API
// key, optional session headers, and the envelope every answer comes in.
// Failures surface as fixed error texts; header values never go anywhere else.
import type { CloudSettings } from "./config";

export type KeyValueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;
export type FetchLike = (url: string, init: { method: string; headers: Record<string, string>; body?: string }) => Promise<{
  status: number;
  text(): Promise<string>;
}>;

export interface CloudSession {
  userId: number;
  token: string;
  clientId: string;
  email: string | null;
  username: string | null;
}

interface CloudEnvelope {
  ok?: unknown;
  data?: unknown;
  error?: unknown;
}

interface CloudRequestInit {
  method?: "GET" | "POST";
  body?: unknown;
  headers?: Record<string, string>;
}

export const SESSION_KEY = "tavizo-cloud-session-v1";
const HTTP_ERROR_PREFIX = "cloud_sync_http_";

/** A positive integer id from a number or numeric text (fraction truncated); null otherwise. */
export function parsePositiveId(value: unknown): number | null {
  const n = numeric(value);
  if (n === null) return null;
  const t = Math.trunc(n);
  return t > 0 ? t : null;
}

/** A finite number, or a text that reads as one; else null. */
export function numeric(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** A text without its outer spaces; blank or not a text is null. */
export const trimmedOrNull = (value: unknown): string | null => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);

export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The text of a thrown value (the platform's own text for transport failures). */
export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}

export interface CloudClient {
  readonly on: boolean;
  cloudRequest(path: string, init?: CloudRequestInit, session?: CloudSession | null): Promise<CloudEnvelope>;
  experienceRequest(path: string, init?: CloudRequestInit): Promise<CloudEnvelope>;
  storage: KeyValueStorage;
}

/** The stored session as the experience calls read it: user id above 0 and a 16+ character token. */
function storedExperienceSession(storage: KeyValueStorage): { userId: number; token: string } | null {
  try {
    const raw = storage.getItem(SESSION_KEY);
    if (!raw) return null;
    const parsed = JSON.parse(raw) as unknown;
    if (!isRecord(parsed)) return null;
    const userId = parsed.userId;
    const token = typeof parsed.token === "string" ? parsed.token.trim() : "";
    if (typeof userId !== "number" || !(userId > 0) || token.length < 16) return null;
    return { userId, token };
  } catch {
    return null;
  }
}

export function createCloudClient(settings: CloudSettings | null, fetchFn: FetchLike, storage: KeyValueStorage): CloudClient {
  const send = async (path: string, init: CloudRequestInit, headers: Record<string, string>, prefix: string): Promise<CloudEnvelope> => {
    if (!settings) throw new Error("cloud_not_configured");
    const method = init.method ?? "GET";
    const request: { method: string; headers: Record<string, string>; body?: string } = { method, headers };
    if (method !== "GET" && init.body !== undefined) request.body = JSON.stringify(init.body);
    const response = await fetchFn(`${settings.baseUrl}${path}`, request);
    if (response.status < 200 || response.status > 299) throw new Error(`${prefix}${response.status}`);
    return JSON.parse(await response.text()) as CloudEnvelope;
  };

  return {
    on: settings !== null,
    storage,
    cloudRequest(path, init = {}, session = null) {
      const headers: Record<string, string> = { ...(init.headers ?? {}) };
      headers["Content-Type"] = "application/json";
      headers["x-api-key"] = settings?.apiKey ?? "";
      if (session && Number.isFinite(session.userId) && session.userId > 0 && session.token.trim() !== "") {
        headers["x-user-id"] = String(session.userId);
        headers["x-user-session"] = session.token;
      }
      return send(path, init, headers, HTTP_ERROR_PREFIX);
    },
    experienceRequest(path, init = {}) {
      const headers: Record<string, string> = { "Content-Type": "application/json", "x-api-key": settings?.apiKey ?? "" };
      const session = storedExperienceSession(storage);
      if (session) {
        headers["x-user-id"] = String(session.userId);
        headers["x-user-session"] = session.token;
      }
      Object.assign(headers, init.headers ?? {});
      return send(path, init, headers, "cloud_experience_http_");
    },
  };
}
