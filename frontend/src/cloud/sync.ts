// Progress sync with the cloud: the pull maps the cloud's stored state onto
// partial local records, the push sends the current records and a digest of
// the new messages, and usage reports send estimated tokens.
//
// Two rules keep sync from losing local progress or messages:
// - Only ids the local store issued are compared with and stored as the last
//   sent message id; lines the page writes itself are never memories or
//   summary lines, and the page's copies of stored messages go once a run.
// - The values of the last successful push are kept; a pull that brings back
//   exactly those values (our own echo) does not lay them over newer local
//   progress.
import { nearest } from "../core/num";
import type { AppConfig, ChatMessage, VoxaProfile, WindowSettings } from "../records";
import { IDENTITY_PLACEHOLDER_NAME, LAST_MESSAGE_KEY, PUSH_SNAPSHOT_KEY, safeGet, safeRemove, safeSet, type CloudAccount } from "./account";
import { failureText, isRecord, parsePositiveId, SESSION_KEY, type CloudClient, type CloudSession } from "./client";

export { PUSH_SNAPSHOT_KEY };

export interface CloudRestore {
  config: Partial<AppConfig>;
  settings: Partial<WindowSettings>;
  profile: Partial<VoxaProfile>;
}

/** A message as sync sees it: `local` tells the page's own lines and copies apart. */
export interface SyncMessage extends ChatMessage {
  key?: string;
  /** "line": never stored by the back end; "copy": the page's copy of a stored message. */
  local?: "line" | "copy";
}

const num = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): v is string => typeof v === "string";
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const VOICES = ["robot_f1", "robot_f2", "robot_m1", "robot_m2", "robot_x1"];

/** Maps the state read's four objects onto partial local records; null when none is present. */
export function mapCloudState(data: unknown): CloudRestore | null {
  if (!isRecord(data)) return null;
  const user = isRecord(data.user) ? data.user : null;
  const pet = isRecord(data.pet) ? data.pet : null;
  const settings = isRecord(data.settings) ? data.settings : null;
  const progress = isRecord(data.progress) ? data.progress : null;
  if (!user && !pet && !settings && !progress) return null;
  const out: CloudRestore = { config: {}, settings: {}, profile: {} };
  const c = out.config;
  if (user) {
    if (text(user.preferred_language) && user.preferred_language !== "") c.language = user.preferred_language === "en" ? "en" : "id";
    const alias = text(user.user_alias) ? user.user_alias.trim() : "";
    const name = text(user.name) ? user.name.trim() : "";
    const userName = alias !== "" ? alias : name;
    // The placeholder name this client gives a password-less identity is not the user's name.
    if (userName !== "" && userName !== IDENTITY_PLACEHOLDER_NAME) c.user_name = userName;
  }
  if (pet) {
    if (text(pet.custom_pet_name) && pet.custom_pet_name.trim() !== "") c.kesto_name = pet.custom_pet_name.trim();
    if (text(pet.voice_type) && pet.voice_type !== "") {
      const v = pet.voice_type.trim().toLowerCase();
      c.voice_profile = VOICES.includes(v) ? v : "robot_f1";
    }
    if (text(pet.personality_type) && pet.personality_type !== "") {
      const p = pet.personality_type.trim().toLowerCase();
      c.personality_style = p === "work" || p === "heart" ? p : "balance";
    }
  }
  if (settings) {
    const device = (v: unknown) => (text(v) && v.trim() !== "" ? v.trim() : null);
    if ("input_device_id" in settings) c.mic_input_device_id = device(settings.input_device_id);
    if ("output_device_id" in settings) c.speaker_output_device_id = device(settings.output_device_id);
    if (num(settings.volume)) c.output_volume = clamp(settings.volume / 100, 0, 1);
    if (typeof settings.auto_start === "boolean") c.auto_start = settings.auto_start;
    const s = out.settings;
    if (typeof settings.always_on_top === "boolean") s.always_on_top = settings.always_on_top;
    for (const key of ["position_x", "position_y", "scale", "opacity"] as const) {
      const v = settings[key];
      if (num(v)) s[key] = v;
    }
  }
  if (progress) {
    const p = out.profile;
    const r = (key: string) => (num(progress[key]) ? Math.round(progress[key] as number) : null);
    const total = r("total_conversations");
    if (total !== null) p.conversation_count = Math.max(0, total);
    const days = r("active_days");
    if (days !== null) p.active_days = Math.max(1, days);
    const level = r("level");
    if (level !== null) p.level = Math.max(1, level);
    const xp = r("level_xp");
    if (xp !== null) p.level_xp = Math.max(0, xp);
    const bond = r("bond_points");
    if (bond !== null) p.bond_level = clamp(bond, 0, 100);
    if (text(progress.mood) && progress.mood !== "") p.mood = progress.mood;
    const hunger = r("hunger");
    if (hunger !== null) p.hunger = clamp(hunger, 0, 100);
    const energy = r("energy");
    if (energy !== null) p.energy = clamp(energy, 0, 100);
    if (text(progress.last_seen_at) && progress.last_seen_at.trim() !== "") p.last_seen_at = progress.last_seen_at.trim();
  }
  return out;
}

/** The state sync body built from the shell's records. */
export function stateSyncBody(config: AppConfig, settings: WindowSettings, profile: VoxaProfile) {
  const rounded = (v: unknown, fallback: number) => (num(v) ? Math.round(v) : fallback);
  const body = {
    config: { language: config.language, user_name: config.user_name ?? null },
    companion: {
      custom_pet_name: config.kesto_name,
      voice_type: config.voice_profile,
      personality_type: config.personality_style,
      avatar_theme: "neon",
    },
    settings: {
      always_on_top: settings.always_on_top,
      position_x: rounded(settings.position_x, 0),
      position_y: rounded(settings.position_y, 0),
      scale: settings.scale,
      opacity: settings.opacity,
      mic_enabled: true,
      tts_enabled: !config.muted,
      auto_start: Boolean(config.auto_start),
      theme: "neon",
      mute_mode: config.muted,
      input_device_id: config.mic_input_device_id,
      output_device_id: config.speaker_output_device_id,
      volume: clamp(Math.round((num(config.output_volume) ? config.output_volume : 1) * 100), 0, 100),
    },
    profile: {
      conversation_count: Math.max(0, rounded(profile.conversation_count, 0)),
      active_days: Math.max(1, rounded(profile.active_days, 1)),
      mood: profile.mood,
      hunger: clamp(rounded(profile.hunger, 15), 0, 100),
      energy: clamp(rounded(profile.energy, 90), 0, 100),
      level: Math.max(1, rounded(profile.level, 1)),
      level_xp: Math.max(0, rounded(profile.level_xp, 0)),
      bond_points: clamp(rounded(profile.bond_level, 0), 0, 100),
    } as Record<string, unknown>,
  };
  if (text(profile.created_at)) body.profile.created_at = profile.created_at;
  if (Array.isArray(profile.milestone_data) && profile.milestone_data.length > 0) body.profile.milestone_data = { milestones: profile.milestone_data };
  if (text(profile.last_seen_at) && profile.last_seen_at.trim() !== "") body.profile.last_seen_at = profile.last_seen_at.trim();
  return body;
}

type SyncBody = ReturnType<typeof stateSyncBody>;

/** What a pull would bring back if the cloud held exactly this push. */
function echoOf(body: SyncBody): CloudRestore | null {
  return mapCloudState({
    user: { preferred_language: body.config.language, user_alias: body.config.user_name ?? "" },
    pet: body.companion,
    settings: body.settings,
    progress: { ...body.profile, total_conversations: body.profile.conversation_count },
  });
}

/** Drops every field whose value equals the last pushed one; a section left empty goes. */
function withoutEcho(restore: CloudRestore, echo: CloudRestore | null): CloudRestore {
  if (!echo) return restore;
  const strip = <T extends object>(part: Partial<T>, seen: Partial<T>): Partial<T> => {
    const out: Partial<T> = {};
    for (const key of Object.keys(part) as Array<keyof T>) {
      if (!Object.is(part[key], seen[key])) out[key] = part[key];
    }
    return out;
  };
  return {
    config: strip(restore.config, echo.config),
    settings: strip(restore.settings, echo.settings),
    profile: strip(restore.profile, echo.profile),
  };
}

export const isEmptyRestore = (r: CloudRestore) =>
  Object.keys(r.config).length === 0 && Object.keys(r.settings).length === 0 && Object.keys(r.profile).length === 0;

/** Words count as blank-separated parts; the larger estimate wins, clamped to 1..50,000. */
export function estimateTokens(input: unknown): number {
  const t = typeof input === "string" ? input.replace(/\s+/g, " ").trim() : "";
  if (t === "") return 0;
  const words = t.split(" ").length;
  return clamp(Math.max(Math.ceil(t.length / 4), Math.ceil(words * 1.35)), 1, 50_000);
}

export interface SyncDeps {
  client: CloudClient;
  account: CloudAccount;
  log: Pick<Console, "warn">;
}

export function createSync({ client, account, log }: SyncDeps) {
  const storage = client.storage;
  /** Keys of page copies already sent during this run. */
  const sentCopies = new Set<string>();

  const is401 = (error: unknown) => failureText(error).includes("cloud_sync_http_401");

  /** Runs a request with the session; on a 401 removes it, gets a new one and repeats once. */
  const withRetry = async <T>(config: AppConfig, session: { current: CloudSession }, call: (s: CloudSession) => Promise<T>): Promise<T> => {
    try {
      return await call(session.current);
    } catch (error) {
      if (!is401(error)) throw error;
      safeRemove(storage, SESSION_KEY);
      session.current = await account.ensureCloudSession(config);
      return call(session.current);
    }
  };

  function readSnapshot(userId: number): CloudRestore | null {
    try {
      const parsed = JSON.parse(safeGet(storage, PUSH_SNAPSHOT_KEY) ?? "null") as unknown;
      if (!isRecord(parsed) || parsed.userId !== userId || !isRecord(parsed.echo)) return null;
      const e = parsed.echo;
      return { config: isRecord(e.config) ? e.config : {}, settings: isRecord(e.settings) ? e.settings : {}, profile: isRecord(e.profile) ? e.profile : {} };
    } catch {
      return null;
    }
  }

  /** The pulled records, minus our own echo; null when nothing is to be merged. */
  async function pullCloudState(config: AppConfig, options: { skipEcho?: boolean } = {}): Promise<CloudRestore | null> {
    if (!client.on) return null;
    try {
      const session = { current: await account.ensureCloudSession(config) };
      const envelope = await withRetry(config, session, (s) => client.cloudRequest(`/v1/state/${s.userId}`, { method: "GET" }, s));
      if (envelope.ok !== true || envelope.data === undefined) return null;
      const restore = mapCloudState(envelope.data);
      if (!restore) return null;
      if (options.skipEcho === false) return restore;
      const stripped = withoutEcho(restore, readSnapshot(session.current.userId));
      return isEmptyRestore(stripped) ? null : stripped;
    } catch (error) {
      if (failureText(error) !== "cloud_auth_required") log.warn("Cloud restore skipped");
      return null;
    }
  }

  const lastMessageId = (): number => {
    const raw = safeGet(storage, LAST_MESSAGE_KEY);
    const n = raw === null ? NaN : Number.parseInt(raw, 10);
    return Number.isFinite(n) && n > 0 ? n : 0;
  };

  /** Messages not yet sent: stored ids above the last one, and page copies not sent this run. */
  function newMessages(messages: readonly SyncMessage[]): SyncMessage[] {
    const last = lastMessageId();
    return messages.filter((m) => {
      if (m.local === "line") return false;
      if (m.local === "copy") return m.key !== undefined && !sentCopies.has(m.key);
      return typeof m.id === "number" && m.id > last;
    });
  }

  async function pushCloudState(config: AppConfig, settings: WindowSettings, profile: VoxaProfile, messages: readonly SyncMessage[]): Promise<boolean> {
    if (!client.on) return false;
    try {
      const session = { current: await account.ensureCloudSession(config) };
      const post = (path: string, body: unknown) =>
        withRetry(config, session, (s) => client.cloudRequest(path, { method: "POST", body: typeof body === "function" ? body(s) : body }, s));
      const body = stateSyncBody(config, settings, profile);
      let petId: number | null = null;
      try {
        const envelope = await post("/v1/state/sync", body);
        petId = parsePositiveId(isRecord(envelope.data) ? envelope.data.pet_id : undefined);
        if (petId === null) log.warn("Cloud sync: state sync returned invalid pet id");
      } catch (error) {
        if (failureText(error) === "cloud_auth_required") throw error;
        log.warn("Cloud sync: state sync failed, fallback to legacy sync");
        const pet = await post("/v1/pets/upsert", (s: CloudSession) => ({ user_id: s.userId, ...body.companion }));
        petId = parsePositiveId(isRecord(pet.data) ? pet.data.id : undefined);
        if (petId === null) log.warn("Cloud sync: pet upsert returned invalid pet id");
        await post("/v1/settings/upsert", (s: CloudSession) => ({ user_id: s.userId, ...body.settings }));
        if (petId !== null) {
          const progress: Record<string, unknown> = {
            pet_id: petId,
            total_conversations: body.profile.conversation_count,
            active_days: body.profile.active_days,
            mood: body.profile.mood,
            hunger: body.profile.hunger,
            energy: body.profile.energy,
            level: body.profile.level,
            level_xp: body.profile.level_xp,
            bond_points: body.profile.bond_points,
            milestone_data: {
              avatar_seed: text(profile.created_at) ? profile.created_at : null,
              milestones: Array.isArray(profile.milestone_data) ? profile.milestone_data : [],
            },
          };
          if (body.profile.last_seen_at !== undefined) progress.last_seen_at = body.profile.last_seen_at;
          try {
            await post("/v1/pet-progress/upsert", progress);
          } catch (err) {
            if (!(failureText(err).includes("cloud_sync_http_400") && "last_seen_at" in progress)) throw err;
            delete progress.last_seen_at;
            await post("/v1/pet-progress/upsert", progress);
          }
        }
      }
      // The cloud now holds these values: a pull that brings them back is our own echo.
      safeSet(storage, PUSH_SNAPSHOT_KEY, JSON.stringify({ userId: session.current.userId, echo: echoOf(body) }));

      const fresh = newMessages(messages);
      if (fresh.length === 0) return true;
      for (const m of fresh.filter((m) => m.role === "user").slice(-4)) {
        await post("/v1/memories", (s: CloudSession) => ({
          user_id: s.userId,
          pet_id: petId,
          type: "conversation",
          content: Array.from(m.content).slice(0, 1000).join(""),
          importance_score: 0.5,
        }));
      }
      const speaker = (m: SyncMessage) => (m.role === "assistant" ? config.kesto_name : config.user_name || "User");
      const summary = fresh
        .slice(-8)
        .map((m) => `${speaker(m)}: ${m.content}`)
        .join("\n")
        .slice(0, 3000);
      if (summary !== "") {
        await post("/v1/conversation-summaries", (s: CloudSession) => ({
          user_id: s.userId,
          pet_id: petId,
          summary,
          key_facts: [],
          emotional_summary: profile.mood,
        }));
      }
      for (const m of fresh) if (m.local === "copy" && m.key) sentCopies.add(m.key);
      const stored = fresh.filter((m) => m.local === undefined).map((m) => m.id);
      if (stored.length > 0) safeSet(storage, LAST_MESSAGE_KEY, String(Math.max(lastMessageId(), ...stored)));
      return true;
    } catch (error) {
      if (failureText(error) !== "cloud_auth_required") log.warn("Cloud sync push skipped");
      return false;
    }
  }

  async function trackAiUsage(config: AppConfig, usage: { openai_input_tokens?: unknown; openai_output_tokens?: unknown; tts_chars?: unknown }): Promise<void> {
    if (!client.on) return;
    const v = (x: unknown) => (num(x) ? Math.max(0, nearest(x)) : 0);
    const body = { openai_input_tokens: v(usage.openai_input_tokens), openai_output_tokens: v(usage.openai_output_tokens), tts_chars: v(usage.tts_chars) };
    if (body.openai_input_tokens === 0 && body.openai_output_tokens === 0 && body.tts_chars === 0) return;
    try {
      const session = await account.ensureCloudSession(config);
      await client.cloudRequest("/v1/ai-usage/track", { method: "POST", body: { user_id: session.userId, ...body } }, session);
    } catch (error) {
      const t = failureText(error);
      if (t === "cloud_auth_required") return;
      if (t.includes("cloud_sync_http_401")) safeRemove(storage, SESSION_KEY);
      log.warn("Cloud AI usage track skipped");
    }
  }

  return { pullCloudState, pushCloudState, trackAiUsage, newMessages, lastMessageId };
}
