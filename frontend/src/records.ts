// The records the back end's commands return (snake_case, as they arrive) and
// the camelCase arguments each command takes. The bridge wrappers and the
// browser-mode engine are both typed against `CommandArgs`/`CommandResults`,
// so a command that changes shape here breaks the build of both.

// The value sets and limits the back end keeps to are in core/backendValues.ts.
import { CONFIG_DEFAULTS, CONFIG_FIELDS, type AppConfig } from "./core/backendValues";

export type Role = "user" | "assistant";
export type PetAction = "feed" | "rest" | "play";

// The configuration's record, its field list and its defaults are written from
// the back end's field list (core/backendValues.ts).
export type { AppConfig } from "./core/backendValues";

export interface WindowSettings {
  position_x: number;
  position_y: number;
  width: number;
  height: number;
  always_on_top: boolean;
  scale: number;
  opacity: number;
  updated_at: string;
}

export interface ChatMessage {
  id: number;
  role: Role;
  content: string;
  emotion: string;
  created_at: string;
}

export interface VoxaProfile {
  created_at: string;
  days_alive: number;
  bond_level: number;
  level: number;
  level_xp: number;
  level_xp_required: number;
  conversation_count: number;
  active_days: number;
  last_seen_at: string;
  milestone_data: string[];
  mood: string;
  hunger: number;
  energy: number;
  growth_stage: string;
  last_nudge_at: string;
  // The browser-mode engine has no activities: these are absent there and
  // read as idle.
  activity_state?: string;
  activity_until?: string;
  feed_cooldown_until?: string;
  rest_cooldown_until?: string;
  wake_pending?: boolean;
  last_hunger_at: string;
  last_energy_at: string;
  active_session_started_at: string;
  last_level_decay_at: string;
  last_wellness_nudge_at: string;
}

export interface BootstrapPayload {
  settings: WindowSettings;
  config: AppConfig;
  profile: VoxaProfile;
  recent_messages: ChatMessage[];
  onboarding_needed: boolean;
}

export interface PetActionPayload {
  action: string;
  event: ChatMessage;
  profile: VoxaProfile;
  /** The back end declined the action; the event's line says why. */
  refused?: boolean;
}

export interface ProactiveEventPayload {
  event: ChatMessage | null;
  profile: VoxaProfile;
}

export interface ChatReplyPayload {
  reply: ChatMessage;
  profile: VoxaProfile;
  remembered: boolean;
}

export interface SpeechAudioPayload {
  audio_base64: string;
  mime_type: string;
}

export interface TranscriptionResult {
  text: string;
}

export interface ChatAttachmentInput {
  id: string;
  name: string;
  kind: string;
  mime_type: string;
  size_bytes: number;
  text_excerpt?: string | null;
  preview_image_data_url?: string | null;
  video_duration_sec?: number | null;
  video_width?: number | null;
  video_height?: number | null;
}

/** A field name in camelCase, as the commands' arguments spell it. */
type CamelCase<S extends string> = S extends `${infer Head}_${infer Tail}` ? `${Head}${Capitalize<CamelCase<Tail>>}` : S;

/** A field's name as the commands' arguments spell it. */
export function argumentKey<S extends string>(field: S): CamelCase<S> {
  return field.replace(/_([a-z])/g, (_, c: string) => c.toUpperCase()) as CamelCase<S>;
}

/** The kind of value a configuration field holds, as the back end's field list says. */
export type FieldKind = (typeof CONFIG_FIELDS)[number][1];

/** The fields both onboarding and a preference save send: all but the onboarding flag. */
export type PreferenceKey = Exclude<keyof AppConfig, "onboarding_completed">;

export const PREFERENCE_FIELDS = CONFIG_FIELDS.filter(([key]) => key !== "onboarding_completed") as ReadonlyArray<
  readonly [PreferenceKey, FieldKind]
>;

/** The preference values of a configuration, in the field list's order. */
export type PreferenceValues = Pick<AppConfig, PreferenceKey>;

/**
 * The preference values both onboarding and a preference save send: every
 * field of the configuration but the onboarding flag, under its camelCase
 * name; the companion's name may be null (the default name then).
 */
export type PreferenceArgs = {
  [K in PreferenceKey as CamelCase<K>]: K extends "kesto_name" ? string | null : AppConfig[K];
};

/** The arguments that send these values, keys in the field list's order. */
export function preferenceArgsOf(values: PreferenceValues): PreferenceArgs {
  const out: Record<string, unknown> = {};
  for (const [key] of PREFERENCE_FIELDS) out[argumentKey(key)] = values[key];
  return out as PreferenceArgs;
}

/** The values the arguments carry, under their field names, in the field list's order. */
export function preferenceValuesOf(args: PreferenceArgs): PreferenceValues {
  const out: Record<string, unknown> = {};
  for (const [key] of PREFERENCE_FIELDS) out[key] = (args as Record<string, unknown>)[argumentKey(key)];
  return out as PreferenceValues;
}

export interface MergeProgressArgs {
  level?: number;
  levelXp?: number;
  bondLevel?: number;
  conversationCount?: number;
  activeDays?: number;
  hunger?: number;
  energy?: number;
  mood?: string;
}

type NoArgs = Record<string, never>;

/** Arguments of each command, as sent over the bridge (camelCase keys). */
export interface CommandArgs {
  bootstrap_voxa: NoArgs;
  export_local_backup: NoArgs;
  import_local_backup: { rawBackup: string };
  complete_onboarding: PreferenceArgs;
  update_preferences: PreferenceArgs;
  apply_challenge_outcome: { success: boolean; energyGain: number; xpGain: number; bondGain: number };
  apply_companion_reaction_penalty: { bondDelta: number; moodOverride: string | null };
  merge_cloud_profile_progress: MergeProgressArgs;
  perform_pet_action: { action: string; languageOverride: string | null };
  synthesize_speech: { text: string; language: string; voiceProfile: string };
  transcribe_audio: { audioBase64: string; mimeType: string; language: string };
  generate_proactive_event: { languageOverride: string | null };
  capture_window_state: { alwaysOnTop: boolean; scale: number; opacity: number };
  update_always_on_top: { alwaysOnTop: boolean };
  reset_local_account: NoArgs;
  send_chat_message: { message: string; attachments: ChatAttachmentInput[]; languageOverride: string | null };
}

/** What each command resolves with. */
export interface CommandResults {
  bootstrap_voxa: BootstrapPayload;
  export_local_backup: string;
  import_local_backup: BootstrapPayload;
  complete_onboarding: BootstrapPayload;
  update_preferences: AppConfig;
  apply_challenge_outcome: VoxaProfile;
  apply_companion_reaction_penalty: VoxaProfile;
  merge_cloud_profile_progress: VoxaProfile;
  perform_pet_action: PetActionPayload;
  synthesize_speech: SpeechAudioPayload;
  transcribe_audio: TranscriptionResult;
  generate_proactive_event: ProactiveEventPayload;
  capture_window_state: null;
  update_always_on_top: null;
  reset_local_account: BootstrapPayload;
  send_chat_message: ChatReplyPayload;
}

export type CommandName = keyof CommandArgs;

/** The commands the browser-mode engine answers (it has no voice). */
export type EngineCommandName = Exclude<CommandName, "synthesize_speech" | "transcribe_audio">;

/** What the browser-mode engine must implement: one synchronous handler per command. */
export type EngineCommands = {
  [K in EngineCommandName]: (args: CommandArgs[K]) => CommandResults[K];
};

export const COMMAND_NAMES: readonly CommandName[] = [
  "bootstrap_voxa",
  "export_local_backup",
  "import_local_backup",
  "complete_onboarding",
  "update_preferences",
  "apply_challenge_outcome",
  "apply_companion_reaction_penalty",
  "merge_cloud_profile_progress",
  "perform_pet_action",
  "synthesize_speech",
  "transcribe_audio",
  "generate_proactive_event",
  "capture_window_state",
  "update_always_on_top",
  "reset_local_account",
  "send_chat_message",
];

/** The interface's defaults until the start-up call returns: a new store's. */
export const DEFAULT_CONFIG: Readonly<AppConfig> = Object.freeze({ ...CONFIG_DEFAULTS });
