// The page's identity at the cloud: a password account, or else a
// password-less identity made from a synthetic address. Session and account
// records live in browser storage; every operation answers a result code.
import type { Random } from "../core/random";
import { text } from "../lines/shellTexts";
import type { AppConfig } from "../records";
import { failureText, isRecord, parsePositiveId, SESSION_KEY, type CloudClient, type CloudSession, type KeyValueStorage } from "./client";

export const ACCOUNT_KEY = "tavizo-cloud-account-v1";
const EMAIL_KEY = "tavizo-cloud-email-v1";
const EMAIL_SEED_KEY = "tavizo-cloud-email-seed-v1";
const CLIENT_ID_KEY = "tavizo-cloud-client-id-v1";
export const LAST_MESSAGE_KEY = "tavizo-cloud-sync-last-message-id";
/** The values of the last successful push (see sync.ts). */
export const PUSH_SNAPSHOT_KEY = "tavizo-cloud-sync-pushed-v1";
/** Reserved top-level domain: no mail server will ever answer for it. */
export const SYNTHETIC_EMAIL_DOMAIN = "device.tavizo.invalid";

export type AccountMode = "password" | "legacy";

export interface CloudAccountStatus {
  authenticated: boolean;
  mode: AccountMode | null;
  username: string | null;
  user_id: number | null;
}

export type AuthResult<T = object> = ({ ok: true } & T) | { ok: false; code: string };

type ConfigLike = Pick<AppConfig, "user_name" | "language"> | null | undefined;

const ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
export const USERNAME_RULE = /^[a-zA-Z0-9_.]{3,24}$/;

function randomText(random: Random, length: number): string {
  let out = "";
  for (let i = 0; i < length; i += 1) out += ALPHABET[Math.min(ALPHABET.length - 1, Math.floor(random.next() * ALPHABET.length))];
  return out;
}

/** A stored random value, drawn and stored when blank or missing. */
export function storedRandom(storage: KeyValueStorage, key: string, length: number, random: Random): string {
  const current = (safeGet(storage, key) ?? "").trim();
  if (current !== "") return current;
  const drawn = randomText(random, length);
  safeSet(storage, key, drawn);
  return drawn;
}

export function safeGet(storage: KeyValueStorage, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}
export function safeSet(storage: KeyValueStorage, key: string, value: string): void {
  try {
    storage.setItem(key, value);
  } catch {
    // Full or unavailable storage: the value lives for this call only.
  }
}
export function safeRemove(storage: KeyValueStorage, key: string): void {
  try {
    storage.removeItem(key);
  } catch {
    // nothing to do
  }
}

export const normalizeUsername = (value: unknown): string => (typeof value === "string" ? value.trim().toLowerCase() : "");
const lowerOrNull = (value: unknown): string | null => {
  const v = normalizeUsername(value);
  return v === "" ? null : v;
};

/** The name a password-less identity gets while the user has not given one. */
export const IDENTITY_PLACEHOLDER_NAME = "Tavizo User";

function identityName(config: ConfigLike): string {
  const name = typeof config?.user_name === "string" ? config.user_name.trim() : "";
  return name === "" ? IDENTITY_PLACEHOLDER_NAME : name;
}

export interface AccountDeps {
  client: CloudClient;
  random: Random;
}

export function createAccount({ client, random }: AccountDeps) {
  const storage = client.storage;

  const clientId = () => storedRandom(storage, CLIENT_ID_KEY, 18, random);

  const syntheticEmail = (config: ConfigLike): string => {
    const stored = (safeGet(storage, EMAIL_KEY) ?? "").trim();
    if (stored !== "") return stored;
    let local = identityName(config).trim().toLowerCase().replace(/[^a-z0-9]+/g, ".").replace(/^\.+|\.+$/g, "").slice(0, 40);
    if (local === "") local = "tavizo.user";
    const seed = storedRandom(storage, EMAIL_SEED_KEY, 12, random);
    const email = `${local}.${seed}@${SYNTHETIC_EMAIL_DOMAIN}`;
    safeSet(storage, EMAIL_KEY, email);
    return email;
  };

  const readAccount = (): { mode: AccountMode; username: string | null } | null => {
    try {
      const parsed = JSON.parse(safeGet(storage, ACCOUNT_KEY) ?? "null") as unknown;
      if (!isRecord(parsed) || (parsed.mode !== "password" && parsed.mode !== "legacy")) return null;
      return { mode: parsed.mode, username: lowerOrNull(parsed.username) };
    } catch {
      return null;
    }
  };

  const storedSession = (): CloudSession | null => {
    try {
      const parsed = JSON.parse(safeGet(storage, SESSION_KEY) ?? "null") as unknown;
      if (!isRecord(parsed)) return null;
      const userId = parsePositiveId(parsed.userId);
      const token = typeof parsed.token === "string" ? parsed.token.trim() : "";
      const cid = typeof parsed.clientId === "string" ? parsed.clientId.trim() : "";
      if (userId === null || token.length < 16 || cid === "") return null;
      const email = typeof parsed.email === "string" && parsed.email.trim() !== "" ? parsed.email : null;
      return { userId, token, clientId: cid, email, username: lowerOrNull(parsed.username) };
    } catch {
      return null;
    }
  };

  const readCloudSession = (config?: ConfigLike): CloudSession | null => {
    const session = storedSession();
    if (!session) return null;
    if (config && readAccount()?.mode !== "password" && session.email !== null) {
      if (session.email.toLowerCase() !== syntheticEmail(config).toLowerCase()) return null;
    }
    return session;
  };

  const storeSession = (session: CloudSession, account: { mode: AccountMode; username: string | null }) => {
    const record = {
      userId: session.userId,
      token: session.token,
      clientId: session.clientId,
      email: session.email,
      username: session.username,
    };
    safeSet(storage, SESSION_KEY, JSON.stringify(record));
    safeSet(storage, ACCOUNT_KEY, JSON.stringify(account));
  };

  const clearSession = () => safeRemove(storage, SESSION_KEY);
  const forget = () => {
    safeRemove(storage, SESSION_KEY);
    safeRemove(storage, ACCOUNT_KEY);
  };

  /** The session every session call needs; throws "cloud_auth_required" or "cloud_sync_user_upsert_failed". */
  async function ensureCloudSession(config: ConfigLike): Promise<CloudSession> {
    const existing = readCloudSession(config);
    if (existing) return existing;
    const account = readAccount();
    if (account?.mode === "password" && account.username) throw new Error("cloud_auth_required");
    const name = identityName(config);
    const email = syntheticEmail(config);
    const cid = clientId();
    const userName = typeof config?.user_name === "string" && config.user_name.trim() !== "" ? config.user_name : name;
    const envelope = await client.cloudRequest("/v1/users/upsert", {
      method: "POST",
      body: { name, email, preferred_language: config?.language ?? "id", user_alias: userName, client_id: cid },
    });
    const data = isRecord(envelope.data) ? envelope.data : null;
    const sessionData = data && isRecord(data.session) ? data.session : null;
    const token = typeof sessionData?.token === "string" ? sessionData.token : "";
    const userId = parsePositiveId(sessionData?.user_id) ?? parsePositiveId(data?.id);
    if (envelope.ok !== true || !data || data.id === undefined || token === "" || userId === null) {
      throw new Error("cloud_sync_user_upsert_failed");
    }
    const session: CloudSession = { userId, token, email, username: lowerOrNull(data.username), clientId: cid };
    storeSession(session, { mode: "legacy", username: null });
    return session;
  }

  function getCloudAccountStatus(config?: ConfigLike): CloudAccountStatus {
    const session = readCloudSession(config);
    const account = readAccount();
    return {
      authenticated: session !== null,
      mode: account?.mode ?? null,
      username: session?.username ?? account?.username ?? null,
      user_id: session?.userId ?? null,
    };
  }

  async function checkUsernameAvailable(username: unknown): Promise<{ ok: boolean; available: boolean; username: string }> {
    const normalized = normalizeUsername(username);
    if (!client.on || !USERNAME_RULE.test(normalized)) return { ok: false, available: false, username: normalized };
    try {
      const envelope = await client.cloudRequest(`/v1/auth/username-available?username=${encodeURIComponent(normalized)}`);
      const data = isRecord(envelope.data) ? envelope.data : {};
      return { ok: envelope.ok === true, available: data.available === true, username: lowerOrNull(data.username) ?? normalized };
    } catch {
      return { ok: false, available: false, username: normalized };
    }
  }

  const precheck = (username: string, password: unknown): string | null => {
    if (!client.on) return "cloud_not_configured";
    if (!USERNAME_RULE.test(username)) return "invalid_username";
    if (typeof password !== "string" || password.length < 8) return "invalid_password";
    return null;
  };

  const failureCode = (error: unknown): string => {
    const text = failureText(error);
    if (text.includes("cloud_sync_http_409")) return "username_taken";
    if (text.includes("cloud_sync_http_401")) return "invalid_credentials";
    if (text.includes("cloud_sync_http_400")) return "validation_error";
    return "auth_failed";
  };

  const sessionOf = (data: Record<string, unknown>) => {
    const s = isRecord(data.session) ? data.session : {};
    return { token: typeof s.token === "string" ? s.token : "", userId: parsePositiveId(s.user_id) ?? parsePositiveId(data.id) };
  };

  async function registerCloudAccount(input: {
    username: unknown;
    password: unknown;
    language?: string;
    name?: string | null;
    user_alias?: string | null;
  }): Promise<AuthResult<{ username: string }>> {
    const username = normalizeUsername(input.username);
    const bad = precheck(username, input.password);
    if (bad) return { ok: false, code: bad };
    try {
      const cid = clientId();
      const name = typeof input.name === "string" && input.name.trim() !== "" ? input.name.trim() : username;
      const alias = typeof input.user_alias === "string" && input.user_alias.trim() !== "" ? input.user_alias.trim() : null;
      const envelope = await client.cloudRequest("/v1/auth/register", {
        method: "POST",
        body: {
          username,
          password: input.password,
          preferred_language: input.language === "en" ? "en" : "id",
          name,
          user_alias: alias,
          client_id: cid,
        },
      });
      const data = isRecord(envelope.data) ? envelope.data : null;
      if (envelope.ok !== true || !data || data.id === undefined) return { ok: false, code: "auth_failed" };
      const { token, userId } = sessionOf(data);
      if (token === "" || userId === null) return { ok: false, code: "auth_failed" };
      const email = typeof data.email === "string" && data.email !== "" ? data.email : null;
      storeSession({ userId, token, email, username, clientId: cid }, { mode: "password", username });
      return { ok: true, username };
    } catch (error) {
      return { ok: false, code: failureCode(error) };
    }
  }

  async function loginCloudAccount(input: { username: unknown; password: unknown }): Promise<
    AuthResult<{ username: string; language: "en" | "id"; user_name: string | null }>
  > {
    const typed = normalizeUsername(input.username);
    const bad = precheck(typed, input.password);
    if (bad) return { ok: false, code: bad };
    try {
      const cid = clientId();
      const envelope = await client.cloudRequest("/v1/auth/login", {
        method: "POST",
        body: { username: typed, password: input.password, client_id: cid },
      });
      const data = isRecord(envelope.data) ? envelope.data : null;
      if (envelope.ok !== true || !data || data.id === undefined) return { ok: false, code: "invalid_credentials" };
      const { token, userId } = sessionOf(data);
      if (token === "") return { ok: false, code: "invalid_credentials" };
      if (userId === null) return { ok: false, code: "auth_failed" };
      const username = lowerOrNull(data.username) ?? typed;
      const email = typeof data.email === "string" && data.email !== "" ? data.email : null;
      storeSession({ userId, token, email, username, clientId: cid }, { mode: "password", username });
      const trimmed = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v.trim() : null);
      return {
        ok: true,
        username,
        language: data.preferred_language === "en" ? "en" : "id",
        user_name: trimmed(data.user_alias) ?? trimmed(data.name),
      };
    } catch (error) {
      return { ok: false, code: failureCode(error) };
    }
  }

  async function logoutCloudAccount(config?: ConfigLike): Promise<void> {
    const session = readCloudSession(config);
    if (session && client.on) {
      try {
        await client.cloudRequest("/v1/auth/logout", { method: "POST", body: {} }, session);
      } catch {
        // The local session goes in every case.
      }
    }
    forget();
  }

  async function resetCloudAccount(config?: ConfigLike): Promise<AuthResult> {
    const session = readCloudSession(config);
    const done = (result: AuthResult): AuthResult => {
      forget();
      safeRemove(storage, LAST_MESSAGE_KEY);
      safeRemove(storage, PUSH_SNAPSHOT_KEY);
      return result;
    };
    if (!session || !client.on) return done({ ok: true });
    try {
      const envelope = await client.cloudRequest("/v1/auth/reset-account", { method: "POST", body: {} }, session);
      if (envelope.ok !== true) {
        const code = typeof envelope.error === "string" && envelope.error.trim() !== "" ? envelope.error : "reset_failed";
        return done({ ok: false, code });
      }
      return done({ ok: true });
    } catch (error) {
      const text = failureText(error);
      if (text.includes("cloud_sync_http_401")) return done({ ok: true });
      if (text.startsWith("cloud_sync_http_")) return done({ ok: false, code: "transport_error" });
      return done({ ok: false, code: "reset_failed" });
    }
  }

  return {
    clientId,
    syntheticEmail,
    readCloudSession,
    clearSession,
    ensureCloudSession,
    getCloudAccountStatus,
    checkUsernameAvailable,
    registerCloudAccount,
    loginCloudAccount,
    logoutCloudAccount,
    resetCloudAccount,
  };
}

export type CloudAccount = ReturnType<typeof createAccount>;

const AUTH_TEXTS: Record<string, [string, string]> = {
  username_taken: ["Username sudah dipakai. Coba username lain.", "Username is already taken. Please use another one."],
  invalid_credentials: ["Username atau password salah.", "Invalid username or password."],
  invalid_username: [
    "Username harus 3-24 karakter (huruf/angka/titik/underscore).",
    "Username must be 3-24 chars (letters/numbers/dot/underscore).",
  ],
  invalid_password: ["Password minimal 8 karakter.", "Password must be at least 8 characters."],
  cloud_not_configured: [
    "Cloud belum dikonfigurasi. Atur TAVIZO_CLOUD_API_BASE_URL dan TAVIZO_CLOUD_API_KEY dulu.",
    "Cloud is not configured yet. Set TAVIZO_CLOUD_API_BASE_URL and TAVIZO_CLOUD_API_KEY first.",
  ],
  validation_error: ["Input akun belum valid.", "Account input is not valid."],
  auth_failed: ["Gagal autentikasi akun. Coba lagi sebentar.", "Failed to authenticate account. Please try again shortly."],
};

export function authErrorText(language: string, code: string): string {
  return text(AUTH_TEXTS[code] ?? AUTH_TEXTS.auth_failed!, language);
}
