// Alt+Space in the real app: the key going down starts a voice capture of the
// page and the key coming up stops it. The machine has no microphone, so the
// page's microphone request is answered by a tone from an audio graph (a fake
// microphone inside the page); the recording then reaches the real
// transcription command, which fails without an OpenAI key and says so.

import { appTest, check, equal, newUser, sleep, waitFor, withSession, xdotool } from "./lib/harness.mjs";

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
    await session.script("location.reload(); return true;");
    await waitFor("the page after onboarding", async () => {
      try {
        return await session.script(`return !!window.__TAVIZO_SHELL__ && !!document.querySelector('[data-testid="shell"]') && !document.querySelector('[data-testid="onboarding"]')`);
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
      return { hasRecorder, hasMedia: !!media, opus: hasRecorder && MediaRecorder.isTypeSupported("audio/webm;codecs=opus") };
    `);
    check(platform.hasMedia && platform.hasRecorder, `the webview records audio: ${JSON.stringify(platform)}`);

    xdotool("keydown", "alt+space");
    await waitFor("the capture to start", async () => (await bubble(session)) === "Aku mendengarkan kamu...", 8000);
    await waitFor("the recorder to run", async () => {
      const log = await session.script("return window.__recorder");
      return log.some((e) => e.startsWith("start:")) ? log : null;
    }, 8000);
    await sleep(1200);
    const during = await session.script("return window.__recorder");
    check(!during.includes("stop"), `still recording while the keys are held: ${during}`);
    xdotool("keyup", "space");
    xdotool("keyup", "alt");
    await waitFor("the recorder to stop", async () => (await session.script("return window.__recorder")).includes("stop"), 8000);
    // The clip went to the back end's transcription, which has no key here.
    const failed = await waitFor("the transcription's answer", async () => {
      const text = await bubble(session);
      return text && text.startsWith("Transkripsi suara gagal.") ? text : null;
    }, 15000);
    equal(failed, "Transkripsi suara gagal. Cek OPENAI_API_KEY, koneksi internet, lalu coba lagi.", "failure line");
    const log = await session.script("return window.__recorder");
    equal(log.filter((e) => e.startsWith("start:")).length, 1, "one capture for one hold");
  }));
