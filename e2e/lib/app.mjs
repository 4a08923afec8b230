// The binary under test, fresh users for it, and the environment it runs in.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { currentDisplay } from "./display.mjs";
import { scratch } from "./processes.mjs";

export const e2eDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

// `make test-e2e` names the build's binary in TAVIZO_BINARY.
export const binary = path.resolve(process.env.TAVIZO_BINARY ?? path.join(e2eDir, "..", "build", "tavizo"));

// A fresh user: data, configuration, cache and home of its own (the web
// engine's cache never lands in the real user's, and every start is a first one).
export function newUser(name) {
  const root = path.join(scratch, name);
  const user = {
    data: path.join(root, "data"),
    config: path.join(root, "config"),
    cache: path.join(root, "cache"),
    home: path.join(root, "home"),
  };
  for (const dir of Object.values(user)) mkdirSync(dir, { recursive: true });
  return user;
}

export function appEnv(user, extra = {}) {
  const env = {
    ...process.env,
    DISPLAY: currentDisplay(),
    XDG_DATA_HOME: user.data,
    XDG_CONFIG_HOME: user.config,
    XDG_CACHE_HOME: user.cache ?? path.join(user.home, ".cache"),
    HOME: user.home,
  };
  for (const key of ["WAYLAND_DISPLAY", "OPENAI_API_KEY", "GOOGLE_TTS_API_KEY", "KESTO_OPENAI_API_KEY", "VOXA_OPENAI_API_KEY"])
    delete env[key];
  env.NO_AT_BRIDGE = "1";
  // A user may carry settings of its own environment (keys, service hosts).
  return { ...env, ...(user.env ?? {}), ...extra };
}

// The onboarding form's answers for tests that start past onboarding; a test
// overrides only what it is about.
export function onboardingAnswers(overrides = {}) {
  return {
    language: "en",
    userName: "Rani",
    userAbout: null,
    kestoName: "Pixel",
    muted: true,
    soundEffectsEnabled: false,
    voiceProfile: "robot_f1",
    personalityStyle: "balance",
    communicationStyle: "casual",
    micInputDeviceId: null,
    speakerOutputDeviceId: null,
    outputVolume: 1,
    speechRate: 1,
    autoStart: false,
    ...overrides,
  };
}

// Fills a user's store with `count` chat messages, turns alternating and one
// second apart up to now, straight through sqlite3 (the app need not run);
// `text(i)` is an SQL expression of the row number i for each content.
export function fillMessages(store, count, text = "'pesan nomor ' || i || ' hari ini'") {
  execFileSync("sqlite3", [
    store,
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
     INSERT INTO messages (role, content, emotion, created_at)
     SELECT CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END, ${text}, 'happy',
            strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-' || (${count} - i) || ' seconds') FROM n;`,
  ]);
}
