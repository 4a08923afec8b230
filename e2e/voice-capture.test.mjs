// Alt+Space in the real app: the key going down starts a voice capture of the
// page and the key coming up stops it. The machine has no microphone, so the
// page's microphone request is answered by a tone from an audio graph (a fake
// microphone inside the page); the recording (PCM through Web Audio, as
// WebKitGTK's own recorder offers no WebM) then reaches the real
// transcription command, which fails without an OpenAI key and says so.

import { appTest, check, equal, newUser, recordBubbles, sleep, waitFor, withSession, xdotool } from "./lib/harness.mjs";

const prefs = {
  language: "id", userName: "Budi", userAbout: null, kestoName: "Tavizo", muted: false, soundEffectsEnabled: false,
  voiceProfile: "robot_f1", personalityStyle: "balance", communicationStyle: "casual", micInputDeviceId: null,
  speakerOutputDeviceId: null, outputVolume: 1, speechRate: 1, autoStart: false,
};

const bubble = (session) => session.script(`return document.querySelector('[data-testid="bubble"]')?.textContent ?? null`);

appTest("Alt+Space down starts a capture and Alt+Space up stops it", () =>
  withSession(newUser("voice-capture"), async (session) => {
    const done = await session.invoke("complete_onboarding", prefs);
    check(done.ok, `onboarding: ${JSON.stringify(done.error)}`);
    await session.script("window.__before = true; location.reload(); return true;");
    await waitFor("the page after onboarding", async () => {
      try {
        return await session.script(`return !window.__before && !!window.__TAVIZO_SHELL__ && !!document.querySelector('[data-testid="shell"]') && !document.querySelector('[data-testid="onboarding"]')`);
      } catch {
        return false;
      }
    });

    const platform = await session.run(`
      window.__recorder = [];
      const hasRecorder = typeof MediaRecorder === "function";
      if (hasRecorder) {
        const { start, stop } = MediaRecorder.prototype;
        MediaRecorder.prototype.start = function (...a) { window.__recorder.push("start:" + this.mimeType); return start.apply(this, a); };
        MediaRecorder.prototype.stop = function (...a) { window.__recorder.push("stop"); return stop.apply(this, a); };
      }
      // The PCM recording: it starts when the microphone's source joins a context and stops when that context closes.
      const { createMediaStreamSource, close } = AudioContext.prototype;
      AudioContext.prototype.createMediaStreamSource = function (...a) { window.__recorder.push("start:pcm"); this.__capture = true; return createMediaStreamSource.apply(this, a); };
      AudioContext.prototype.close = function (...a) { if (this.__capture) window.__recorder.push("stop"); return close.apply(this, a); };
      // A fake microphone: a tone through a media-stream destination.
      const media = navigator.mediaDevices;
      const real = media && media.getUserMedia ? media.getUserMedia.bind(media) : null;
      if (media) {
        media.getUserMedia = async (constraints) => {
          window.__recorder.push("open");
          if (real) {
            try {
              return await real(constraints);
            } catch {}
          }
          const ctx = new AudioContext();
          const tone = ctx.createOscillator();
          const out = ctx.createMediaStreamDestination();
          tone.connect(out);
          tone.start();
          return out.stream;
        };
      }
      return { hasRecorder, hasMedia: !!media, types: hasRecorder ? ["audio/webm;codecs=opus", "audio/webm", "audio/mp4", "audio/ogg;codecs=opus", "audio/ogg", "audio/wav"].filter((t) => MediaRecorder.isTypeSupported(t)) : [] };
    `);
    check(platform.hasMedia && platform.hasRecorder, `the webview records audio: ${JSON.stringify(platform)}`);

    // Every text the bubble shows, in order.
    const bubbles = await recordBubbles(session);
    const log = () => session.script("return window.__recorder");

    xdotool("keydown", "alt+space");
    await waitFor("the capture to start", async () => (await bubbles()).includes("Aku mendengarkan kamu..."), 8000);
    await waitFor("the recorder to start", async () => (await log()).some((e) => e.startsWith("start:")), 8000);
    await sleep(1200);
    const during = await bubbles();
    // A webview whose audio device cannot start fails at once, with the recording's own line.
    const recorded = during.length === 1;
    if (recorded) check(!(await log()).includes("stop"), `still recording while the keys are held: ${await log()}`);
    else equal(during[1], "Rekaman suara gagal.", "a recorder that cannot start is told");
    xdotool("keyup", "space");
    xdotool("keyup", "alt");
    if (recorded) {
      await waitFor("the recorder to stop", async () => (await log()).includes("stop"), 8000);
      // The clip went to the back end's transcription, which has no key here.
      await waitFor("the transcription's answer", async () => (await bubbles()).some((t) => t.startsWith("Transkripsi suara gagal.")), 15000);
    } else {
      await sleep(800);
      equal((await bubbles()).length, 2, "the release after a failed start adds nothing");
    }
    equal((await log()).filter((e) => e.startsWith("start:")).length, 1, "one capture for one hold");
    console.log(`Alt+Space capture: ${recorded ? "recorded and transcribed" : "started; this webview could not record"}`);
  }));
