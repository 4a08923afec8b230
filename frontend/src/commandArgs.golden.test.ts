// The arguments each command is sent with, held to tests/golden/arguments:
// one file a command, whose "args" are the samples below (typed against
// records.ts, so a renamed key fails the build) and whose "decoded" list is
// what the back end's command table reads out of them, in its handler's order
// (written by the back end's test). A key renamed on one side, or two
// arguments the back end reads into each other's places, fails one of the two.
//
// After a change of the arguments (a preference added): TAVIZO_UPDATE_GOLDENS=1
// and run this test, which writes each file's "args", then the back end's
// ArgumentsGolden test the same way, which writes "decoded".
import { describe, expect, it } from "vitest";
// @ts-expect-error: the page is typed without Node, its tests run in Node
import { writeFileSync } from "node:fs";
import type { CommandArgs, CommandName, PreferenceArgs } from "./records";
import { COMMAND_NAMES, DEFAULT_CONFIG, preferenceArgsOf } from "./records";

type Samples = { [K in CommandName]: CommandArgs[K] } & { update_mute_mode: { muted: boolean } };

// Every value differs from its neighbours, so an argument read in another's
// place shows; a preference not named here follows them with its default.
const withDefaults = (named: Partial<PreferenceArgs>): PreferenceArgs => ({
  ...named,
  ...Object.fromEntries(Object.entries(preferenceArgsOf(DEFAULT_CONFIG)).filter(([key]) => !(key in named))),
}) as PreferenceArgs;

const PREFERENCES: CommandArgs["update_preferences"] = withDefaults({
  language: "en",
  userName: "Rina",
  userAbout: "likes tea",
  kestoName: "Mochi",
  muted: false,
  soundEffectsEnabled: true,
  voiceProfile: "robot_m1",
  personalityStyle: "work",
  communicationStyle: "formal",
  micInputDeviceId: "mic-7",
  speakerOutputDeviceId: "speaker-3",
  outputVolume: 0.5,
  speechRate: 1.25,
  autoStart: false,
});

const SAMPLES: Samples = {
  bootstrap_voxa: {},
  export_local_backup: {},
  import_local_backup: { rawBackup: "TAVIZO-BACKUP-1:e30=" },
  complete_onboarding: PREFERENCES,
  update_preferences: PREFERENCES,
  apply_challenge_outcome: { success: true, energyGain: 2, xpGain: 5, bondGain: 1 },
  apply_companion_reaction_penalty: { bondDelta: -3, moodOverride: "sad" },
  merge_cloud_profile_progress: { level: 3, levelXp: 10, bondLevel: 40, conversationCount: 12, activeDays: 4, hunger: 60, energy: 70, mood: "happy" },
  perform_pet_action: { action: "play", languageOverride: "en" },
  synthesize_speech: { text: "Hello there!", language: "en", voiceProfile: "robot_m1" },
  transcribe_audio: { audioBase64: "SUQz", mimeType: "audio/ogg;codecs=opus", language: "id" },
  generate_proactive_event: { languageOverride: "en" },
  capture_window_state: { alwaysOnTop: true, scale: 1.5, opacity: 0.75 },
  update_always_on_top: { alwaysOnTop: false },
  update_mute_mode: { muted: true },
  reset_local_account: {},
  send_chat_message: {
    message: "halo, apa kabar?",
    attachments: [{ id: "a1", name: "note.txt", kind: "file", mime_type: "text/plain", size_bytes: 12, text_excerpt: "hello" }],
    languageOverride: "id",
  },
};

const files = import.meta.glob("../../tests/golden/arguments/*.json", { eager: true, query: "?raw", import: "default" }) as Record<string, string>;
const golden = new Map(
  Object.entries(files).map(([path, text]) => [path.replace(/^.*\//, "").replace(/\.json$/, ""), JSON.parse(text) as { args: unknown; decoded: unknown }]),
);

const updating = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env.TAVIZO_UPDATE_GOLDENS !== undefined;
if (updating) {
  for (const [name, sample] of Object.entries(SAMPLES)) {
    const decoded = golden.get(name)?.decoded ?? [];
    writeFileSync(new URL(`../../tests/golden/arguments/${name}.json`, import.meta.url), JSON.stringify({ args: sample, decoded }, null, 2) + "\n");
    golden.set(name, { args: sample, decoded });
  }
}

describe("the arguments goldens", () => {
  it("there is one for every command and none for a command the page does not know", () => {
    expect([...golden.keys()].sort()).toEqual(Object.keys(SAMPLES).sort());
    expect(COMMAND_NAMES.every((name) => golden.has(name))).toBe(true);
  });

  it.each(Object.keys(SAMPLES).map((name) => [name]))("%s is sent with the arguments its golden holds, keys in order", (name) => {
    const sample = SAMPLES[name as keyof Samples];
    expect(JSON.stringify(golden.get(name)?.args)).toEqual(JSON.stringify(sample));
  });

  // While rewriting, the back end's side of each file is written after this one (make goldens).
  it.skipIf(updating)("every key sent is a key the back end reads", () => {
    for (const [name, file] of golden) {
      const read = new Set((file.decoded as [string, unknown][]).map(([key]) => key));
      expect(Object.keys(file.args as object).filter((key) => !read.has(key)), name).toEqual([]);
    }
  });
});
