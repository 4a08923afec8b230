import { describe, expect, test } from "vitest";
import { sequenceRandom } from "../core/random";
import { memoryStorage } from "../../test/shellKit";
import { config, setup, TOKEN, upsertOk, type Answer } from "../../test/cloudKit";
import { authErrorText, createAccount, SYNTHETIC_EMAIL_DOMAIN } from "./account";
import { createCloudClient, parsePositiveId, SESSION_KEY } from "./client";
import { resolveCloudSettings } from "./config";
import { createExperience, modelAllowed, voiceAllowed } from "./experience";
import { createLeaderboard, searchLeaderboard, normalizeLeaderboardEntry } from "./leaderboard";
import {
  activityLine,
  createSocial,
  friendAvatarMood,
  normalizeFriendChatMessage,
  normalizeSocialActivity,
  normalizeSocialFriend,
  normalizeSocialUser,
  safePreview,
  socialCode,
} from "./social";
import { estimateTokens } from "./sync";

const session = (over: Record<string, unknown> = {}) => JSON.stringify({ userId: 7, token: TOKEN, clientId: "c".repeat(18), email: null, username: "neo", ...over });

describe("settings and transport", () => {
  test.each([
    [" https://x.test/api// ", false, "https://x.test/api"],
    ["", false, null],
    ["http://x.test/api", false, null],
    ["http://127.0.0.1:9000/api", false, null],
    ["http://127.0.0.1:9000/api", true, "http://127.0.0.1:9000/api"],
    ["http://evil.test/api", true, null],
  ])("base %j (loopback allowed %s) gives %j", (baseUrl, allowLoopback, expected) => {
    const warnings: string[] = [];
    const resolved = resolveCloudSettings({ baseUrl, apiKey: "k", allowLoopback }, (t) => warnings.push(t));
    expect(resolved?.baseUrl ?? null).toBe(expected);
    expect(warnings.length).toBe(expected === null && baseUrl.trim() !== "" ? 1 : 0);
  });

  test("with the cloud off nothing is ever requested", async () => {
    let requests = 0;
    const client = createCloudClient(null, async () => {
      requests += 1;
      return { status: 200, text: async () => "{}" };
    }, memoryStorage());
    const account = createAccount({ client, random: sequenceRandom([0.5]) });
    const exp = createExperience({ client, random: sequenceRandom([0.5]), log: { warn() {} } });
    const social = createSocial({ client, account });
    expect(await account.checkUsernameAvailable("neo_user")).toEqual({ ok: false, available: false, username: "neo_user" });
    expect(await account.registerCloudAccount({ username: "neo_user", password: "12345678" })).toEqual({ ok: false, code: "cloud_not_configured" });
    expect(await exp.fetchExperience("id")).toBeNull();
    expect(await exp.submitFeedback({ user_name: null, companion_name: "T", language: "id", category: "bug", message: "long enough" })).toBe(false);
    await exp.sendAnalyticsEvent({ user_name: null, companion_name: "T", language: "id", event_name: "app_boot" });
    expect(await createLeaderboard({ client, log: { warn() {} } }).fetchLeaderboard()).toEqual([]);
    expect(await social.pingPresence(config())).toBe(false);
    expect(requests).toBe(0);
  });

  test("headers: key always, session headers only with a valid session; status and envelope rules", async () => {
    const { client, calls } = setup({ "GET /a": { body: { ok: true, data: 1 } }, "GET /b": { status: 503 }, "GET /c": { raw: "<html>" } });
    await client.cloudRequest("/a", { headers: { "x-api-key": "spoof", "x-extra": "1" } }, { userId: 5, token: TOKEN, clientId: "c", email: null, username: null });
    expect(calls[0]!.headers).toEqual({ "x-extra": "1", "Content-Type": "application/json", "x-api-key": "abcd1234", "x-user-id": "5", "x-user-session": TOKEN });
    await client.cloudRequest("/a", {}, { userId: 0, token: TOKEN, clientId: "c", email: null, username: null });
    expect(calls[1]!.headers["x-user-id"]).toBeUndefined();
    await expect(client.cloudRequest("/b")).rejects.toThrow("cloud_sync_http_503");
    await expect(client.experienceRequest("/b")).rejects.toThrow("cloud_experience_http_503");
    const transport = String(await client.cloudRequest("/c").catch((e: Error) => e.message));
    expect(transport.startsWith("cloud_sync_http_")).toBe(false);
  });

  test("the experience calls read the stored session themselves: a 15-character token sends none", async () => {
    const storage = memoryStorage({ [SESSION_KEY]: session({ token: "x".repeat(15) }) });
    const { client, calls } = setup({ "GET /e": {} }, storage);
    await client.experienceRequest("/e", { headers: { "x-user-id": "caller" } });
    expect(calls[0]!.headers["x-user-session"]).toBeUndefined();
    expect(calls[0]!.headers["x-user-id"]).toBe("caller");
    storage.setItem(SESSION_KEY, session());
    await client.experienceRequest("/e");
    expect(calls[1]!.headers["x-user-session"]).toBe(TOKEN);
  });

  test.each([
    [5, 5],
    ["12", 12],
    [7.9, 7],
    [" 3 ", 3],
    [0, null],
    [-4, null],
    ["abc", null],
    [null, null],
    [undefined, null],
    [Infinity, null],
  ])("parsePositiveId(%j) is %j", (input, expected) => {
    expect(parsePositiveId(input)).toBe(expected);
  });
});

describe("account", () => {
  test("the password-less identity: synthetic address built once, session and legacy mode stored", async () => {
    const { account, calls, storage } = setup({ "POST /v1/users/upsert": upsertOk(9) });
    const s = await account.ensureCloudSession(config({ user_name: "  Ana María O'Neil!! " }));
    expect(s.userId).toBe(9);
    const body = calls[0]!.body as Record<string, string>;
    expect(body.email).toBe(`ana.mar.a.o.neil.${"s".repeat(12)}@${SYNTHETIC_EMAIL_DOMAIN}`);
    expect(body.client_id).toHaveLength(18);
    expect(body.name).toBe("  Ana María O'Neil!! ".trim());
    expect(JSON.parse(storage.getItem("tavizo-cloud-account-v1")!)).toEqual({ mode: "legacy", username: null });
    expect(Object.keys(JSON.parse(storage.getItem(SESSION_KEY)!))).toEqual(["userId", "token", "clientId", "email", "username"]);
    // A later name change keeps the address; a changed stored address drops the old session.
    expect(account.syntheticEmail(config({ user_name: "Other" }))).toBe(body.email);
    expect(account.readCloudSession(config())).not.toBeNull();
    storage.setItem("tavizo-cloud-email-v1", "other@x");
    expect(account.readCloudSession(config())).toBeNull();
  });

  test("a blank name gives the default local part; a failed upsert fails with its code", async () => {
    const { account, calls } = setup({ "POST /v1/users/upsert": { body: { ok: true, data: { id: 3 } } } });
    await expect(account.ensureCloudSession(config())).rejects.toThrow("cloud_sync_user_upsert_failed");
    expect((calls[0]!.body as Record<string, string>).email).toMatch(new RegExp(`^tavizo\\.user\\.s{12}@`));
  });

  test("a remembered password account never falls back to a password-less identity", async () => {
    const storage = memoryStorage({ "tavizo-cloud-account-v1": JSON.stringify({ mode: "password", username: "neo" }), [SESSION_KEY]: session({ token: "short" }) });
    const { account, calls } = setup({}, storage);
    await expect(account.ensureCloudSession(config())).rejects.toThrow("cloud_auth_required");
    expect(calls).toHaveLength(0);
    expect(account.getCloudAccountStatus(config())).toEqual({ authenticated: false, mode: "password", username: "neo", user_id: null });
  });

  test.each([
    ["ab", "12345678", "invalid_username"],
    ["a".repeat(25), "12345678", "invalid_username"],
    ["neo", "1234567", "invalid_password"],
  ])("register %j / %j gives %s without a request", async (username, password, code) => {
    const { account, calls } = setup({});
    expect(await account.registerCloudAccount({ username, password })).toEqual({ ok: false, code });
    expect(calls).toHaveLength(0);
  });

  test("register trims and lower-cases; failures map by status", async () => {
    const { account, calls } = setup({
      "POST /v1/auth/register": [
        { body: { ok: true, data: { id: 4, session: { token: TOKEN }, email: "n@x" } } },
        { status: 409 },
        { status: 401 },
        { status: 400 },
        { status: 500 },
      ],
    });
    expect(await account.registerCloudAccount({ username: " Neo.User ", password: "12345678", language: "EN", name: " ", user_alias: "" })).toEqual({ ok: true, username: "neo.user" });
    expect(calls[0]!.body).toMatchObject({ username: "neo.user", preferred_language: "id", name: "neo.user", user_alias: null });
    expect(account.getCloudAccountStatus()).toEqual({ authenticated: true, mode: "password", username: "neo.user", user_id: 4 });
    const codes = [];
    for (let i = 0; i < 4; i += 1) codes.push(await account.registerCloudAccount({ username: "neo", password: "12345678" }));
    expect(codes.map((c) => (c.ok ? "ok" : c.code))).toEqual(["username_taken", "invalid_credentials", "validation_error", "auth_failed"]);
    expect(authErrorText("en", "username_taken")).toBe("Username is already taken. Please use another one.");
    expect(authErrorText("id", "whatever")).toBe("Gagal autentikasi akun. Coba lagi sebentar.");
    const unreachable = setup({});
    expect(await unreachable.account.registerCloudAccount({ username: "neo", password: "12345678" })).toEqual({ ok: false, code: "auth_failed" });
  });

  test("login takes the answer's username lower-cased and the alias as the user name", async () => {
    const { account } = setup({
      "POST /v1/auth/login": [
        { body: { ok: true, data: { id: 8, session: { token: TOKEN, user_id: "8" }, username: " NEO ", preferred_language: "en", user_alias: " ", name: " Neo " } } },
        { body: { ok: false } },
      ],
    });
    expect(await account.loginCloudAccount({ username: "Neo", password: "12345678" })).toEqual({ ok: true, username: "neo", language: "en", user_name: "Neo" });
    expect(account.getCloudAccountStatus().username).toBe("neo");
    expect(await account.loginCloudAccount({ username: "Neo", password: "12345678" })).toEqual({ ok: false, code: "invalid_credentials" });
  });

  test("logout with the service unreachable still forgets the session; reset answers per rule", async () => {
    const storage = memoryStorage({ [SESSION_KEY]: session(), "tavizo-cloud-account-v1": JSON.stringify({ mode: "password", username: "neo" }) });
    const { account } = setup({}, storage);
    await account.logoutCloudAccount();
    expect(storage.data.has(SESSION_KEY) || storage.data.has("tavizo-cloud-account-v1")).toBe(false);

    const cases: Array<[unknown, unknown]> = [
      [{ status: 401 }, { ok: true }],
      [{ body: { ok: false, error: "account_locked" } }, { ok: false, code: "account_locked" }],
      [{ body: { ok: false } }, { ok: false, code: "reset_failed" }],
      [{ status: 500 }, { ok: false, code: "transport_error" }],
    ];
    for (const [answer, expected] of cases) {
      const st = memoryStorage({ [SESSION_KEY]: session(), "tavizo-cloud-sync-last-message-id": "40" });
      const { account: a } = setup({ "POST /v1/auth/reset-account": answer as Answer }, st);
      expect(await a.resetCloudAccount()).toEqual(expected);
      expect([...st.data.keys()]).toEqual([]);
    }
  });
});

describe("experience, feedback and analytics", () => {
  const deps = (routes: Record<string, Answer | Answer[]>) => {
    const s = setup(routes);
    const warnings: string[] = [];
    return { ...s, warnings, exp: createExperience({ client: s.client, random: sequenceRandom([0.1]), log: { warn: (t: string) => void warnings.push(t) } }) };
  };

  test("feature_flags {} keeps everything on; an answer without flags gives nothing", async () => {
    const { exp, calls, warnings } = deps({ "GET /v1/experience": [{ body: { ok: true, data: { feature_flags: {} } } }, { body: { ok: true, data: {} } }] });
    const first = await exp.fetchExperience("en", 99);
    expect(calls[0]!.path).toBe("/v1/experience?language=en&patch_limit=30");
    expect(first).toEqual({ feature_flags: {}, patch_notes: [] });
    expect(modelAllowed(first!.feature_flags) && voiceAllowed(first!.feature_flags) && modelAllowed(null)).toBe(true);
    expect(modelAllowed({ openai_enabled: false })).toBe(false);
    expect(await exp.fetchExperience("id")).toBeNull();
    expect(warnings).toEqual(["Failed to fetch cloud experience"]);
  });

  test("feedback of four characters after trimming is not sent; a 2xx counts as sent", async () => {
    const { exp, calls } = deps({ "POST /v1/feedback": { body: {} } });
    const base = { user_name: null, companion_name: "Tavizo", language: "id", category: "bug" };
    expect(await exp.submitFeedback({ ...base, message: "  abcd   " })).toBe(false);
    expect(calls).toHaveLength(0);
    expect(await exp.submitFeedback({ ...base, message: "  abcde " })).toBe(true);
    expect(calls[0]!.body).toEqual({ ...base, message: "abcde", app_version: null, metadata: {} });
  });

  test("events carry the stored analytics ids, made once", async () => {
    const { exp, calls, storage } = deps({ "POST /v1/analytics/events": {} });
    await exp.sendAnalyticsEvent({ user_name: "A", companion_name: "T", language: "id", event_name: "app_boot" });
    await exp.sendAnalyticsEvent({ user_name: "A", companion_name: "T", language: "id", event_name: "pet_action", event_data: { action: "feed" } });
    const [a, b] = calls.map((c) => c.body as Record<string, unknown>);
    expect(a!.event_data).toEqual({});
    expect((a!.client_id as string).length).toBe(20);
    expect((a!.session_id as string).length).toBe(14);
    expect([b!.client_id, b!.session_id]).toEqual([a!.client_id, a!.session_id]);
    expect(storage.getItem("tavizo-analytics-client-id")).toBe(a!.client_id);
  });
});

describe("usage estimate", () => {
  test.each([
    ["", 0],
    ["   ", 0],
    ["a b c d", 6],
    ["abcdefghijklmnop", 4],
    ["  two   words ", 3],
    ["x".repeat(400_000), 50_000],
  ])("estimateTokens(%j) = %d", (input, expected) => {
    expect(estimateTokens(input)).toBe(expected);
  });
});

describe("social and leaderboard records", () => {
  test("normalisers: ids required, defaults, relation in any case, peer text kept as text", () => {
    expect(normalizeSocialUser({ user_id: "0" })).toBeNull();
    expect(normalizeSocialUser({ user_id: "4.7", relation_status: " FRIENDS ", level: "3.6", bond_points: 140, user_name: " " })).toMatchObject({
      user_id: 4,
      relation_status: "friends",
      level: 4,
      bond_points: 100,
      user_name: "User",
      companion_name: "Tavizo",
      is_online: false,
    });
    expect(normalizeSocialUser({ user_id: 2, relation_status: "weird" })!.relation_status).toBe("none");
    expect(normalizeSocialFriend({ user_id: 2 })).toBeNull();
    expect(normalizeSocialActivity({ id: 1, user_id: 2, activity_type: "DANCE" })).toMatchObject({ activity_type: "status", metadata: {}, bond_points: 20 });
    const message = normalizeFriendChatMessage({
      id: 5,
      sender_user_id: 2,
      created_at: "2026-01-01T00:00:00Z",
      message_text: " <img src=x onerror=alert(1)> ",
      attachments: [{ name: "a.png", kind: "image", mime_type: "image/png", size_bytes: 99e9 }, { name: "bad", kind: "exe", mime_type: "x", size_bytes: 1 }],
    });
    expect(message!.message_text).toBe("<img src=x onerror=alert(1)>");
    expect(message!.attachments).toHaveLength(1);
    expect(message!.attachments[0]).toMatchObject({ id: "social-5-0", size_bytes: 33_554_432 });
    expect(normalizeFriendChatMessage({ id: 5, sender_user_id: 2, created_at: "x", message_text: "  " })).toBeNull();
  });

  test.each([
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["data:image/webp;base64,UklGR", true],
    ["data:image/svg+xml;base64,PHN2Zz4=", false],
    ["javascript:alert(1)", false],
    ["data:image/png;base64,AAA\" onerror=\"x", false],
    ["https://example.test/a.png", false],
  ])("preview %j drawn: %s", (url, drawn) => {
    expect(safePreview(url) !== null).toBe(drawn);
  });

  test.each([
    [{ bond_points: 20 }, 1, "worried"],
    [{ bond_points: 40 }, 1, "curious"],
    [{}, 1, "curious"],
    [{ bond_points: 80, level: 1, level_xp: 0, user_id: 1 }, 1, "proud"],
    [{ bond_points: 80, level: 2, level_xp: 0, user_id: 1 }, 1, "calm"],
    [{ bond_points: 41, level: 1, level_xp: 0, user_id: 1 }, 2, "playful"],
  ])("friendAvatarMood(%j, %d) = %s", (entry, rank, mood) => {
    expect(friendAvatarMood(entry, rank)).toBe(mood);
  });

  test("error codes and activity lines", () => {
    expect(["cloud_auth_required", "cloud_sync_http_401", "cloud_sync_http_403", "cloud_sync_http_404", "cloud_sync_http_409", "cloud_sync_http_400", "Failed to fetch"].map((t) => socialCode(new Error(t)))).toEqual([
      "auth_required",
      "auth_invalid",
      "forbidden",
      "not_found",
      "conflict",
      "bad_request",
      "request_failed",
    ]);
    const a = normalizeSocialActivity({ id: 1, user_id: 2, user_name: "Rin", companion_name: "Bip", activity_type: "feed", metadata: { level: 7, bond_points: 55.4 } })!;
    expect(activityLine(a, 9, "en")).toBe("Rin fed Bip. • Lv 7 • Bond 55/100");
    expect(activityLine({ ...a, metadata: { level: 7 } }, 2, "id")).toBe("Kamu ngasih makan Bip. • Lv 7");
    expect(activityLine({ ...a, activity_type: "status", metadata: { text_en: " hi " } }, 2, "en")).toBe("hi");
    expect(activityLine({ ...a, activity_type: "status", metadata: {} }, 2, "en")).toBe("You has a new Bip activity update.");
  });

  test("social calls: 401 removes the session and reports auth_invalid; empty chat sends nothing", async () => {
    const storage = memoryStorage({ [SESSION_KEY]: session(), "tavizo-cloud-account-v1": JSON.stringify({ mode: "password", username: "neo" }) });
    const { client, account, calls } = setup({ "POST /v1/social/request/3/accept": { status: 401 } }, storage);
    const social = createSocial({ client, account });
    expect(await social.acceptFriendRequest(config(), 0)).toEqual({ ok: false, code: "invalid_request" });
    expect(await social.removeFriend(config(), "x")).toEqual({ ok: false, code: "invalid_friend_user_id" });
    expect(await social.acceptFriendRequest(config(), 3.9)).toEqual({ ok: false, code: "auth_invalid" });
    expect(storage.data.has(SESSION_KEY)).toBe(false);
    expect(await social.acceptFriendRequest(config(), 3)).toEqual({ ok: false, code: "auth_required" });
    expect(await social.sendFriendChat(config(), 3, "   ")).toEqual({ ok: false, code: "empty_message" });
    expect(calls).toHaveLength(1);
  });

  test("leaderboard: limit clamped, rank as text sorts, numbers matched as text", async () => {
    const { client, calls } = setup({ "GET /v1/leaderboard": { body: { ok: true, data: [{ rank: "3", user_id: 1 }, { rank: 1, user_id: 2, level: 120 }, { rank: 112, user_id: 3 }] } } });
    const lb = createLeaderboard({ client, log: { warn() {} } });
    const list = await lb.fetchLeaderboard(1);
    expect(calls[0]!.path).toBe("/v1/leaderboard?limit=3");
    expect(calls[0]!.headers["x-user-id"]).toBeUndefined();
    await lb.fetchLeaderboard(250);
    expect(calls[1]!.path).toBe("/v1/leaderboard?limit=100");
    expect(list.map((e) => e.rank)).toEqual([1, 3, 112]);
    expect(searchLeaderboard(list, " 12 ").map((e) => e.user_id)).toEqual([2, 3]);
    expect(normalizeLeaderboardEntry({ level: 12 })).toMatchObject({ tier: 2, bond_points: 0, user_name: "User", avatar_theme: "neon" });
  });
});
