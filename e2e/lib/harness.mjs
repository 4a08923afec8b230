// Everything an e2e test file of the real binary needs, in one import:
//
//   import { appTest, Session, newUser, equal } from "./lib/harness.mjs";
//   appTest("what it shows", async () => { ... });
//
// Each file runs in a process of its own with an X server of its own; run them
// with `make test-e2e`, or one file: TAVIZO_BINARY=build/tavizo node --test e2e/assets.test.mjs
// (add --test-name-pattern=… to pick tests by name).

import { existsSync } from "node:fs";
import { after, before, test } from "node:test";

import { binary } from "./app.mjs";
import { startDisplay } from "./display.mjs";
import { stopAndWait } from "./processes.mjs";

export * from "./app.mjs";
export * from "./checks.mjs";
export * from "./display.mjs";
export * from "./pointer.mjs";
export * from "./processes.mjs";
export * from "./session.mjs";

// A test of the real app may take this long before it counts as hung.
export const kTestTimeoutMs = 120_000;

let displayed = false;

// Starts the file's X server before its first test (checking the binary is
// there) and stops it after its last.
function useDisplay() {
  if (displayed) return;
  displayed = true;
  let xvfb;
  before(async () => {
    if (!existsSync(binary)) throw new Error(`e2e: no binary at ${binary}`);
    xvfb = await startDisplay();
  });
  after(async () => {
    await stopAndWait(xvfb);
  });
}

// A test of the real app under the file's X server; `options.timeout` for one
// that knowingly runs longer.
export function appTest(name, body, options = {}) {
  useDisplay();
  return test(name, { timeout: kTestTimeoutMs, ...options }, body);
}
