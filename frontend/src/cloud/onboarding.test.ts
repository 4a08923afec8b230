// The cloud inside the shell's own flows: the onboarding account steps, the
// reset's cloud step, and the usage events and reports of the flows and the
// voice reaching the analytics.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { systemClock } from "../core/clock";
import { sequenceRandom } from "../core/random";
import { createBridge } from "../host/bridge";
import { createFakeHost, type FakeAnswer } from "../../test/fakeHost";
import { DEFAULT_CONFIG, type BootstrapPayload, type EngineCommands } from "../records";
import { createApp } from "../app/app";
import { bootstrapPayload, chatMessage, memoryStorage } from "../../test/shellKit";
import { fakeVoicePlatform } from "../../test/fakeVoicePlatform";
import { completeOnboardingFlow, type OnboardingStatus } from "../flows/onboarding";
import type { OnboardingSubmission } from "../flows/onboardingForm";
import { ACCOUNT_KEY, LAST_MESSAGE_KEY } from "./account";
import { SESSION_KEY } from "./client";
import { mockFetch, SETTINGS, TOKEN, type Answer } from "../../test/cloudKit";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-02T10:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

const BASE_ROUTES: Record<string, Answer> = {
  "GET /v1/experience": { body: { ok: true, data: { feature_flags: {} } } },
  "GET /v1/leaderboard": { body: { ok: true, data: [] } },
  "POST /v1/analytics/events": {},
  "POST /v1/state/sync": { body: { ok: true, data: { pet_id: 3 } } },
  "POST /v1/ai-usage/track": {},
  "POST /v1/users/upsert": { body: { ok: true, data: { id: 5, session: { token: TOKEN, user_id: 5 }, username: null } } },
};

const registered = (id: number) => ({ body: { ok: true, data: { id, email: null, session: { token: TOKEN, user_id: id } } } });
const passwordAccount = (id: number, username: string) => ({
  [SESSION_KEY]: JSON.stringify({ userId: id, token: TOKEN, clientId: "c".repeat(18), email: null, username }),
  [ACCOUNT_KEY]: JSON.stringify({ mode: "password", username }),
});

const newborn = (over: Partial<BootstrapPayload["config"]> = {}) =>
  bootstrapPayload({
    config: { ...DEFAULT_CONFIG, onboarding_completed: true, language: "en", kesto_name: "Pipu", ...over },
    recent_messages: [chatMessage({ content: "Hi!" })],
  });

interface Options {
  routes?: Record<string, Answer | Answer[]>;
  answers?: Record<string, FakeAnswer>;
  storage?: ReturnType<typeof memoryStorage>;
  /** The build names no cloud service. */
  off?: boolean;
  onboarding?: boolean;
  attachmentReaders?: Parameters<typeof createApp>[0]["attachmentReaders"];
}

/** A shell in a fake desktop host with the cloud on (or off), over a mocked service. */
function cloudShell(opts: Options = {}) {
  const storage = opts.storage ?? memoryStorage();
  const host = createFakeHost({
    "plugin:app|version": "1.0.0",
    "plugin:autostart|is_enabled": false,
    "plugin:updater|check": null,
    bootstrap_voxa: bootstrapPayload({
      config: { ...DEFAULT_CONFIG, onboarding_completed: opts.onboarding === false },
      onboarding_needed: opts.onboarding !== false,
    }),
    complete_onboarding: (a: Record<string, unknown>) => newborn({ language: a.language as string }),
    update_preferences: (a: Record<string, unknown>) => ({ ...newborn().config, kesto_name: a.kestoName as string }),
    ...opts.answers,
  });
  const bridge = createBridge({ host: () => host, engine: () => ({}) as EngineCommands });
  const { fetch, calls } = mockFetch({ ...BASE_ROUTES, ...opts.routes });
  const fetchSpy = vi.fn(fetch);
  const voice = fakeVoicePlatform();
  const tracked: string[] = [];
  const shell = createApp({
    bridge,
    clock: systemClock,
    random: sequenceRandom([0.5]),
    desktop: true,
    online: true,
    log: { error() {}, warn() {} },
    cloud: { settings: opts.off ? null : SETTINGS, fetch: fetchSpy, storage },
    voicePlatform: voice.platform,
    updaterStorage: memoryStorage(),
    confirm: () => true,
    track: (name) => void tracked.push(name),
    ...(opts.attachmentReaders ? { attachmentReaders: opts.attachmentReaders } : {}),
  });
  const alerts: string[] = [];
  const statuses: OnboardingStatus[] = [];
  const submit = (form: Partial<OnboardingSubmission>) =>
    completeOnboardingFlow(
      { page: shell, bridge, sounds: null, log: { error() {} }, cloud: shell.cloud.onboarding, track: (n, p) => shell.trackEvent(n, p), alert: (t) => void alerts.push(t) },
      { ...submission, ...form },
      (s) => void statuses.push(s),
    );
  const paths = () => calls.map((c) => `${c.method} ${c.path.split("?")[0]}`);
  const events = () => calls.filter((c) => c.path === "/v1/analytics/events").map((c) => c.body as { event_name: string; event_data: Record<string, unknown> });
  return { shell, host, calls, paths, events, fetchSpy, storage, alerts, statuses, submit, voice, tracked };
}

const submission: OnboardingSubmission = {
  language: "en",
  user_name: "",
  user_about: "",
  kesto_name: "Pipu",
  muted: false,
  sound_effects_enabled: true,
  voice_profile: "robot_m1",
  personality_style: "work",
  communication_style: "casual",
  auth_mode: "register",
  account_username: "neo_user",
  account_password: "secret-pass",
};

const hostCmds = (host: ReturnType<typeof createFakeHost>) => host.calls.map((c) => c.cmd);

describe("onboarding with the cloud on", () => {
  test("register: the check, the account, the notice and alert, completion, the account pull and the usage event", async () => {
    const { shell, host, calls, paths, events, alerts, statuses, submit } = cloudShell({
      routes: {
        "GET /v1/auth/username-available": { body: { ok: true, data: { available: true, username: "neo_user" } } },
        "POST /v1/auth/register": registered(9),
        "GET /v1/state/9": { body: { ok: true, data: { pet: { custom_pet_name: "Nuvi" } } } },
      },
    });
    await shell.start();
    expect(shell.cloud.onboarding).not.toBeNull();
    await submit({ user_name: " Kak " });
    const register = calls.find((c) => c.path === "/v1/auth/register")!;
    expect(register.body).toMatchObject({ username: "neo_user", password: "secret-pass", preferred_language: "en", name: "Kak", user_alias: "Kak" });
    // Signed in, the periodic pull then starts at once: a second read of the state.
    const order = paths().filter((p) => /auth|state\/9/.test(p));
    expect(order.slice(0, 3)).toEqual(["GET /v1/auth/username-available", "POST /v1/auth/register", "GET /v1/state/9"]);
    // The account comes before the store learns anything; the pull after it.
    expect(hostCmds(host).filter((c) => c === "complete_onboarding" || c === "update_preferences")).toEqual(["complete_onboarding", "update_preferences"]);
    expect(alerts).toEqual(["Account @neo_user registered successfully."]);
    expect(statuses.at(-1)).toEqual({ submitting: false, error: null, notice: "Account @neo_user registered successfully." });
    const s = shell.store.get();
    expect([s.onboarding, s.config.kesto_name, s.cloudAuth.authenticated, s.cloudAuth.username]).toEqual([false, "Nuvi", true, "neo_user"]);
    expect(s.bubbleText).toBe("Account @neo_user registered successfully. Pipu is officially born and ready to be with you today.");
    await vi.advanceTimersByTimeAsync(0);
    expect(events().find((e) => e.event_name === "onboarding_completed")!.event_data).toEqual({ language: "en", voice_profile: "robot_m1", personality_style: "work" });
    // The merged state goes out with the debounced push, as the new account.
    await vi.advanceTimersByTimeAsync(1_500);
    const sync = calls.filter((c) => c.path === "/v1/state/sync").at(-1)!;
    expect([sync.headers["x-user-id"], (sync.body as { companion: { custom_pet_name: string } }).companion.custom_pet_name]).toEqual(["9", "Nuvi"]);
    expect(paths()).not.toContain("POST /v1/users/upsert");
    shell.stop();
  });

  test.each([
    [
      "a taken username stops before the registration",
      { "GET /v1/auth/username-available": { body: { ok: true, data: { available: false } } } },
      {},
      "Username is already taken. Please use another one.",
      ["GET /v1/auth/username-available"],
    ],
    [
      "a 409 from the registration",
      { "GET /v1/auth/username-available": { status: 500 }, "POST /v1/auth/register": { status: 409, body: { ok: false } } },
      {},
      "Username is already taken. Please use another one.",
      ["GET /v1/auth/username-available", "POST /v1/auth/register"],
    ],
    [
      "a wrong password at login, in Indonesian",
      { "POST /v1/auth/login": { status: 401, body: { ok: false } } },
      { auth_mode: "login" as const, language: "id" as const },
      "Username atau password salah.",
      ["POST /v1/auth/login"],
    ],
    ["empty fields", {}, { account_username: "  ", account_password: "" }, "Username and password are required.", []],
    ["an unreachable service", {}, {}, "Failed to authenticate account. Please try again shortly.", ["GET /v1/auth/username-available", "POST /v1/auth/register"]],
  ])("%s: the form stays open and nothing is stored", async (_name, routes, form, error, auth) => {
    const { shell, host, paths, alerts, statuses, submit, storage } = cloudShell({ routes });
    await shell.start();
    await submit(form);
    expect(statuses.at(-1)).toEqual({ submitting: false, error, notice: null });
    expect(paths().filter((p) => p.includes("/auth/"))).toEqual(auth);
    expect(hostCmds(host)).not.toContain("complete_onboarding");
    expect([shell.store.get().onboarding, alerts, storage.getItem(SESSION_KEY)]).toEqual([true, [], null]);
    shell.stop();
  });

  test("login: the answer's username in the notice, then the other device's progress is merged", async () => {
    const { shell, host, alerts, submit, calls } = cloudShell({
      routes: {
        "POST /v1/auth/login": { body: { ok: true, data: { id: 4, username: "Neo_User", preferred_language: "en", session: { token: TOKEN, user_id: 4 } } } },
        "GET /v1/state/4": { body: { ok: true, data: { progress: { level: 7 } } } },
      },
      answers: { merge_cloud_profile_progress: (a: Record<string, unknown>) => ({ ...newborn().profile!, level: a.level as number }) },
    });
    await shell.start();
    await submit({ auth_mode: "login", account_username: "neo_user" });
    expect(calls.map((c) => c.path)).not.toContain("/v1/auth/username-available");
    expect(alerts).toEqual(["Login successful as @neo_user."]);
    expect(host.calls.find((c) => c.cmd === "merge_cloud_profile_progress")!.args).toEqual({ level: 7 });
    expect(shell.store.get().profile!.level).toBe(7);
    shell.stop();
  });

  test("with the cloud off the account fields are not needed and no request is made", async () => {
    const { shell, host, fetchSpy, submit, tracked } = cloudShell({ off: true });
    await shell.start();
    expect(shell.cloud.onboarding).toBeNull();
    await submit({ account_username: "", account_password: "" });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(hostCmds(host)).toContain("complete_onboarding");
    expect(shell.store.get().onboarding).toBe(false);
    expect(tracked).toContain("onboarding_completed");
    expect(fetchSpy).not.toHaveBeenCalled();
    shell.stop();
  });
});

describe("reset with the cloud on", () => {
  const reset = { reset_local_account: () => bootstrapPayload({ config: { ...DEFAULT_CONFIG, language: "en" }, onboarding_needed: true }) };

  test("a signed-in account is reset at the cloud first; flags, patch notes, leaderboard and attachments go", async () => {
    const storage = memoryStorage({ ...passwordAccount(4, "neo"), [LAST_MESSAGE_KEY]: "12" });
    const { shell, host, paths, events, storage: kept } = cloudShell({
      onboarding: false,
      storage,
      routes: { "POST /v1/auth/reset-account": { body: { ok: true, data: {} } }, "GET /v1/state/4": { body: { ok: true, data: {} } } },
      answers: reset,
    });
    await shell.start();
    shell.store.set({
      featureFlags: { openai_enabled: false },
      patchNotes: [{ id: 1 } as never],
      leaderboard: [{ rank: 1 } as never],
      attachments: [{ kind: "text", name: "a.txt" } as never],
    });
    expect(shell.store.get().cloudAuth.authenticated).toBe(true);
    const result = await shell.flows.resetAccount();
    expect(result).toEqual({ ok: true, message: "Account reset complete. Let us start again from onboarding." });
    const resetCall = paths().indexOf("POST /v1/auth/reset-account");
    expect(resetCall).toBeGreaterThanOrEqual(0);
    expect(hostCmds(host)).toContain("reset_local_account");
    const s = shell.store.get();
    expect([s.featureFlags, s.patchNotes, s.leaderboard, s.attachments, s.onboarding]).toEqual([null, [], [], [], true]);
    expect(s.cloudAuth).toEqual({ authenticated: false, mode: null, username: null, user_id: null });
    expect([kept.getItem(SESSION_KEY), kept.getItem(ACCOUNT_KEY), kept.getItem(LAST_MESSAGE_KEY)]).toEqual([null, null, null]);
    await vi.advanceTimersByTimeAsync(0);
    expect(events().map((e) => e.event_name)).toContain("account_reset_success");
    shell.stop();
  });

  test("files still being read when the reset lands are not staged afterwards", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const { shell } = cloudShell({
      onboarding: false,
      answers: reset,
      routes: { "POST /v1/users/upsert": { status: 503 } },
      attachmentReaders: { text: async () => (await gate, "notes"), dataUrl: async () => "", video: async () => ({ duration: null, width: null, height: null, preview: null }) },
    });
    await shell.start();
    const adding = shell.chat.addAttachments([{ name: "a.txt", size: 5, type: "text/plain" }]);
    expect((await shell.flows.resetAccount()).ok).toBe(true);
    release();
    await adding;
    expect(shell.store.get().attachments).toEqual([]);
    shell.stop();
  });

  test("a refused cloud reset keeps the local data and reports its code", async () => {
    const { shell, host, events } = cloudShell({
      onboarding: false,
      storage: memoryStorage(passwordAccount(4, "neo")),
      routes: { "POST /v1/auth/reset-account": { body: { ok: false, error: "reset_locked" } }, "GET /v1/state/4": { body: { ok: true, data: {} } } },
      answers: reset,
    });
    await shell.start();
    expect(await shell.flows.resetAccount()).toEqual({ ok: false, message: "Gagal reset data cloud. Coba lagi sebentar." });
    expect(hostCmds(host)).not.toContain("reset_local_account");
    await vi.advanceTimersByTimeAsync(0);
    expect(events().find((e) => e.event_name === "account_reset_failed")!.event_data).toEqual({ stage: "cloud", code: "reset_locked" });
    shell.stop();
  });

  test("without a session the cloud is not asked", async () => {
    // The start-up pull cannot make the password-less identity either.
    const { shell, host, paths } = cloudShell({ onboarding: false, answers: reset, routes: { "POST /v1/users/upsert": { status: 503 } } });
    await shell.start();
    expect(await shell.flows.resetAccount()).toEqual({ ok: true, message: "Account reset complete. Let us start again from onboarding." });
    expect(paths()).not.toContain("POST /v1/auth/reset-account");
    expect(hostCmds(host)).toContain("reset_local_account");
    shell.stop();
  });
});

describe("usage events and reports of the flows and the voice", () => {
  test("an import sends its event and clears the staged attachments", async () => {
    const { shell, events, tracked } = cloudShell({
      onboarding: false,
      answers: { import_local_backup: () => newborn() },
    });
    await shell.start();
    shell.store.set({ attachments: [{ kind: "text", name: "a.txt" } as never], composerText: "draft" });
    const result = await shell.flows.importBackup({ size: 10, text: async () => "TAVIZO_BACKUP::x" });
    expect(result.ok).toBe(true);
    expect([shell.store.get().attachments, shell.store.get().composerText]).toEqual([[], ""]);
    await vi.advanceTimersByTimeAsync(0);
    expect(events().find((e) => e.event_name === "backup_imported")!.event_data).toEqual({ messages: 1, days_alive: 1 });
    expect(tracked).toContain("backup_imported");
    shell.stop();
  });

  test("a synthesised line that starts playing reports its characters, then the flags are fetched again", async () => {
    const { shell, calls } = cloudShell({
      onboarding: false,
      answers: { synthesize_speech: { audio_base64: "AAAA", mime_type: "audio/wav" } },
    });
    await shell.start();
    await vi.advanceTimersByTimeAsync(0);
    const experienceBefore = calls.filter((c) => c.path.startsWith("/v1/experience")).length;
    expect(await shell.voice.speakLine("  Halo teman!  ", "happy")).toBe("played");
    await vi.advanceTimersByTimeAsync(0);
    const usage = calls.filter((c) => c.path === "/v1/ai-usage/track");
    expect(usage.map((c) => c.body)).toEqual([{ user_id: 5, openai_input_tokens: 0, openai_output_tokens: 0, tts_chars: 11 }]);
    expect(calls.filter((c) => c.path.startsWith("/v1/experience")).length).toBe(experienceBefore + 1);
    shell.stop();
  });
});
