// The page's sound effects in the real app through a real sound server: a
// tap plays from PulseAudio's sample cache, and what reaches the speakers is
// its two tones. Without a sound server the shell says so (the page then
// plays its effects itself), and a call out of bounds is refused.

import { existsSync, readFileSync, statSync } from "node:fs";
import path from "node:path";

import { appTest, check, equal, newUser, onboardingAnswers, openPanel, scratch, sleep, start, stopAndWait, waitFor, withSession } from "./lib/harness.mjs";
import { startPulse } from "./lib/pulse.mjs";

let pulse;

appTest("set-up: a sound server", async () => {
  pulse = await startPulse("effects");
});

// Samples of a mono float WAV as parecord writes it (header skipped by its "data" chunk).
function wavSamples(file) {
  const bytes = readFileSync(file);
  const at = bytes.indexOf("data") + 8;
  const out = new Float32Array(Math.floor((bytes.length - at) / 4));
  for (let i = 0; i < out.length; i++) out[i] = bytes.readFloatLE(at + i * 4);
  return out;
}

// The strongest level of a frequency over windows of 20 ms (Goertzel).
function strongest(samples, freq, rate = 48000) {
  const n = rate / 50;
  const k = 2 * Math.cos((2 * Math.PI * freq) / rate);
  let best = 0;
  for (let start = 0; start + n <= samples.length; start += n / 2) {
    let s1 = 0, s2 = 0;
    for (let i = start; i < start + n; i++) [s1, s2] = [samples[i] + k * s1 - s2, s1];
    best = Math.max(best, (2 * Math.sqrt(Math.max(0, s1 * s1 + s2 * s2 - k * s1 * s2))) / n);
  }
  return best;
}

appTest("the double click's tap plays from the sound server's cache as its two tones", () => {
  const user = newUser("effects-tap");
  user.env = { ...pulse.env };
  return withSession(user, async (session) => {
    const done = await session.invoke("complete_onboarding", onboardingAnswers({ muted: false, soundEffectsEnabled: true }));
    check(done.ok, `complete_onboarding failed: ${done.error}`);
    await session.script("window.__before = true; location.reload(); return true;");
    await waitFor("the page after onboarding", async () => {
      try {
        return await session.script(`return !window.__before && !!document.querySelector('[data-testid="character"]')`);
      } catch {
        return false;
      }
    });
    const file = path.join(scratch, "effects-tap.wav");
    const recorder = start("parecord", ["--device=speech.monitor", "--latency-msec=20", "--format=float32le", "--rate=48000", "--channels=1", "--file-format=wav", file], {
      env: { ...process.env, ...pulse.env },
    });
    // The recorder is late on a loaded machine: the tap must come after it
    // has started writing, and the recording must run on past the tap.
    const recorded = () => (existsSync(file) ? statSync(file).size : 0);
    const second = 48000 * 4;
    await waitFor("the recorder writing", () => recorded() > second / 5, 20000);
    await openPanel(session);
    const atPanel = recorded();
    await waitFor("the recording past the tap", () => recorded() > atPanel + second, 20000);
    await stopAndWait(recorder);

    const sent = await session.script(`return window.__TAVIZO_PAGE_STATS__.shellCallsByCommand()["plugin:sound|play"] ?? 0`);
    check(sent >= 1, `the page sends its effects to the shell (${sent} calls)`);
    const samples = pulse.pactl("list", "samples", "short");
    check(/tavizo-tap-[0-9a-f]{16}/.test(samples), `the tap is a sample in the server's cache: ${samples}`);
    const audio = wavSamples(file);
    const [low, high, off] = [740, 980, 1500].map((f) => strongest(audio, f));
    console.log(`tap: ${audio.length} samples recorded; 740 Hz ${low.toFixed(4)}, 980 Hz ${high.toFixed(4)}, 1500 Hz ${off.toFixed(4)}`);
    // Each tone peaks at about 0.04; a window of 20 ms holds a share of it.
    check(low > 0.005 && high > 0.005, `both tones of the tap reach the speakers (740 Hz ${low}, 980 Hz ${high})`);
    check(off < low / 4, `and not a frequency the tap lacks (1500 Hz ${off})`);
  });
});

appTest("without a sound server the shell says so, and a call out of bounds is refused", () => {
  const user = newUser("effects-no-server");
  user.env = { PULSE_SERVER: `unix:${path.join(scratch, "no-server", "native")}` };
  return withSession(user, async (session) => {
    const tone = [[740, 50, 0, 0.045]];
    const unreachable = await session.invoke("plugin:sound|play", { name: "tap", tones: tone, volume: 1 });
    equal(unreachable.ok, false, "a play with no server to reach fails");
    check(/sound server is not reachable/.test(String(unreachable.error)), `and says why: ${unreachable.error}`);
    const loud = await session.invoke("plugin:sound|play", { name: "tap", tones: tone, volume: 2 });
    equal(loud.ok, false, "a volume past 1 is refused");
    check(/volume/.test(String(loud.error)), `by name: ${loud.error}`);
    // The app is still there and answers.
    const version = await session.invoke("plugin:app|version");
    check(version.ok, `the app answers after both: ${version.error}`);
  });
});

appTest("tear-down", async () => {
  await pulse?.stop();
});
