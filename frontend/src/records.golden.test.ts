// The record types of records.ts held to the shapes the back end answers with.
// The back end's tests write one file a command (tests/golden/commands): the
// keys of every object in order and the JSON type of each value. The schemas
// below are typed against records.ts, so a key added there and not here (or
// the other way round) fails the build; the files then hold both to the back
// end's order and types. The browser-mode engine's answers to the same inputs
// are held to the same keys and types.
import { describe, expect, it } from "vitest";
import { createBrowserModeEngine } from "./engine/engine";
import type {
  AppConfig,
  BootstrapPayload,
  ChatMessage,
  ChatReplyPayload,
  CommandName,
  CommandResults,
  EngineCommandName,
  PetActionPayload,
  PreferenceArgs,
  ProactiveEventPayload,
  SpeechAudioPayload,
  TranscriptionResult,
  VoxaProfile,
  WindowSettings,
} from "./records";
import { COMMAND_NAMES, DEFAULT_CONFIG, preferenceArgsOf } from "./records";
import { CONFIG_FIELDS } from "./core/backendValues";
import { memoryStorage } from "../test/shellKit";

// ---- schemas, checked against the types

type Schema = "string" | "number" | "boolean" | "null" | { nullable: Schema } | { optional: Schema } | { list: Schema } | RecordSchemaValue;
interface RecordSchemaValue {
  readonly [key: string]: Schema;
}

/** The schema a value type has: null unions are nullable, lists list their items. */
type SchemaOf<V> = [V] extends [null]
  ? "null"
  : null extends V
    ? { nullable: SchemaOf<NonNullable<V>> }
    : [V] extends [readonly (infer E)[]]
      ? { list: SchemaOf<E> }
      : [V] extends [string]
        ? "string"
        : [V] extends [number]
          ? "number"
          : [V] extends [boolean]
            ? "boolean"
            : [V] extends [object]
              ? RecordSchema<V>
              : never;

/** Every key of the record, in the order written; keys the type may miss are optional. */
type RecordSchema<T> = {
  [K in keyof T]-?: undefined extends T[K] ? { optional: SchemaOf<Exclude<T[K], undefined>> } : SchemaOf<T[K]>;
};

// The configuration's schema from its field list (written from the back end's).
const FIELD_SCHEMA = { text: "string", optional_text: { nullable: "string" }, flag: "boolean", number: "number" } as const;
const APP_CONFIG = Object.fromEntries(CONFIG_FIELDS.map(([key, kind]) => [key, FIELD_SCHEMA[kind]])) as RecordSchema<AppConfig>;

const WINDOW_SETTINGS = {
  position_x: "number",
  position_y: "number",
  width: "number",
  height: "number",
  always_on_top: "boolean",
  scale: "number",
  opacity: "number",
  updated_at: "string",
} as const satisfies RecordSchema<WindowSettings>;

const CHAT_MESSAGE = {
  id: "number",
  role: "string",
  content: "string",
  emotion: "string",
  created_at: "string",
} as const satisfies RecordSchema<ChatMessage>;

const VOXA_PROFILE = {
  created_at: "string",
  days_alive: "number",
  bond_level: "number",
  level: "number",
  level_xp: "number",
  level_xp_required: "number",
  conversation_count: "number",
  active_days: "number",
  last_seen_at: "string",
  milestone_data: { list: "string" },
  mood: "string",
  hunger: "number",
  energy: "number",
  growth_stage: "string",
  last_nudge_at: "string",
  activity_state: { optional: "string" },
  activity_until: { optional: "string" },
  feed_cooldown_until: { optional: "string" },
  rest_cooldown_until: { optional: "string" },
  wake_pending: { optional: "boolean" },
  last_hunger_at: "string",
  last_energy_at: "string",
  active_session_started_at: "string",
  last_level_decay_at: "string",
  last_wellness_nudge_at: "string",
} as const satisfies RecordSchema<VoxaProfile>;

const BOOTSTRAP = {
  settings: WINDOW_SETTINGS,
  config: APP_CONFIG,
  profile: VOXA_PROFILE,
  recent_messages: { list: CHAT_MESSAGE },
  onboarding_needed: "boolean",
} as const satisfies RecordSchema<BootstrapPayload>;

const RESULTS = {
  bootstrap_voxa: BOOTSTRAP,
  export_local_backup: "string",
  import_local_backup: BOOTSTRAP,
  complete_onboarding: BOOTSTRAP,
  update_preferences: APP_CONFIG,
  apply_challenge_outcome: VOXA_PROFILE,
  apply_companion_reaction_penalty: VOXA_PROFILE,
  merge_cloud_profile_progress: VOXA_PROFILE,
  perform_pet_action: {
    action: "string",
    event: CHAT_MESSAGE,
    profile: VOXA_PROFILE,
    refused: { optional: "boolean" },
  } satisfies RecordSchema<PetActionPayload>,
  synthesize_speech: { audio_base64: "string", mime_type: "string" } satisfies RecordSchema<SpeechAudioPayload>,
  transcribe_audio: { text: "string" } satisfies RecordSchema<TranscriptionResult>,
  generate_proactive_event: {
    event: { nullable: CHAT_MESSAGE },
    profile: VOXA_PROFILE,
  } satisfies RecordSchema<ProactiveEventPayload>,
  capture_window_state: "null",
  update_always_on_top: "null",
  reset_local_account: BOOTSTRAP,
  send_chat_message: {
    reply: CHAT_MESSAGE,
    profile: VOXA_PROFILE,
    remembered: "boolean",
  } satisfies RecordSchema<ChatReplyPayload>,
} as const satisfies { [K in CommandName]: SchemaOf<CommandResults[K]> };

// Commands the back end answers that the page never sends (the tray's mute).
const HOST_ONLY = ["update_mute_mode"];

// ---- checking a shape or a value against a schema

/** The back end's shape words: integers and floats are both numbers here. */
type Shape = string | Shape[] | { [key: string]: Shape };

/** Where `shape` (a golden file's, or one taken of a value) departs from `schema`: a list of paths. */
function departures(schema: Schema, shape: Shape, path = "$", ordered = true): string[] {
  if (typeof schema === "string") {
    const word = shape === "integer" ? "number" : shape;
    return word === schema ? [] : [`${path}: ${JSON.stringify(shape)} where ${schema} is expected`];
  }
  if ("nullable" in schema && Object.keys(schema).length === 1) {
    return shape === "null" ? [] : departures(schema.nullable as Schema, shape, path, ordered);
  }
  if ("optional" in schema && Object.keys(schema).length === 1) {
    return departures(schema.optional as Schema, shape, path, ordered);
  }
  if ("list" in schema && Object.keys(schema).length === 1) {
    if (!Array.isArray(shape)) return [`${path}: ${JSON.stringify(shape)} where a list is expected`];
    return shape.length === 0 ? [] : departures(schema.list as Schema, shape[0]!, `${path}[0]`, ordered);
  }
  if (typeof shape !== "object" || Array.isArray(shape)) return [`${path}: ${JSON.stringify(shape)} where an object is expected`];
  const record = schema as RecordSchemaValue;
  const present = Object.keys(shape);
  // The keys in the schema's order, leaving out the optional ones the shape lacks.
  const expected = Object.keys(record).filter((k) => present.includes(k) || !isOptional(record[k]!));
  const out: string[] = [];
  const same = ordered
    ? JSON.stringify(present) === JSON.stringify(expected)
    : JSON.stringify([...present].sort()) === JSON.stringify([...expected].sort());
  if (!same) {
    out.push(`${path}: keys ${present.join(",")} where ${expected.join(",")} are expected`);
  }
  for (const key of present) {
    if (key in record) out.push(...departures(record[key]!, shape[key]!, `${path}.${key}`, ordered));
  }
  return out;
}

function isOptional(schema: Schema): boolean {
  return typeof schema === "object" && "optional" in schema && Object.keys(schema).length === 1;
}

/** The shape of a value, in the back end's words (a list by its first item). */
function shapeOf(value: unknown): Shape {
  if (value === null) return "null";
  if (Array.isArray(value)) return value.length === 0 ? [] : [shapeOf(value[0])];
  switch (typeof value) {
    case "string":
      return "string";
    case "number":
      return Number.isInteger(value) ? "integer" : "number";
    case "boolean":
      return "boolean";
    case "object":
      return Object.fromEntries(Object.entries(value as object).map(([k, v]) => [k, shapeOf(v)]));
    default:
      return `<${typeof value}>`;
  }
}

// ---- the back end's golden files

const goldenFiles = import.meta.glob("../../tests/golden/commands/*.json", {
  eager: true,
  query: "?raw",
  import: "default",
}) as Record<string, string>;
const golden = new Map(
  Object.entries(goldenFiles).map(([path, text]) => [path.replace(/^.*\//, "").replace(/\.json$/, ""), JSON.parse(text) as Shape]),
);

describe("the back end's answers", () => {
  it("there is a golden file for every command, and none for a command the page does not know", () => {
    expect([...golden.keys()].sort()).toEqual([...COMMAND_NAMES, ...HOST_ONLY].sort());
  });

  it.each(COMMAND_NAMES.map((name) => [name]))("%s answers the keys, order and types of records.ts", (name) => {
    const shape = golden.get(name);
    expect(shape, `no golden file for ${name}`).toBeDefined();
    expect(departures(RESULTS[name], shape!)).toEqual([]);
  });

  it("a changed shape is found: a key out of order, a missing key, a wrong type", () => {
    const message = golden.get("send_chat_message") as { [key: string]: Shape };
    const reply = message.reply as { [key: string]: Shape };
    const { id, role, ...rest } = reply;
    expect(departures(CHAT_MESSAGE, { role: role!, id: id!, ...rest })).toHaveLength(1);
    expect(departures(CHAT_MESSAGE, { id: id!, ...rest })).toHaveLength(1);
    expect(departures(CHAT_MESSAGE, { ...reply, id: "string" })).toEqual(['$.id: "string" where number is expected']);
  });
});

// ---- the browser-mode engine, on the back end's inputs

const PREFERENCES: PreferenceArgs = {
  ...preferenceArgsOf(DEFAULT_CONFIG),
  language: "en",
  userName: "Rina",
  userAbout: "likes tea",
  kestoName: "Mochi",
  voiceProfile: "robot_m1",
  personalityStyle: "work",
  communicationStyle: "formal",
  speechRate: 1.25,
};

// The engine writes its objects' keys in an order of its own in places (the
// profile's last_hunger_at and last_energy_at come earlier); the page reads
// them by key, so its answers are held to the keys and types, not the order.
describe("the browser-mode engine's answers", () => {
  it.todo("keep the back end's key order");

  it("hold to the same keys and types on the inputs of the back end's golden run", () => {
    const engine = createBrowserModeEngine({ storage: memoryStorage() });
    const answers: [EngineCommandName, unknown][] = [];
    const run = <K extends EngineCommandName>(name: K, args: Parameters<(typeof engine)[K]>[0]) => {
      const answer = (engine[name] as (a: typeof args) => unknown)(args);
      answers.push([name, answer]);
      return answer;
    };
    run("complete_onboarding", PREFERENCES);
    run("update_preferences", PREFERENCES);
    run("send_chat_message", { message: "halo, apa kabar?", attachments: [], languageOverride: "id" });
    run("bootstrap_voxa", {});
    run("capture_window_state", { alwaysOnTop: true, scale: 1.5, opacity: 0.75 });
    run("update_always_on_top", { alwaysOnTop: false });
    run("perform_pet_action", { action: "play", languageOverride: "en" });
    run("apply_challenge_outcome", { success: true, energyGain: 2, xpGain: 5, bondGain: 1 });
    run("apply_companion_reaction_penalty", { bondDelta: 1, moodOverride: null });
    run("generate_proactive_event", { languageOverride: "en" });
    run("merge_cloud_profile_progress", { level: 3, levelXp: 10, mood: "happy" });
    const backup = run("export_local_backup", {}) as string;
    run("import_local_backup", { rawBackup: backup });
    run("reset_local_account", {});
    for (const [name, answer] of answers) {
      expect(departures(RESULTS[name], shapeOf(answer), name, false)).toEqual([]);
    }
  });
});
