// Voice and settings in Chromium with fake media devices: the page runs as if
// inside the desktop host (a recording fake host is injected before load), so
// captures are real MediaRecorder clips of Chromium's fake microphone.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { callsOf, openShellPage, usePageServer } from "./harness.mjs";

const server = usePageServer({ build: { entry: "test/harness" } });

// Answers of the fake desktop host beyond its defaults, and the page-side
// records the tests read (runs in the page before its code).
function voiceAnswers(host) {
  // A short tone as WAV, for the companion's voice.
  const wav = (ms) => {
    const rate = 8000, n = Math.floor((rate * ms) / 1000), bytes = new Uint8Array(44 + n * 2), v = new DataView(bytes.buffer);
    const str = (o, s) => [...s].forEach((c, i) => v.setUint8(o + i, c.charCodeAt(0)));
    str(0, "RIFF"); v.setUint32(4, 36 + n * 2, true); str(8, "WAVEfmt "); v.setUint32(16, 16, true); v.setUint16(20, 1, true);
    v.setUint16(22, 1, true); v.setUint32(24, rate, true); v.setUint32(28, rate * 2, true); v.setUint16(32, 2, true);
    v.setUint16(34, 16, true); str(36, "data"); v.setUint32(40, n * 2, true);
    for (let i = 0; i < n; i++) v.setInt16(44 + i * 2, Math.sin(i / 6) * 8000, true);
    let bin = "";
    bytes.forEach((b) => (bin += String.fromCharCode(b)));
    return btoa(bin);
  };
  const stored = (a) => ({
    language: a.language === "en" ? "en" : "id", muted: a.muted, sound_effects_enabled: a.soundEffectsEnabled,
    user_name: a.userName || null, user_about: a.userAbout || null, kesto_name: a.kestoName || "Tavizo",
    voice_profile: a.voiceProfile, personality_style: a.personalityStyle, communication_style: a.communicationStyle,
    mic_input_device_id: a.micInputDeviceId, speaker_output_device_id: a.speakerOutputDeviceId,
    output_volume: a.outputVolume, speech_rate: a.speechRate, auto_start: a.autoStart, onboarding_completed: true,
  });
  window.__transcript = "halo dari mikrofon";
  window.__speechMs = 1200;
  // When recordings start.
  window.__recorderStarts = [];
  const start = MediaRecorder.prototype.start;
  MediaRecorder.prototype.start = function (...a) {
    window.__recorderStarts.push(performance.now());
    return start.apply(this, a);
  };
  return {
    update_preferences: stored,
    transcribe_audio: () => ({ text: window.__transcript }),
    send_chat_message: (a) => ({
      reply: { id: host.calls.length, role: "assistant", content: `Kamu bilang: ${a.message}`, emotion: "happy", created_at: host.now },
      profile: host.profile, remembered: false,
    }),
    synthesize_speech: () => ({ audio_base64: wav(window.__speechMs), mime_type: "audio/wav" }),
  };
}

const MEDIA_FLAGS = ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", "--autoplay-policy=no-user-gesture-required"];

async function openHarness(config = {}, viewport = { width: 460, height: 820 }) {
  const browser = await openShellPage(server.url, { args: MEDIA_FLAGS, viewport, host: { payload: { config }, version: "1.2.3", setup: voiceAnswers } });
  await browser.page.waitForFunction(() => window.__shell && window.__calls.some((c) => c.cmd === "bootstrap_voxa"));
  return browser;
}

const waitCalls = (page, cmd, n = 1) =>
  page.waitForFunction(([c, k]) => window.__calls.filter((x) => x.cmd === c).length >= k, [cmd, n], { timeout: 20000 });

/** A clip as it arrived: valid standard Base64 of a WebM file whose audio track is Opus. */
function assertWebmOpus(b64) {
  assert.match(b64, /^[A-Za-z0-9+/]+={0,2}$/);
  assert.equal(b64.length % 4, 0);
  const bytes = Buffer.from(b64, "base64");
  assert.equal(bytes.toString("base64"), b64, "canonical Base64");
  assert.deepEqual([...bytes.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3], "EBML header");
  assert.ok(bytes.includes(Buffer.from("webm")), "WebM doc type");
  assert.ok(bytes.includes(Buffer.from("A_OPUS")), "Opus codec");
  assert.ok(bytes.length > 2000, `clip of ${bytes.length} bytes`);
}

describe("voice with fake media devices", () => {
  test("hold to talk and Alt+Space record WebM/Opus; the transcript goes to the chat", async () => {
    const browser = await openHarness();
    const { page } = browser;
    try {
      const button = page.locator('[data-testid="hold-to-talk"]');
      const box = await button.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.waitForFunction(() => window.__shell.store.get().listening && window.__recorderStarts.length === 1);
      assert.equal(await page.textContent('[data-testid="bubble"]'), "Aku mendengarkan kamu...");
      await page.waitForTimeout(1500);
      await page.mouse.up();
      await waitCalls(page, "transcribe_audio");
      const [clip] = await callsOf(page, "transcribe_audio");
      assert.equal(clip.mimeType, "audio/webm;codecs=opus");
      assert.equal(clip.language, "id");
      assertWebmOpus(clip.audioBase64);
      await waitCalls(page, "send_chat_message");
      assert.equal((await callsOf(page, "send_chat_message"))[0].message, "halo dari mikrofon");
      await page.waitForFunction(() => window.__shell.store.get().messages.some((m) => m.content === "Kamu bilang: halo dari mikrofon"));

      await page.evaluate(() => (window.__transcript = "buka catatan"));
      await page.evaluate(() => window.__fire("kesto://voice-shortcut-pressed"));
      await page.waitForFunction(() => window.__recorderStarts.length === 2);
      await page.waitForTimeout(1000);
      await page.evaluate(() => window.__fire("kesto://voice-shortcut-released"));
      await waitCalls(page, "transcribe_audio", 2);
      assertWebmOpus((await callsOf(page, "transcribe_audio"))[1].audioBase64);
      await waitCalls(page, "send_chat_message", 2);
      assert.equal((await callsOf(page, "send_chat_message"))[1].message, "buka catatan");
      const sounds = await page.evaluate(() => window.__sounds.filter((s) => s.startsWith("listen")));
      assert.deepEqual(sounds, ["listen_start", "listen_end", "listen_start", "listen_end"]);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("hands-free waits out the companion's speech and starts 320 ms after it", async () => {
    const browser = await openHarness();
    const { page } = browser;
    try {
      await page.evaluate(() => {
        window.__speakingEnded = null;
        window.__shell.store.subscribe((s, prev) => {
          if (prev.emotion === "speaking" && s.emotion !== "speaking") window.__speakingEnded = performance.now();
        });
        window.__transcript = "";
        void window.__shell.voice.speakLine("Halo, aku sedang bicara cukup lama sekarang.", "happy");
      });
      await page.waitForFunction(() => window.__shell.store.get().emotion === "speaking");
      await page.evaluate(() => window.__openSettings());
      await page.click('[data-testid="switch-always-on-mic"]');
      await page.waitForFunction(() => window.__shell.store.get().alwaysOnMic);
      await page.waitForFunction(() => window.__recorderStarts.length >= 1, null, { timeout: 20000 });
      const { started, ended } = await page.evaluate(() => ({ started: window.__recorderStarts[0], ended: window.__speakingEnded }));
      assert.ok(ended !== null, "the capture started only after the speaking face ended");
      assert.ok(started - ended >= 315, `capture ${started - ended} ms after the speech`);
      // A hands-free recording stops on its own and is transcribed.
      await waitCalls(page, "transcribe_audio");
      assertWebmOpus((await callsOf(page, "transcribe_audio"))[0].audioBase64);
      await page.click('[data-testid="switch-always-on-mic"]');
      assert.equal(await page.evaluate(() => window.__shell.store.get().alwaysOnMic), false);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });

  test("muted: a line shows only the speaking face, and Alt+Space does nothing", async () => {
    const browser = await openHarness();
    const { page } = browser;
    try {
      await page.evaluate(() => window.__openSettings());
      await page.click('[data-testid="switch-mute"]');
      await waitCalls(page, "update_preferences");
      assert.equal((await callsOf(page, "update_preferences"))[0].muted, true);
      assert.equal(await page.isDisabled('[data-testid="voice-test"]'), true);
      assert.equal(await page.isDisabled('[data-testid="switch-always-on-mic"]'), true);
      const outcome = await page.evaluate(() => window.__shell.voice.speakLine("satu dua tiga", "happy"));
      assert.equal(outcome, "silent");
      assert.equal(await page.evaluate(() => window.__shell.store.get().emotion), "speaking");
      await page.waitForFunction(() => window.__shell.store.get().emotion === "happy");
      await page.evaluate(() => {
        window.__sounds.length = 0;
        window.__fire("kesto://voice-shortcut-pressed");
        window.__fire("kesto://voice-shortcut-released");
      });
      await page.waitForTimeout(300);
      assert.deepEqual(await callsOf(page, "synthesize_speech"), []);
      assert.equal(await page.evaluate(() => window.__recorderStarts.length), 0);
      assert.deepEqual(await page.evaluate(() => window.__sounds), []);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});

describe("settings view", () => {
  test("every control saves its exact payload", async () => {
    const browser = await openHarness();
    const { page } = browser;
    const saves = () => callsOf(page, "update_preferences");
    const lastSave = async () => (await saves()).at(-1);
    try {
      await page.evaluate(() => window.__openSettings());
      await page.waitForSelector('[data-testid="settings-view"]');
      // The fake microphone is listed once permission is given.
      await page.click('[data-testid="mic-permission"]');
      await page.waitForFunction(() => window.__shell.store.get().audioInputDevices.length > 0);
      await page.waitForFunction(() => document.querySelector('[data-testid="bubble"]')?.textContent === "Izin microphone aktif. Daftar perangkat sudah diperbarui.");

      await page.click('[data-testid="switch-sound"]');
      await waitCalls(page, "update_preferences", 1);
      assert.deepEqual(await lastSave(), {
        language: "id", userName: "", userAbout: "", kestoName: "Tavizo", muted: false, soundEffectsEnabled: false,
        voiceProfile: "robot_f1", personalityStyle: "balance", communicationStyle: "casual", micInputDeviceId: null,
        speakerOutputDeviceId: null, outputVolume: 1, speechRate: 1, autoStart: false,
      });
      assert.deepEqual(await page.evaluate(() => window.__sounds.slice(-1)), ["toggle_off"]);

      // Each slider step is its own save, and the label follows at once.
      await page.focus('[data-testid="volume-slider"]');
      await page.keyboard.press("ArrowLeft");
      await page.keyboard.press("ArrowLeft");
      await waitCalls(page, "update_preferences", 3);
      assert.deepEqual((await saves()).slice(1).map((s) => s.outputVolume), [0.95, 0.9]);
      assert.match(await page.textContent(".tavizo-settings-box"), /Volume Suara 90%/);
      await page.focus('[data-testid="rate-slider"]');
      await page.keyboard.press("ArrowRight");
      await waitCalls(page, "update_preferences", 4);
      assert.equal((await lastSave()).speechRate, 1.05);
      assert.match(await page.textContent(".tavizo-settings-box"), /1\.05x/);

      const steps = [
        ['[data-testid="voice-select"]', "robot_m2", { voiceProfile: "robot_m2" }],
        ['[data-testid="personality-select"]', "work", { personalityStyle: "work" }],
        ['[data-testid="communication-select"]', "slang", { communicationStyle: "slang" }],
      ];
      let n = 4;
      for (const [selector, value, fields] of steps) {
        await page.selectOption(selector, value);
        await waitCalls(page, "update_preferences", ++n);
        assert.deepEqual({ ...(await lastSave()), ...fields }, await lastSave());
      }
      await page.fill('[data-testid="form-display-name"] input', "  Budi  ");
      await page.click('[data-testid="form-display-name"] button');
      await waitCalls(page, "update_preferences", ++n);
      assert.equal((await lastSave()).userName, "Budi");
      await page.fill('[data-testid="form-kesto-name"] input', "   ");
      await page.click('[data-testid="form-kesto-name"] button');
      await waitCalls(page, "update_preferences", ++n);
      assert.equal((await lastSave()).kestoName, "Tavizo");
      await page.click('[data-testid="switch-autostart"]');
      await waitCalls(page, "update_preferences", ++n);
      assert.equal((await lastSave()).autoStart, true);
      const captures = (await callsOf(page, "capture_window_state")).length;
      await page.focus('[data-testid="scale-slider"]');
      await page.keyboard.press("ArrowRight");
      await page.waitForFunction((k) => window.__calls.filter((c) => c.cmd === "capture_window_state").length > k, captures);
      assert.deepEqual((await callsOf(page, "capture_window_state")).at(-1), { alwaysOnTop: true, scale: 1.05, opacity: 1 });
      await page.click('[data-testid="switch-always-on-top"]');
      await waitCalls(page, "update_always_on_top");
      assert.deepEqual(await callsOf(page, "update_always_on_top"), [{ alwaysOnTop: false }]);

      await page.selectOption('[data-testid="language-select"]', "en");
      await waitCalls(page, "update_preferences", ++n);
      assert.equal((await lastSave()).language, "en");
      await page.waitForFunction(() => document.querySelector(".tavizo-settings-header h2")?.textContent === "Settings");
      await page.click('[data-testid="voice-test"]');
      await page.waitForFunction(() => window.__notices.includes("Voice preview played"), null, { timeout: 10000 });
      const notices = await page.evaluate(() => window.__notices);
      assert.deepEqual(notices.filter((t) => t.includes("preview")), ["Playing voice preview...", "Voice preview played"]);
      // The notice stands in view beside the Test button, though it sits at the foot of the scrolled body.
      const shown = await page.locator('.tavizo-settings-notice:has-text("Voice preview played")').boundingBox();
      const body = await page.locator(".tavizo-settings-body").boundingBox();
      assert.ok(shown && shown.y >= body.y && shown.y + shown.height <= body.y + body.height + 1, "the preview notice is in view");
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
});
