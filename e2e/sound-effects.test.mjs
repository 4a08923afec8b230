// The page's sound effects in the real app through a real sound server: a
// tap plays from PulseAudio's sample cache, and what reaches the speakers is
// its two tones. Without a sound server the shell says so (the page then
// plays its effects itself), and a call out of bounds is refused. A flood of
// distinct effects, the largest there are and then a hundred short ones at
// once, leaves the server alive and holding no more of the app's samples
// than the app's bound.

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

// What the app keeps in the sound server's cache at most, and how many of
// its sounds play at once.
const kCacheBound = 16 * 1024 * 1024;
const kPlayingBound = 8;
// The server's own memory beyond the samples: mixing buffers of the sounds
// playing and the shared memory the uploads come through.
const kServerSlack = 32 * 1024 * 1024;

// Bytes of the app's samples in the server (all mono float at 48 kHz).
function cachedBytes() {
  let sum = 0;
  for (const line of pulse.pactl("list", "samples", "short").split("\n")) {
    const [, name, , seconds] = line.split("\t");
    if (name?.startsWith("tavizo-")) sum += Number(seconds) * 48000 * 4;
  }
  return sum;
}

appTest("forty of the largest effects and then a hundred short ones at once leave the server alive and within its bound", () => {
  const user = newUser("effects-flood");
  user.env = { ...pulse.env };
  return withSession(user, async (session) => {
    const before = pulse.rss();
    check(before !== null, "the server runs");
    let highest = 0;
    let cached = 0;
    const watch = setInterval(() => {
      highest = Math.max(highest, pulse.rss() ?? Infinity);
    }, 50);
    const flood = (effects) =>
      session.run(
        `const answers = await Promise.all(args[0].map((e) => window.__TAVIZO_SHELL__.invoke("plugin:sound|play", e).then(() => "played", (error) => String(error))));
        return answers;`,
        [effects],
      );
    const tally = (answers) => answers.reduce((n, a) => ((n[a] = (n[a] ?? 0) + 1), n), {});
    try {
      // Sixteen tones of 2 s with 2 s pauses: a minute of sound, 12 MB, each one distinct.
      const largest = Array.from({ length: 40 }, (_, i) => ({
        name: `flood_${i}`,
        tones: Array.from({ length: 16 }, (_, k) => [200 + i * 20 + k, 2000, 2000, 0.002]),
        volume: 0.2,
      }));
      const large = await flood(largest);
      cached = Math.max(cached, cachedBytes());
      const short = Array.from({ length: 100 }, (_, i) => ({ name: `short_${i}`, tones: [[300 + i * 7, 60, 0, 0.01]], volume: 0.2 }));
      const quick = await flood(short);
      cached = Math.max(cached, cachedBytes());
      await sleep(1000);
      cached = Math.max(cached, cachedBytes());
      console.log(`largest effects: ${JSON.stringify(tally(large))}; short ones: ${JSON.stringify(tally(quick))}`);
      console.log(`sound server: ${(before / 2 ** 20).toFixed(1)} MB before, at most ${(highest / 2 ** 20).toFixed(1)} MB; the app's samples at most ${(cached / 2 ** 20).toFixed(1)} MB (bound ${kCacheBound / 2 ** 20} MB)`);
      check(large.includes("played") && quick.includes("played"), "some of each play");
      for (const a of [...large, ...quick]) check(a === "played" || /too many sounds are playing at once/.test(a), `an answer: ${a}`);
      check(quick.filter((a) => a === "played").length <= kPlayingBound, "no more sounds at once than the bound");
      check(cached <= kCacheBound, `the app keeps ${cached} bytes in the server`);
      check(highest <= before + kCacheBound + kServerSlack, `the server grew from ${before} to ${highest} bytes`);
      check(/Server Name/.test(pulse.pactl("info")), "the server still answers");
      // The short sounds have ended; a new one plays, in place of an idle sample.
      const tap = await session.invoke("plugin:sound|play", { name: "tap", tones: [[740, 50, 0, 0.045], [980, 50, 20, 0.038]], volume: 1 });
      check(tap.ok, `a tap plays after the flood: ${tap.error}`);
    } finally {
      clearInterval(watch);
    }
  });
});

appTest("tear-down", async () => {
  await pulse?.stop();
});
