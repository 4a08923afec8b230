import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { createBridge } from "../host/bridge";
import { createFakeHost } from "../../test/fakeHost";
import type { EngineCommands, VoxaProfile } from "../records";
import { createApp } from "../app/app";
import { bootstrapPayload, memoryStorage, profile } from "../../test/shellKit";
import type { ListedMessage } from "../state/shellState";
import { SESSION_KEY } from "./client";
import { config, mockFetch, setup, TOKEN, upsertOk, SETTINGS } from "../../test/cloudKit";
import { mapCloudState, createSync, stateSyncBody } from "./sync";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const SETTINGS_ROW = bootstrapPayload().settings;
const msg = (id: number, role: "user" | "assistant", content: string, local?: "line" | "copy"): ListedMessage => ({
  id,
  role,
  content,
  emotion: "idle",
  created_at: "",
  key: `k${id}-${content}`,
  ...(local ? { local } : {}),
});

function syncSetup(routes: Parameters<typeof setup>[0] = {}) {
  const s = setup({
    "POST /v1/users/upsert": upsertOk(7),
    "POST /v1/state/sync": { body: { ok: true, data: { pet_id: 11 } } },
    "POST /v1/memories": {},
    "POST /v1/conversation-summaries": {},
    ...routes,
  });
  const warnings: string[] = [];
  return { ...s, warnings, sync: createSync({ client: s.client, account: s.account, log: { warn: (t: string) => void warnings.push(t) } }) };
}
const memories = (calls: Array<{ path: string; body: unknown }>) =>
  calls.filter((c) => c.path === "/v1/memories").map((c) => (c.body as { content: string }).content);

describe("state mapping", () => {
  test("numbers only as JSON numbers, clamped and rounded; missing objects give nothing", () => {
    expect(mapCloudState({})).toBeNull();
    const r = mapCloudState({
      user: { preferred_language: "EN", user_alias: " ", name: " Rin " },
      pet: { voice_type: " ROBOT_M2 ", personality_type: "chaos", custom_pet_name: "  " },
      settings: { volume: 150, input_device_id: null, scale: "2", opacity: 0.5 },
      progress: { level: "7", level_xp: 7.6, bond_points: 140, mood: "", hunger: -3, last_seen_at: " 2026-01-01T00:00:00Z " },
    })!;
    expect(r.config).toEqual({ language: "id", user_name: "Rin", voice_profile: "robot_m2", personality_style: "balance", mic_input_device_id: null, output_volume: 1 });
    expect(r.settings).toEqual({ opacity: 0.5 });
    expect(r.profile).toEqual({ level_xp: 8, bond_level: 100, hunger: 0, last_seen_at: "2026-01-01T00:00:00Z" });
    expect(mapCloudState({ settings: { volume: -5 } })!.config.output_volume).toBe(0);
    // The identity's own placeholder name never becomes the user's name.
    expect(mapCloudState({ user: { user_alias: null, name: "Tavizo User" } })!.config).toEqual({});
  });

  test("the sync body", () => {
    const body = stateSyncBody(config({ muted: true, output_volume: 0.456 }), { ...SETTINGS_ROW, position_x: 10.6 }, profile({ hunger: Number.NaN, milestone_data: [] }));
    expect(body.settings).toMatchObject({ position_x: 11, mic_enabled: true, tts_enabled: false, mute_mode: true, volume: 46, theme: "neon" });
    expect(body.profile.hunger).toBe(15);
    expect("milestone_data" in body.profile).toBe(false);
  });
});

describe("push", () => {
  test("six new user messages: the last four as memories in order, one summary of the last eight", async () => {
    const { sync, calls, storage } = syncSetup();
    const list = [1, 2, 3, 4, 5, 6].flatMap((n) => [msg(n * 2, "user", `u${n}`), msg(n * 2 + 1, "assistant", `a${n}`)]);
    expect(await sync.pushCloudState(config({ user_name: null }), SETTINGS_ROW, profile(), list)).toBe(true);
    expect(memories(calls)).toEqual(["u3", "u4", "u5", "u6"]);
    const summary = calls.find((c) => c.path === "/v1/conversation-summaries")!.body as { summary: string; pet_id: number };
    expect(summary.summary.split("\n")).toEqual(["User: u3", "Tavizo: a3", "User: u4", "Tavizo: a4", "User: u5", "Tavizo: a5", "User: u6", "Tavizo: a6"]);
    expect(summary.pet_id).toBe(11);
    expect(storage.getItem("tavizo-cloud-sync-last-message-id")).toBe("13");
    calls.length = 0;
    expect(await sync.pushCloudState(config(), SETTINGS_ROW, profile(), list)).toBe(true);
    expect(calls.map((c) => c.path)).toEqual(["/v1/state/sync"]);
  });

  test("a page-made message is sent once and never blocks later stored ones", async () => {
    const { sync, calls, storage } = syncSetup();
    const now = Date.now();
    const first = [msg(5, "user", "stored"), msg(now, "user", "my question", "copy"), msg(now + 1, "assistant", "busy line", "line")];
    await sync.pushCloudState(config(), SETTINGS_ROW, profile(), first);
    expect(memories(calls)).toEqual(["stored", "my question"]);
    const summary = (calls.find((c) => c.path === "/v1/conversation-summaries")!.body as { summary: string }).summary;
    expect(summary).not.toContain("busy line");
    expect(storage.getItem("tavizo-cloud-sync-last-message-id")).toBe("5");
    calls.length = 0;
    await sync.pushCloudState(config(), SETTINGS_ROW, profile(), [...first, msg(6, "user", "later"), msg(7, "assistant", "reply")]);
    expect(memories(calls)).toEqual(["later"]);
    expect(storage.getItem("tavizo-cloud-sync-last-message-id")).toBe("7");
  });

  test("fallback legacy sync; a 400 with last_seen_at is retried once without it; a partial push keeps the last id", async () => {
    const { sync, calls, warnings, storage } = syncSetup({
      "POST /v1/state/sync": { status: 500 },
      "POST /v1/pets/upsert": { body: { ok: true, data: { id: "12" } } },
      "POST /v1/settings/upsert": {},
      "POST /v1/pet-progress/upsert": [{ status: 400 }, { status: 400 }],
    });
    expect(await sync.pushCloudState(config(), SETTINGS_ROW, profile(), [msg(3, "user", "hi")])).toBe(false);
    const progress = calls.filter((c) => c.path === "/v1/pet-progress/upsert").map((c) => c.body as Record<string, unknown>);
    expect(progress).toHaveLength(2);
    expect("last_seen_at" in progress[0]!).toBe(true);
    expect("last_seen_at" in progress[1]!).toBe(false);
    expect(progress[0]!.pet_id).toBe(12);
    expect(warnings).toEqual(["Cloud sync: state sync failed, fallback to legacy sync", "Cloud sync push skipped"]);
    expect(storage.getItem("tavizo-cloud-sync-last-message-id")).toBeNull();
  });

  test("a 401 replaces a password-less session and repeats once with the new user id", async () => {
    const storage = memoryStorage({ [SESSION_KEY]: JSON.stringify({ userId: 3, token: TOKEN, clientId: "c".repeat(18), email: null, username: null }) });
    const { fetch, calls } = mockFetch({
      "POST /v1/users/upsert": upsertOk(8),
      "GET /v1/state/3": { status: 401 },
      "GET /v1/state/8": { body: { ok: true, data: { progress: { level: 4 } } } },
    });
    const { createCloudClient } = await import("./client");
    const { createAccount } = await import("./account");
    const client = createCloudClient(SETTINGS, fetch, storage);
    const account = createAccount({ client, random: sequenceRandom([0.5]) });
    const sync = createSync({ client, account, log: { warn() {} } });
    expect(await sync.pullCloudState(config())).toEqual({ config: {}, settings: {}, profile: { level: 4 } });
    expect(calls.map((c) => `${c.method} ${c.path}`)).toEqual(["GET /v1/state/3", "POST /v1/users/upsert", "GET /v1/state/8"]);
  });
});

/** A shell in a fake desktop host with the cloud on, over a mocked service. */
function cloudShell(routes: Parameters<typeof mockFetch>[0], payload = bootstrapPayload(), storage = memoryStorage()) {
  const merged: Array<Record<string, unknown>> = [];
  const host = createFakeHost({
    "plugin:app|version": "1.0.0",
    "plugin:autostart|is_enabled": false,
    bootstrap_voxa: payload,
    update_preferences: (a: Record<string, unknown>) => ({ ...payload.config, language: a.language }),
    merge_cloud_profile_progress: (a: Record<string, unknown>) => {
      merged.push(a);
      return { ...payload.profile, ...(a.hunger !== undefined ? { hunger: a.hunger } : {}), ...(a.level !== undefined ? { level: a.level } : {}) } as VoxaProfile;
    },
  });
  const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
  const { fetch, calls } = mockFetch(routes);
  const shell = createApp({
    bridge,
    clock: systemClock,
    random: sequenceRandom([0.5]),
    desktop: true,
    online: true,
    log: { error() {}, warn() {} },
    cloud: { settings: SETTINGS, fetch, storage },
  });
  return { shell, host, calls, merged, storage };
}

describe("pulls never undo local progress", () => {
  test("a start-up pull after an absence keeps the decay: the cloud holding our own last push is not merged", async () => {
    const routes = {
      "POST /v1/users/upsert": upsertOk(7),
      "POST /v1/state/sync": { body: { ok: true, data: { pet_id: 11 } } },
      "GET /v1/leaderboard": { body: { ok: true, data: [] } },
      "GET /v1/experience": { body: { ok: true, data: { feature_flags: {} } } },
      "POST /v1/analytics/events": {},
    };
    // First run: the companion is pushed at hunger 80.
    const storage = memoryStorage();
    const first = cloudShell({ ...routes, "GET /v1/state/7": { body: { ok: true, data: {} } } }, bootstrapPayload({ profile: profile({ hunger: 80, level: 3 }) }), storage);
    await first.shell.start();
    await vi.advanceTimersByTimeAsync(25_100);
    const pushed = first.calls.filter((c) => c.path === "/v1/state/sync");
    expect(pushed).toHaveLength(1);
    first.shell.stop();

    // Next start, hours later: the store decayed hunger to 40; the cloud still holds the pushed 80.
    const cloudState = {
      user: { preferred_language: "id" },
      pet: { custom_pet_name: "Tavizo", voice_type: "robot_f1", personality_type: "balance" },
      settings: (pushed[0]!.body as { settings: unknown }).settings,
      progress: { ...(pushed[0]!.body as { profile: Record<string, unknown> }).profile, total_conversations: 0 },
    };
    const second = cloudShell({ ...routes, "GET /v1/state/7": { body: { ok: true, data: cloudState } } }, bootstrapPayload({ profile: profile({ hunger: 40, level: 3 }) }), storage);
    await second.shell.start();
    expect(second.shell.store.get().profile!.hunger).toBe(40);
    expect(second.merged).toEqual([]);

    // Another device then levels the companion up: that change is applied, the decay stays.
    second.calls.length = 0;
    (routes as Record<string, unknown>)["GET /v1/state/7"] = { body: { ok: true, data: { ...cloudState, progress: { ...cloudState.progress, level: 5 } } } };
    const third = cloudShell(routes as never, bootstrapPayload({ profile: profile({ hunger: 40, level: 3 }) }), storage);
    await third.shell.start();
    expect(third.merged).toEqual([{ level: 5 }]);
    expect(third.shell.store.get().profile!.hunger).toBe(40);
    second.shell.stop();
    third.shell.stop();
  });

  test("a pull that lands while a change waits for its push is not applied, and the push then sends the change", async () => {
    let level = 2;
    const { shell, calls } = cloudShell({
      "POST /v1/users/upsert": upsertOk(7),
      "GET /v1/state/7": () => ({ body: { ok: true, data: { progress: { level, hunger: 90 } } } }),
      "POST /v1/state/sync": { body: { ok: true, data: { pet_id: 11 } } },
      "GET /v1/leaderboard": { body: { ok: true, data: [] } },
      "GET /v1/experience": { body: { ok: true, data: { feature_flags: {} } } },
      "POST /v1/analytics/events": {},
    }, bootstrapPayload({ config: config() }), memoryStorage({ [SESSION_KEY]: JSON.stringify({ userId: 7, token: TOKEN, clientId: "c".repeat(18), email: null, username: "neo" }), "tavizo-cloud-account-v1": JSON.stringify({ mode: "password", username: "neo" }) }));
    await shell.start();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(shell.store.get().profile!.level).toBe(2);
    // A local level-up, then the 20 s pull arrives inside the 1.4 s push delay.
    await vi.advanceTimersByTimeAsync(17_500);
    shell.store.set({ profile: { ...shell.store.get().profile!, level: 6, hunger: 33 } });
    level = 4;
    await vi.advanceTimersByTimeAsync(600);
    expect(calls.filter((c) => c.path === "/v1/state/7").length).toBeGreaterThanOrEqual(3);
    expect(shell.store.get().profile!.level).toBe(6);
    await vi.advanceTimersByTimeAsync(1_400);
    const last = calls.filter((c) => c.path === "/v1/state/sync").at(-1)!.body as { profile: { level: number; hunger: number } };
    expect([last.profile.level, last.profile.hunger]).toEqual([6, 33]);
    shell.stop();
  });
});
