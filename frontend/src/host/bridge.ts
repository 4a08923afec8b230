// The page's only road to the back end: one wrapper per command. Each wrapper
// asks afresh whether the page runs inside the desktop shell; inside it the
// named command is invoked with camelCase arguments, outside it the
// browser-mode engine answers with the same records. Clamps are applied before
// either branch.
import { clamp, clampVolume, isFiniteNumber } from "../core/num";
import { systemClock, type Clock } from "../core/clock";
import type {
  AppConfig,
  BootstrapPayload,
  ChatAttachmentInput,
  ChatReplyPayload,
  CommandArgs,
  CommandName,
  CommandResults,
  EngineCommandName,
  EngineCommands,
  FieldKind,
  MergeProgressArgs,
  PetActionPayload,
  PreferenceArgs,
  PreferenceKey,
  ProactiveEventPayload,
  SpeechAudioPayload,
  TranscriptionResult,
  VoxaProfile,
} from "../records";
import { DEFAULT_CONFIG, PREFERENCE_FIELDS, argumentKey } from "../records";
import { asCommandError, shellHost, type DesktopHost, type ShellEvent, type Unlisten } from "./host";
import { DEVICE_ID_CHARS, SPEECH_RATE_RANGE, VOLUME_RANGE } from "../core/backendValues";

export const CHAT_TIMEOUT_MS = 25_000;

/**
 * The interface's own preference record (snake_case), as onboarding and the
 * settings hold it: the language and any of the other preferences; a value
 * left out or unusable is sent as its field's rule below makes it.
 */
export type PreferenceInput = Pick<AppConfig, "language"> & { [K in Exclude<PreferenceKey, "language">]?: AppConfig[K] | null };

interface BridgeDeps {
  /** The shell's host, or null outside the shell; asked on every call. */
  host?: () => DesktopHost | null;
  /** The browser-mode engine, created on first use. */
  engine: () => EngineCommands;
  clock?: Clock;
}

/** Races a command against a timer; the timer is cleared whichever settles first. */
export function invokeWithTimeout<T>(
  call: () => Promise<T>,
  command: string,
  limitMs: number,
  clock: Clock = systemClock,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    const timer = clock.setTimeout(() => {
      if (settled) return;
      settled = true;
      reject(new Error(`${command} timed out after ${limitMs}ms`));
    }, limitMs);
    const finish = () => {
      settled = true;
      clock.clearTimeout(timer);
    };
    let pending: Promise<T>;
    try {
      pending = call();
    } catch (error) {
      finish();
      reject(error);
      return;
    }
    pending.then(
      (value) => {
        if (settled) return;
        finish();
        resolve(value);
      },
      (error: unknown) => {
        if (settled) return;
        finish();
        reject(error);
      },
    );
  });
}

/** A device id as sent: trimmed, blank or missing as null, else its first 240 characters. */
function clampDeviceId(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed === "" ? null : Array.from(trimmed).slice(0, DEVICE_ID_CHARS).join("");
}

export function clampSpeechRate(value: unknown): number {
  return isFiniteNumber(value) ? clamp(value, SPEECH_RATE_RANGE.low, SPEECH_RATE_RANGE.high) : 1;
}

// The bridge's clamps of the preferences that have one; every other value
// goes by its kind: a flag that is not one takes the field's default, a text
// that may be absent is null when missing, the rest pass as given.
const PREFERENCE_CLAMPS: Partial<Record<PreferenceKey, (value: unknown) => unknown>> = {
  kesto_name: (value) => value ?? null,
  mic_input_device_id: clampDeviceId,
  speaker_output_device_id: clampDeviceId,
  output_volume: clampVolume,
  speech_rate: clampSpeechRate,
};

function preferenceArg(key: PreferenceKey, kind: FieldKind, value: unknown): unknown {
  const clamp = PREFERENCE_CLAMPS[key];
  if (clamp) return clamp(value);
  if (kind === "flag") return typeof value === "boolean" ? value : DEFAULT_CONFIG[key];
  if (kind === "optional_text") return value ?? null;
  return value;
}

/** Maps the preference record to the commands' arguments, one per preference field, with the bridge's clamps. */
function preferenceArgs(input: PreferenceInput): PreferenceArgs {
  const values = input as Partial<Record<PreferenceKey, unknown>>;
  const out: Record<string, unknown> = {};
  for (const [key, kind] of PREFERENCE_FIELDS) out[argumentKey(key)] = preferenceArg(key, kind, values[key]);
  return out as PreferenceArgs;
}

const roundedIn = (value: unknown, lo: number, hi: number): number =>
  isFiniteNumber(value) ? clamp(Math.round(value), lo, hi) : 0;

function challengeArgs(input: {
  success: unknown;
  energy_gain?: unknown;
  xp_gain?: unknown;
  bond_gain?: unknown;
}): CommandArgs["apply_challenge_outcome"] {
  return {
    success: Boolean(input.success),
    energyGain: roundedIn(input.energy_gain, 0, 40),
    xpGain: roundedIn(input.xp_gain, 0, 180),
    bondGain: roundedIn(input.bond_gain, 0, 20),
  };
}

function penaltyArgs(input: { bond_delta?: unknown; mood_override?: string | null }): CommandArgs["apply_companion_reaction_penalty"] {
  // -0 from rounding -0.4 would cross as "-0"; normalise it to 0.
  const delta = roundedIn(input.bond_delta, -12, 8);
  return { bondDelta: delta === 0 ? 0 : delta, moodOverride: input.mood_override ?? null };
}

/** Only the usable cloud fields, rounded and clamped; null when none is usable. */
function mergeArgs(input: Record<string, unknown>): MergeProgressArgs | null {
  const out: MergeProgressArgs = {};
  const num = (key: string, lo: number, hi: number): number | undefined => {
    const v = input[key];
    return isFiniteNumber(v) ? clamp(Math.round(v), lo, hi) : undefined;
  };
  const fields: Array<[keyof MergeProgressArgs, string, number, number]> = [
    ["level", "level", 1, Number.MAX_SAFE_INTEGER],
    ["levelXp", "level_xp", 0, Number.MAX_SAFE_INTEGER],
    ["bondLevel", "bond_level", 0, 100],
    ["conversationCount", "conversation_count", 0, Number.MAX_SAFE_INTEGER],
    ["activeDays", "active_days", 1, Number.MAX_SAFE_INTEGER],
    ["hunger", "hunger", 0, 100],
    ["energy", "energy", 0, 100],
  ];
  for (const [key, source, lo, hi] of fields) {
    const v = num(source, lo, hi);
    if (v !== undefined) (out as Record<string, number>)[key] = v;
  }
  if (typeof input.mood === "string" && input.mood.trim() !== "") out.mood = input.mood.trim();
  return Object.keys(out).length === 0 ? null : out;
}

interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: Array<{ name: string; extensions: string[] }>;
}

/** What the shell's updater says of a newer version. */
interface AppUpdateInfo {
  version: string;
  currentVersion?: string;
  notes?: string;
  pubDate?: string;
}

export interface Bridge {
  bootstrapVoxa(): Promise<BootstrapPayload>;
  exportLocalBackup(): Promise<string>;
  importLocalBackup(rawBackup: string): Promise<BootstrapPayload>;
  completeOnboarding(input: PreferenceInput): Promise<BootstrapPayload>;
  updatePreferences(input: PreferenceInput): Promise<AppConfig>;
  applyChallengeOutcome(input: { success: boolean; energy_gain?: number; xp_gain?: number; bond_gain?: number }): Promise<VoxaProfile>;
  applyCompanionReactionPenalty(input: { bond_delta?: number; mood_override?: string | null }): Promise<VoxaProfile>;
  mergeCloudProfileProgress(input: Record<string, unknown>): Promise<VoxaProfile | null>;
  performPetAction(action: string, languageOverride: string | null): Promise<PetActionPayload>;
  /** Null outside the shell and on a failure, whose plain text goes to `onFailure` when given. */
  synthesizeSpeech(input: { text: string; language: string; voice_profile: string }, onFailure?: (message: string) => void): Promise<SpeechAudioPayload | null>;
  transcribeAudio(input: { audio_base64: string; mime_type: string; language: string }): Promise<TranscriptionResult | null>;
  generateProactiveEvent(languageOverride: string | null): Promise<ProactiveEventPayload>;
  captureWindowState(input: { always_on_top: boolean; scale: number; opacity: number }): Promise<void>;
  updateAlwaysOnTop(alwaysOnTop: boolean): Promise<void>;
  resetLocalAccount(): Promise<BootstrapPayload>;
  sendChatMessage(input: { message: string; attachments?: ChatAttachmentInput[]; language_override: string | null }): Promise<ChatReplyPayload>;
  setAutostartEnabled(enabled: boolean): Promise<boolean>;
  readAutostartEnabled(): Promise<boolean>;
  readAppVersion(): Promise<string>;
  /** The shell's save dialog; the chosen path (or list of paths), null when cancelled. */
  saveFileDialog(options: SaveDialogOptions): Promise<string | string[] | null>;
  /** Writes UTF-8 text to a path the user chose in the save dialog. */
  writeTextFile(path: string, contents: string): Promise<void>;
  /** The bytes of a file the shell lets the page read (a dropped one). */
  readFile(path: string): Promise<Uint8Array<ArrayBuffer>>;
  /** Asks the shell's updater; null when there is no newer version (and outside the shell). */
  checkAppUpdate(): Promise<AppUpdateInfo | null>;
  /** Downloads, verifies and installs the update that the last check found. */
  downloadAndInstallAppUpdate(): Promise<void>;
  /** Starts the program again (the installed version after an update). */
  restartApp(): Promise<void>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<Unlisten>;
  /** Inside the shell: starts moving the window with the pointer. */
  startDragging(): Promise<void>;
  /** Plays a sound effect through the desktop shell's sound server; rejects outside the shell or when it cannot. */
  playEffect(name: string, tones: ReadonlyArray<readonly [number, number, number, number]>, volume: number): Promise<void>;
  /** A window operation of the desktop shell ("plugin:window|{op}"); rejects outside the shell. */
  window(op: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Shell calls made through this bridge (commands and facilities), for the idle-cost checks. */
  shellCalls(): number;
  /** The same calls by command name. */
  shellCallsByCommand(): Record<string, number>;
}

export function createBridge(deps: BridgeDeps): Bridge {
  const hostOf = deps.host ?? shellHost;
  const clock = deps.clock ?? systemClock;
  let calls = 0;
  const byCommand: Record<string, number> = {};

  const shell = (host: DesktopHost, cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    calls += 1;
    byCommand[cmd] = (byCommand[cmd] ?? 0) + 1;
    return host.invoke(cmd, args);
  };

  // One command: the shell when present, else the engine.
  async function run<K extends EngineCommandName>(cmd: K, args: CommandArgs[K]): Promise<CommandResults[K]> {
    const host = hostOf();
    if (host) return (await shell(host, cmd, args as Record<string, unknown>)) as CommandResults[K];
    const engine = deps.engine();
    return (engine[cmd] as (a: CommandArgs[K]) => CommandResults[K])(args);
  }

  const invokeShell = async <K extends CommandName>(host: DesktopHost, cmd: K, args: CommandArgs[K]) =>
    (await shell(host, cmd, args as Record<string, unknown>)) as CommandResults[K];

  return {
    bootstrapVoxa: () => run("bootstrap_voxa", {}),
    exportLocalBackup: () => run("export_local_backup", {}),
    importLocalBackup: (rawBackup) => run("import_local_backup", { rawBackup }),
    completeOnboarding: (input) => run("complete_onboarding", preferenceArgs(input)),
    updatePreferences: (input) => run("update_preferences", preferenceArgs(input)),
    applyChallengeOutcome: (input) => run("apply_challenge_outcome", challengeArgs(input)),
    applyCompanionReactionPenalty: (input) => run("apply_companion_reaction_penalty", penaltyArgs(input)),
    async mergeCloudProfileProgress(input) {
      const args = mergeArgs(input);
      if (!args) return null;
      return run("merge_cloud_profile_progress", args);
    },
    performPetAction: (action, languageOverride) => run("perform_pet_action", { action, languageOverride }),
    async synthesizeSpeech(input, onFailure) {
      const host = hostOf();
      if (!host) return null;
      try {
        return await invokeShell(host, "synthesize_speech", {
          text: input.text,
          language: input.language,
          voiceProfile: input.voice_profile,
        });
      } catch (error) {
        const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
        onFailure?.(message.trim() || "synthesize_speech failed");
        return null;
      }
    },
    async transcribeAudio(input) {
      const host = hostOf();
      if (!host) return null;
      try {
        const result = await invokeShell(host, "transcribe_audio", {
          audioBase64: input.audio_base64,
          mimeType: input.mime_type,
          language: input.language,
        });
        const text = typeof result?.text === "string" ? result.text.trim() : "";
        return { text };
      } catch (error) {
        if (error instanceof Error && error.message) throw new Error(error.message);
        if (typeof error === "string") throw new Error(error);
        throw new Error("transcribe_audio failed");
      }
    },
    generateProactiveEvent: (languageOverride) => run("generate_proactive_event", { languageOverride }),
    async captureWindowState(input) {
      await run("capture_window_state", { alwaysOnTop: input.always_on_top, scale: input.scale, opacity: input.opacity });
    },
    async updateAlwaysOnTop(alwaysOnTop) {
      await run("update_always_on_top", { alwaysOnTop });
    },
    resetLocalAccount: () => run("reset_local_account", {}),
    sendChatMessage(input) {
      const args: CommandArgs["send_chat_message"] = {
        message: input.message,
        attachments: input.attachments ?? [],
        languageOverride: input.language_override,
      };
      // The chat's refusals carry their cause ({message, kind}): a CommandError here.
      const call = () =>
        run("send_chat_message", args).catch((rejection: unknown) => {
          throw asCommandError(rejection);
        });
      return invokeWithTimeout(call, "send_chat_message", CHAT_TIMEOUT_MS, clock);
    },
    async setAutostartEnabled(enabled) {
      const host = hostOf();
      if (!host) return false;
      try {
        await shell(host, enabled ? "plugin:autostart|enable" : "plugin:autostart|disable", {});
        return (await shell(host, "plugin:autostart|is_enabled", {})) === true;
      } catch {
        return false;
      }
    },
    async readAutostartEnabled() {
      const host = hostOf();
      if (!host) return false;
      try {
        return (await shell(host, "plugin:autostart|is_enabled", {})) === true;
      } catch {
        return false;
      }
    },
    async readAppVersion() {
      const host = hostOf();
      if (!host) return "web";
      const version = await shell(host, "plugin:app|version", {});
      return typeof version === "string" ? version : String(version);
    },
    async saveFileDialog(options) {
      const host = hostOf();
      if (!host) throw new Error("the save dialog needs the desktop shell");
      const chosen = await shell(host, "plugin:dialog|save", { ...options });
      if (typeof chosen === "string") return chosen;
      if (Array.isArray(chosen)) return chosen.filter((p): p is string => typeof p === "string");
      return null;
    },
    async writeTextFile(path, contents) {
      const host = hostOf();
      if (!host) throw new Error("writing files needs the desktop shell");
      await shell(host, "plugin:fs|write_text_file", { path, contents });
    },
    async readFile(path) {
      const host = hostOf();
      if (!host) throw new Error("reading files needs the desktop shell");
      const encoded = await shell(host, "plugin:fs|read_file", { path });
      if (typeof encoded !== "string") throw new Error("the shell answered no file content");
      const text = atob(encoded);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return bytes;
    },
    async checkAppUpdate() {
      const host = hostOf();
      if (!host) return null;
      const found = await shell(host, "plugin:updater|check", {});
      if (!found || typeof found !== "object") return null;
      const record = found as Record<string, unknown>;
      if (typeof record.version !== "string" || record.version === "") return null;
      return {
        version: record.version,
        currentVersion: typeof record.currentVersion === "string" ? record.currentVersion : undefined,
        notes: typeof record.notes === "string" ? record.notes : undefined,
        pubDate: typeof record.pubDate === "string" ? record.pubDate : undefined,
      };
    },
    async downloadAndInstallAppUpdate() {
      const host = hostOf();
      if (!host) throw new Error("updates need the desktop shell");
      await shell(host, "plugin:updater|download_and_install", {});
    },
    async restartApp() {
      const host = hostOf();
      if (!host) throw new Error("restarting needs the desktop shell");
      await shell(host, "plugin:process|restart", {});
    },
    async listen(event, handler) {
      const host = hostOf();
      if (!host) return () => {};
      return host.listen(event, handler);
    },
    async startDragging() {
      const host = hostOf();
      if (host) await shell(host, "plugin:window|start_dragging", {});
    },
    async playEffect(name, tones, volume) {
      const host = hostOf();
      if (!host) throw new Error("sound effects through the shell need the desktop shell");
      await shell(host, "plugin:sound|play", { name, tones, volume });
    },
    async window(op, args = {}) {
      const host = hostOf();
      if (!host) throw new Error("window operations need the desktop shell");
      return shell(host, `plugin:window|${op}`, args);
    },
    shellCalls: () => calls,
    shellCallsByCommand: () => ({ ...byCommand }),
  };
}
