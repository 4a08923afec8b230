// The cloud inside the shell: the boot restore, the pull, push, leaderboard
// and experience loops, the account, feedback and analytics operations. The
// records stay the shell's; this module only reads and merges them.
import { isoAt, type Clock, type TimerId } from "../core/clock";
import type { Random } from "../core/random";
import type { Bridge } from "../host/bridge";
import { companionName } from "../lines/language";
import type { AppConfig, BootstrapPayload, VoxaProfile, WindowSettings } from "../records";
import type { LoopSpec } from "../state/loops";
import { preferenceInput, type SavePreferences } from "../state/preferences";
import { progressMerge } from "../state/progressMerge";
import type { ShellState } from "../state/shellState";
import type { Store } from "../state/store";
import { authErrorText, createAccount, type CloudAccountStatus } from "./account";
import { createCloudClient, type FetchLike, type KeyValueStorage } from "./client";
import type { CloudSettings } from "./config";
import { createExperience, FEEDBACK_CLIENT_LABEL } from "./experience";
import { createLeaderboard } from "./leaderboard";
import { createOnboardingCloud } from "./onboarding";
import { createSocial, socialErrorText, type SocialFriend } from "./social";
import type { FriendChatPort } from "../state/chatFriends";
import { createSync, isEmptyRestore, type CloudRestore } from "./sync";

const PULL_MS = 20_000;
const PUSH_MS = 25_000;
const PUSH_MIN_GAP_MS = 17_500;
const PUSH_DEBOUNCE_MS = 1_400;
const LEADERBOARD_MS = 20_000;
const LEADERBOARD_DEBOUNCE_MS = 900;
const EXPERIENCE_MS = 90_000;

export interface CloudEnv {
  settings: CloudSettings | null;
  fetch: FetchLike;
  storage: KeyValueStorage;
}

export interface CloudControllerDeps {
  env: CloudEnv | null;
  store: Store<ShellState>;
  bridge: Bridge;
  clock: Clock;
  random: Random;
  log: Pick<Console, "warn" | "error">;
  savePreferences: SavePreferences;
  mounted: () => boolean;
}

const nullStorage: KeyValueStorage = { getItem: () => null, setItem: () => {}, removeItem: () => {} };
const noFetch: FetchLike = () => Promise.reject(new Error("cloud_not_configured"));

const signedOut: CloudAccountStatus = { authenticated: false, mode: null, username: null, user_id: null };

const sameStatus = (a: CloudAccountStatus, b: CloudAccountStatus) =>
  a.authenticated === b.authenticated && a.mode === b.mode && a.username === b.username && a.user_id === b.user_id;

export function createCloudController(deps: CloudControllerDeps) {
  const { store, bridge, clock, log } = deps;
  const env = deps.env;
  const client = createCloudClient(env?.settings ?? null, env?.fetch ?? noFetch, env?.storage ?? nullStorage);
  const account = createAccount({ client, random: deps.random });
  const sync = createSync({ client, account, log });
  const experience = createExperience({ client, random: deps.random, log });
  const leaderboard = createLeaderboard({ client, log });
  const social = createSocial({ client, account });
  const configured = client.on;
  const config = (): AppConfig => store.get().config;
  const lang = () => config().language;

  let pullRunning = false;
  let pushRunning = false;
  let lastPushAt = -Infinity;
  let pushTimer: TimerId | null = null;
  let leaderboardTimer: TimerId | null = null;
  let leaderboardRunning = false;
  const onceKeys = new Set<string>();
  const unsubscribers: Array<() => void> = [];

  const refreshStatus = (cfg: AppConfig = config()) => {
    const status = configured ? account.getCloudAccountStatus(cfg) : signedOut;
    if (!sameStatus(status, store.get().cloudAuth)) store.set({ cloudAuth: status });
    return status;
  };

  const ready = (s: ShellState) => configured && !s.booting && !s.onboarding && s.config.onboarding_completed && s.online;
  const pushReady = (s: ShellState) => ready(s) && s.settings !== null && s.profile !== null;

  // ---- merging a pull into the shell ----

  /** The merged records; the profile through the back end when it can, else in memory. */
  async function mergeRestore(
    base: { config: AppConfig; settings: WindowSettings | null; profile: VoxaProfile | null },
    restore: CloudRestore,
    profileWarning: string,
  ): Promise<{ config: AppConfig; settings: WindowSettings | null; profile: VoxaProfile | null }> {
    const mergedConfig = { ...base.config, ...restore.config };
    const settings =
      base.settings && Object.keys(restore.settings).length > 0 ? { ...base.settings, ...restore.settings, updated_at: isoAt(clock.now()) } : base.settings;
    let profile = base.profile;
    if (profile && Object.keys(restore.profile).length > 0) {
      try {
        const merged = await bridge.mergeCloudProfileProgress(restore.profile as Record<string, unknown>);
        profile = merged ?? progressMerge(profile, restore.profile);
      } catch {
        log.warn(profileWarning);
        profile = progressMerge(profile, restore.profile);
      }
    }
    return { config: mergedConfig, settings, profile };
  }

  /** The start-up step: pulled values laid over the payload before it is installed. */
  async function bootRestore(payload: BootstrapPayload): Promise<BootstrapPayload> {
    if (!configured) return payload;
    const restore = await sync.pullCloudState(payload.config);
    if (!restore || isEmptyRestore(restore)) return payload;
    const merged = await mergeRestore(
      { config: payload.config, settings: payload.settings, profile: payload.profile },
      restore,
      "Cloud profile restored in-memory only",
    );
    if (Object.keys(restore.config).length > 0) {
      try {
        await bridge.updatePreferences(preferenceInput(merged.config));
      } catch {
        log.warn("Cloud restored in-memory but preference persistence failed");
      }
    }
    return { ...payload, config: merged.config, settings: merged.settings ?? payload.settings, profile: merged.profile ?? payload.profile };
  }

  /** A pull applied to the shell's current records. */
  async function pullIntoShell(kind: "periodic" | "account"): Promise<void> {
    if (!configured) return;
    const restore = await sync.pullCloudState(config(), { skipEcho: kind === "periodic" });
    refreshStatus();
    if (!deps.mounted() || !restore) return;
    // Local changes waiting for their push are newer than anything the cloud holds.
    if (kind === "periodic" && (pushTimer !== null || pushRunning)) return;
    const s = store.get();
    const merged = await mergeRestore(
      s,
      restore,
      kind === "periodic" ? "Cloud pull profile sync fallback to in-memory merge" : "Cloud auth profile sync fallback to in-memory merge",
    );
    if (!deps.mounted()) return;
    if (kind === "periodic" && (pushTimer !== null || pushRunning)) return;
    store.set({ config: merged.config, settings: merged.settings, profile: merged.profile });
    if (kind === "account" && Object.keys(restore.config).length > 0) {
      try {
        await bridge.updatePreferences(preferenceInput(merged.config));
      } catch {
        log.warn("Cloud auth restore persisted in memory only");
      }
    }
    if (kind === "periodic") void refreshLeaderboard();
  }

  async function periodicPull(): Promise<void> {
    if (pullRunning) return;
    pullRunning = true;
    try {
      await pullIntoShell("periodic");
    } finally {
      pullRunning = false;
    }
  }

  // ---- push ----

  async function push(): Promise<void> {
    const s = store.get();
    if (pushRunning || !pushReady(s) || !s.settings || !s.profile) return;
    pushRunning = true;
    lastPushAt = clock.now();
    try {
      await sync.pushCloudState(s.config, s.settings, s.profile, s.messages);
      refreshStatus();
      void refreshLeaderboard();
    } finally {
      pushRunning = false;
    }
  }

  const schedulePush = () => {
    clock.clearTimeout(pushTimer);
    pushTimer = null;
    if (!pushReady(store.get())) return;
    pushTimer = clock.setTimeout(() => {
      pushTimer = null;
      if (!pushRunning) void push();
    }, PUSH_DEBOUNCE_MS);
  };

  // ---- leaderboard ----

  async function refreshLeaderboard(): Promise<void> {
    const s = store.get();
    if (!ready(s) || leaderboardRunning) return;
    leaderboardRunning = true;
    try {
      const list = await leaderboard.fetchLeaderboard(20);
      if (deps.mounted()) store.set({ leaderboard: list });
    } finally {
      leaderboardRunning = false;
    }
  }

  // ---- experience ----

  async function refreshExperience(): Promise<void> {
    const data = await experience.fetchExperience(lang(), 8);
    if (data && deps.mounted()) store.set({ featureFlags: data.feature_flags, patchNotes: data.patch_notes });
  }

  // ---- analytics ----

  function trackEvent(name: string, data?: Record<string, unknown>, onceKey?: string): void {
    if (onceKey !== undefined) {
      if (onceKeys.has(onceKey)) return;
      onceKeys.add(onceKey);
    }
    const c = config();
    void experience.sendAnalyticsEvent({
      user_name: c.user_name ?? null,
      companion_name: companionName(c),
      language: c.language,
      event_name: name,
      event_data: data ?? {},
    });
  }

  /** Reports estimated usage; the caller refreshes the flags once it settles. */
  async function trackAiUsage(usage: { openai_input_tokens?: number; openai_output_tokens?: number; tts_chars?: number }): Promise<void> {
    await sync.trackAiUsage(config(), usage);
    refreshStatus();
  }

  /** A successful pet action goes to the friends' activity feed; nobody waits for it. */
  function postPetActivity(action: string, mood: string, profile: VoxaProfile): void {
    if (!configured || !refreshStatus().authenticated) return;
    const r = (v: unknown, lo: number, hi: number) => Math.min(hi, Math.max(lo, Math.round(typeof v === "number" && Number.isFinite(v) ? v : 0)));
    void social.postSocialActivity(config(), {
      activity_type: action,
      metadata: {
        mood,
        level: r(profile.level, 1, Number.MAX_SAFE_INTEGER),
        bond_points: r(profile.bond_level, 0, 100),
        hunger: r(profile.hunger, 0, 100),
        energy: r(profile.energy, 0, 100),
      },
    });
  }

  /** Any activity of the feed while signed in; nobody waits for it. */
  function postActivity(type: string, metadata: Record<string, unknown>): void {
    if (!configured || !refreshStatus().authenticated) return;
    void social.postSocialActivity(config(), { activity_type: type, metadata });
  }

  // ---- the chat room's friend tabs ----

  let friendCache: SocialFriend[] = [];
  const friendChatPort: FriendChatPort = {
    available: () => configured && store.get().online && refreshStatus().authenticated,
    selfUserId: () => store.get().cloudAuth.user_id,
    friends: () => friendCache,
    async loadChat(friendUserId, limit) {
      const page = await social.fetchFriendChat(config(), friendUserId, { limit });
      refreshStatus();
      return page ? { friend: page.friend_user, messages: page.messages } : null;
    },
    async send(friendUserId, text, attachments) {
      const result = await social.sendFriendChat(config(), friendUserId, text, attachments as never);
      return result.ok ? { ok: true, message: result.message } : { ok: false, code: result.code };
    },
    errorText: (code) => socialErrorText(lang(), code),
    refreshSocial() {
      void social.fetchSocialOverview(config(), { online_limit: 120, friend_limit: 200, request_limit: 150, activity_limit: 180 }).then((o) => {
        if (o) friendCache = o.friends;
        refreshStatus();
      });
    },
  };

  // ---- account operations of the settings view ----

  async function afterSignIn(): Promise<void> {
    refreshStatus();
    await pullIntoShell("account");
    const s = store.get();
    if (s.settings && s.profile) {
      clock.clearTimeout(pushTimer);
      pushTimer = null;
      // The fresh account gets the merged state at once.
      if (!pushRunning) {
        pushRunning = true;
        lastPushAt = clock.now();
        try {
          await sync.pushCloudState(s.config, s.settings, s.profile, s.messages);
        } finally {
          pushRunning = false;
        }
      }
      await refreshLeaderboard();
    }
    refreshStatus();
  }

  const busy = async <T>(fn: () => Promise<T>): Promise<T> => {
    store.set({ authBusy: true });
    try {
      return await fn();
    } finally {
      if (deps.mounted()) store.set({ authBusy: false });
    }
  };

  const en = () => lang() === "en";

  function register(input: { username: string; password: string }): Promise<{ ok: boolean; message: string }> {
    return busy(async () => {
      const check = await account.checkUsernameAvailable(input.username);
      if (check.ok && !check.available) return { ok: false, message: authErrorText(lang(), "username_taken") };
      const c = config();
      const name = typeof c.user_name === "string" ? c.user_name.trim() : "";
      const result = await account.registerCloudAccount({
        username: input.username,
        password: input.password,
        language: c.language,
        name: name !== "" ? name : input.username,
        user_alias: name !== "" ? name : null,
      });
      if (!result.ok) return { ok: false, message: authErrorText(lang(), result.code) };
      await afterSignIn();
      return {
        ok: true,
        message: en() ? `Account @${result.username} created successfully.` : `Akun @${result.username} berhasil dibuat.`,
      };
    });
  }

  function login(input: { username: string; password: string }): Promise<{ ok: boolean; message: string }> {
    return busy(async () => {
      const result = await account.loginCloudAccount(input);
      if (!result.ok) return { ok: false, message: authErrorText(lang(), result.code) };
      const current = config().user_name;
      if (result.user_name && !(typeof current === "string" && current.trim() !== "")) {
        await deps.savePreferences({ user_name: result.user_name }, "Failed to update display name");
      }
      await afterSignIn();
      return {
        ok: true,
        message: en() ? `Logged in successfully as @${result.username}.` : `Login berhasil sebagai @${result.username}.`,
      };
    });
  }

  function logout(): Promise<{ ok: boolean; message: string }> {
    return busy(async () => {
      await account.logoutCloudAccount(config());
      refreshStatus();
      return { ok: true, message: en() ? "Cloud account logged out." : "Akun cloud logout." };
    });
  }

  // ---- feedback ----

  async function submitFeedback(input: { category: string; message: string }): Promise<boolean> {
    if (store.get().feedbackSubmitting) return false;
    store.set({ feedbackSubmitting: true });
    try {
      const s = store.get();
      const ok = await experience.submitFeedback({
        user_name: s.config.user_name ?? null,
        companion_name: companionName(s.config),
        language: s.config.language,
        category: input.category,
        message: input.message,
        app_version: FEEDBACK_CLIENT_LABEL,
        metadata: {
          mood: s.profile?.mood ?? "idle",
          days_alive: s.profile?.days_alive ?? 1,
          bond_level: s.profile?.bond_level ?? 0,
          level: s.profile?.level ?? 1,
        },
      });
      trackEvent(ok ? "feedback_submitted" : "feedback_submit_failed", { category: input.category });
      return ok;
    } catch (error) {
      log.error("Failed to submit user feedback", error);
      trackEvent("feedback_submit_failed", { category: input.category });
      return false;
    } finally {
      store.set({ feedbackSubmitting: false });
    }
  }

  // ---- loops ----

  const loops: LoopSpec<ShellState>[] = [
    {
      name: "cloud-pull",
      inputs: (s) => [ready(s), s.cloudAuth.authenticated, s.cloudAuth.user_id],
      period: (s) => (ready(s) && s.cloudAuth.authenticated ? PULL_MS : null),
      runAtSetup: true,
      skip: () => pullRunning,
      run: () => periodicPull(),
    },
    {
      name: "cloud-push",
      inputs: (s) => [pushReady(s)],
      period: (s) => (pushReady(s) ? PUSH_MS : null),
      skip: () => pushRunning || clock.now() - lastPushAt < PUSH_MIN_GAP_MS,
      run: () => push(),
    },
    {
      name: "leaderboard",
      inputs: () => [configured],
      period: () => (configured ? LEADERBOARD_MS : null),
      runAtSetup: true,
      skip: (s) => !ready(s) || leaderboardRunning,
      run: () => refreshLeaderboard(),
    },
    {
      name: "experience",
      inputs: (s) => [s.booting, s.config.language],
      period: (s) => (configured && !s.booting ? EXPERIENCE_MS : null),
      runAtSetup: true,
      run: () => refreshExperience(),
    },
  ];

  function start(): void {
    store.set({ cloudConfigured: configured });
    refreshStatus();
    unsubscribers.push(
      store.subscribe((s, prev) => {
        if (s.config !== prev.config) refreshStatus(s.config);
        if (s.config !== prev.config || s.settings !== prev.settings || s.profile !== prev.profile || s.messages !== prev.messages) {
          if (!s.booting && !prev.booting) schedulePush();
        }
        const watched = (x: ShellState) =>
          [
            x.config.onboarding_completed,
            x.config.kesto_name,
            x.config.user_name,
            x.online,
            x.booting,
            x.onboarding,
            x.profile?.bond_level,
            x.profile?.level,
            x.profile?.level_xp,
          ] as const;
        const a = watched(s);
        const b = watched(prev);
        if (a.some((v, i) => !Object.is(v, b[i]))) {
          clock.clearTimeout(leaderboardTimer);
          leaderboardTimer = clock.setTimeout(() => {
            leaderboardTimer = null;
            void refreshLeaderboard();
          }, LEADERBOARD_DEBOUNCE_MS);
        }
        if (prev.booting && !s.booting) trackEvent("app_boot", { onboarding_completed: s.config.onboarding_completed }, "app_boot");
      }),
    );
  }

  function stop(): void {
    for (const u of unsubscribers.splice(0)) u();
    clock.clearTimeout(pushTimer);
    clock.clearTimeout(leaderboardTimer);
    pushTimer = null;
    leaderboardTimer = null;
  }

  return {
    configured,
    account,
    sync,
    social,
    experience,
    loops,
    start,
    stop,
    bootRestore,
    refreshStatus,
    refreshLeaderboard,
    refreshExperience,
    /** Whether the social view may open: no cloud, not signed in, or ready. */
    socialAccess: (): "unconfigured" | "signed-out" | "ready" =>
      !configured ? "unconfigured" : refreshStatus().authenticated ? "ready" : "signed-out",
    /** The onboarding form's account steps; none while the cloud is off. */
    onboarding: configured ? createOnboardingCloud({ account, config, refreshStatus, pull: () => pullIntoShell("account") }) : null,
    trackEvent,
    trackAiUsage,
    postPetActivity,
    postActivity,
    friendChatPort,
    register,
    login,
    logout,
    resetAccount: () => account.resetCloudAccount(config()),
    submitFeedback,
    /** Test hook: whether a debounced push waits. */
    pushPending: () => pushTimer !== null || pushRunning,
  };
}

export type CloudController = ReturnType<typeof createCloudController>;
