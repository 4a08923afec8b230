// Voice input in the real app with a real (virtual) microphone: PulseAudio
// with a source that plays known espeak-ng speech, the app started with an
// OpenAI key and its host at a loopback fake. Holding the talk button (and
// Alt+Space, where no window manager takes it) sends one clip that decodes
// without an error, lasts as long as the hold and is not silence; the fake's
// transcript is answered in the chat and stored. Each failure is told with its
// own line: a webview whose audio device cannot start, a microphone that
// gives no audio, and no microphone at all.

import { mkdirSync, readdirSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";

import { startFakeOpenAi } from "../tests/fakes/fake_openai.mjs";
import { appTest, appWindow, check, equal, newUser, onboardingAnswers, openPanel, recordBubbles, scratch, sleep, steadyWindow, waitFor, withSession, xdotool } from "./lib/harness.mjs";
import { inspectClip, multipartFile, speechWav, startPulse } from "./lib/pulse.mjs";

const kKey = "sk-e2e-voice-key";
const kHoldMs = 3000;
const kTranscript = "What time is it now?";

let pulse;
let fake;
let speech;

const transcriptions = () => fake.requests.filter((r) => r.path === "/v1/audio/transcriptions");

// A user past onboarding, unmuted (voice input never runs muted), in English.
async function readyUser(session) {
  const done = await session.invoke("complete_onboarding", onboardingAnswers({ muted: false }));
  check(done.ok, `complete_onboarding failed: ${done.error}`);
  await session.script("window.__before = true; location.reload(); return true;");
  await waitFor("the page after onboarding", async () => {
    try {
      return await session.script(`return !window.__before && !!document.querySelector('[data-testid="shell"]') && !document.querySelector('[data-testid="onboarding"]')`);
    } catch {
      return false;
    }
  });
  await recordBubbles(session);
}

const bubbles = (session) => session.script("return window.__bubbles");

// Holds the panel's talk button with the real pointer for `ms`.
async function holdTalkButton(session, ms) {
  await openPanel(session);
  await waitFor("an enabled talk button", () => session.script(`const b = document.querySelector('[data-testid="hold-to-talk"]'); return !!b && !b.disabled`));
  await steadyWindow();
  const [x, y] = await session.script(
    `const r = document.querySelector('[data-testid="hold-to-talk"]').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  xdotool("mousemove", "--window", appWindow(), String(x), String(y));
  await sleep(400); // the click-through poll sees the pointer over the panel
  xdotool("mousedown", "1");
  await sleep(ms);
  xdotool("mouseup", "1");
}

// The clip of the newest transcription request, written out and inspected.
function lastClip(name) {
  const request = transcriptions().at(-1);
  const file = multipartFile(request.raw, request.headers["content-type"]);
  const out = path.join(scratch, `${name}-${file.fileName}`);
  writeFileSync(out, file.bytes);
  return { ...file, path: out, ...inspectClip(out) };
}

function checkClip(clip, what) {
  equal([clip.fileName, clip.type], ["voice.wav", "audio/wav"], `${what}: the upload's name and type`);
  equal(clip.decodeErrors, [], `${what}: ffmpeg decodes the clip without an error`);
  equal(clip.decodeStatus, 0, `${what}: ffmpeg's status`);
  const off = Math.abs(clip.duration * 1000 - kHoldMs) / kHoldMs;
  check(off <= 0.15, `${what}: the clip lasts ${clip.duration} s for a hold of ${kHoldMs / 1000} s (${(off * 100).toFixed(1)} % off)`);
  check(clip.rms > 0.01 && clip.maximum > 0.1, `${what}: the clip is speech, not silence (RMS ${clip.rms}, maximum ${clip.maximum})`);
  console.log(`${what}: ${clip.fileName}, ${clip.bytes.length} bytes, ${clip.duration} s for a ${kHoldMs / 1000} s hold, RMS ${clip.rms}, maximum ${clip.maximum}, ${clip.decodeErrors.length} decode errors`);
}

function voiceUser(name, extra = {}) {
  const user = newUser(name);
  user.env = { OPENAI_API_KEY: kKey, TAVIZO_OPENAI_BASE_URL: fake.url, ...pulse.env, ...extra };
  return user;
}

appTest("set-up: a sound server with a speaking microphone and a fake transcription service", async () => {
  pulse = await startPulse();
  fake = await startFakeOpenAi();
  fake.transcript = kTranscript;
  fake.reply = JSON.stringify({ reply: "It is time for a little break!", emotion: "happy", remember: false, memory: "" });
  speech = speechWav(path.join(scratch, "speech.wav"), "Hello Tavizo. What time is it now? Tell me something nice, please.");
});

appTest("holding the talk button and Alt+Space each send one whole clip of speech, answered and stored", () =>
  withSession(voiceUser("voice-hold"), async (session) => {
    await readyUser(session);
    await pulse.speak(speech);

    await holdTalkButton(session, kHoldMs);
    await waitFor("the clip at the fake", () => transcriptions().length === 1, 20000).catch(async (error) => {
      throw new Error(`${error.message}; the bubble said ${JSON.stringify(await bubbles(session))}`);
    });
    checkClip(lastClip("hold"), "hold to talk");
    const rows = await waitFor("the answer in the chat", async () => {
      const now = await session.script(
        `return [...document.querySelectorAll('[data-testid="messages"] li')].map((li) => [li.dataset.role, li.querySelector('.tavizo-message-text')?.textContent ?? ""]);`,
      );
      return now.length >= 2 && now.at(-1)[0] === "assistant" ? now : null;
    }, 20000);
    equal(rows.slice(-2), [["user", kTranscript], ["assistant", "It is time for a little break!"]], "the transcript is sent and answered");
    const stored = await session.invoke("bootstrap_voxa");
    check(stored.ok, `bootstrap_voxa failed: ${stored.error}`);
    equal(stored.value.recent_messages.slice(-2).map((m) => [m.role, m.content]), [["user", kTranscript], ["assistant", "It is time for a little break!"]], "both are stored");

    // Alt+Space: the app's global shortcut (no window manager runs here to take it).
    await waitFor("the companion free again", () => session.script(`return !document.querySelector('.tavizo-talk-live')`), 20000);
    await sleep(3000); // the spoken reply's face ends
    xdotool("keydown", "alt+space");
    await sleep(kHoldMs);
    xdotool("keyup", "space");
    xdotool("keyup", "alt");
    await waitFor("the shortcut's clip at the fake", () => transcriptions().length === 2, 20000);
    checkClip(lastClip("shortcut"), "Alt+Space");
    await sleep(500);
    equal(transcriptions().length, 2, "one clip for each hold");
    await pulse.quiet();
  }));

// Each failure: what the app is started with, what the microphone plays, and the line.
const failures = [
  {
    name: "a webview whose audio device cannot start (no GStreamer audio sink element)",
    user: () => {
      // A plugin registry of the machine's own plugins less the one with the audio sinks Web Audio starts.
      const dir = path.join(scratch, "gst-without-autodetect");
      mkdirSync(dir, { recursive: true });
      const system = "/usr/lib/x86_64-linux-gnu/gstreamer-1.0";
      for (const f of readdirSync(system)) if (f.endsWith(".so") && f !== "libgstautodetect.so") symlinkSync(path.join(system, f), path.join(dir, f));
      return voiceUser("voice-no-sink", { GST_PLUGIN_SYSTEM_PATH: dir, GST_PLUGIN_PATH: "", GST_REGISTRY: path.join(scratch, "registry-without-autodetect.bin") });
    },
    speak: true,
    line: "Voice recording failed.",
  },
  { name: "a microphone that gives no audio", user: () => voiceUser("voice-silent"), speak: false, line: "I did not hear your voice. Please speak closer to the mic." },
  {
    name: "no microphone to open",
    user: () => voiceUser("voice-no-mic"),
    // The speakers stay; a sink's monitor is not a microphone to the webview.
    before: () => pulse.pactl("unload-module", "module-remap-source"),
    after: () => {
      pulse.pactl("load-module", "module-remap-source", "source_name=mic", "master=speech.monitor");
      pulse.pactl("set-default-source", "mic");
    },
    speak: false,
    line: "No microphone device was detected.",
  },
];

for (const f of failures) {
  appTest(`a hold with ${f.name} says "${f.line}" and sends nothing`, async () => {
    const sent = transcriptions().length;
    f.before?.();
    try {
      await withSession(f.user(), async (session) => {
        await readyUser(session);
        if (f.speak) await pulse.speak(speech);
        await holdTalkButton(session, kHoldMs);
        await waitFor(`"${f.line}"`, async () => (await bubbles(session)).includes(f.line), 15000).catch(async (error) => {
          throw new Error(`${error.message}; the bubble said ${JSON.stringify(await bubbles(session))}`);
        });
        await sleep(1000);
        const seen = await bubbles(session);
        equal(seen.slice(seen.indexOf("I am listening to you...")), ["I am listening to you...", f.line], "the listening line, then the failure's own");
        equal(transcriptions().length, sent, "no clip is sent");
        console.log(`${f.name}: "${f.line}"`);
      });
    } finally {
      await pulse.quiet();
      f.after?.();
    }
  });
}

appTest("tear-down", async () => {
  await fake?.close();
  await pulse?.stop();
});
