import { describe, expect, it } from "vitest";
import { composeMusic, createSoundEngine, EFFECTS_BUSY, QUIET_SUSPEND_MS, SOUND_TABLE, type SoundTimers, emotionSoundName, musicBaseLength, soundLengthMs, type SoundContext } from "./sound";
import { PERFORMANCE_KINDS } from "./performanceKinds";

type Call = [string, ...unknown[]];

/** A fake audio context that records every node, parameter change and start/stop. */
function recordingContext(now = 10, state: AudioContextState = "running") {
  const log: Call[] = [];
  let ids = 0;
  const param = (owner: string, name: string) => ({
    setValueAtTime: (v: number, t: number) => log.push([`${owner}.${name}.set`, v, t]),
    exponentialRampToValueAtTime: (v: number, t: number) => log.push([`${owner}.${name}.exp`, v, t]),
  });
  const ctx = {
    currentTime: now,
    state,
    destination: { id: "out" },
    resumed: 0,
    suspended: 0,
    closed: 0,
    close() {
      this.closed++;
      this.state = "closed";
      return Promise.resolve();
    },
    resume() {
      this.resumed++;
      this.state = "running";
      return Promise.resolve();
    },
    suspend() {
      this.suspended++;
      this.state = "suspended";
      return Promise.resolve();
    },
    createOscillator() {
      const id = `osc${ids++}`;
      let stopped = false;
      return {
        set type(t: string) {
          log.push([`${id}.type`, t]);
        },
        frequency: param(id, "freq"),
        connect: () => undefined,
        start: (t: number) => log.push([`${id}.start`, t]),
        stop: (t?: number) => {
          if (t === undefined) {
            if (stopped) throw new Error("already stopped");
            stopped = true;
            log.push([`${id}.stopNow`]);
          } else log.push([`${id}.stop`, t]);
        },
      };
    },
    createGain() {
      const id = `gain${ids++}`;
      return { gain: param(id, "gain"), connect: () => undefined };
    },
  };
  return { ctx: ctx as unknown as SoundContext & { resumed: number; suspended: number; closed: number; currentTime: number }, log };
}

const round = (calls: Call[]) => calls.map((c) => c.map((v) => (typeof v === "number" ? Math.round(v * 1e6) / 1e6 : v)));

describe("sound effects", () => {
  it("schedules tap as two back-to-back sines of 100 ms in all", () => {
    const { ctx, log } = recordingContext(10);
    createSoundEngine(() => ctx).playSound("tap", true, 1);
    expect(round(log.filter((c) => /osc\d+\.(start|stop|type)$|freq\.set/.test(c[0])))).toEqual([
      ["osc0.type", "sine"],
      ["osc0.freq.set", 740, 10.005],
      ["osc0.start", 10.005],
      ["osc0.stop", 10.075],
      ["osc2.type", "sine"],
      ["osc2.freq.set", 980, 10.055],
      ["osc2.start", 10.055],
      ["osc2.stop", 10.125],
    ]);
    expect(round(log.filter((c) => c[0] === "gain1.gain.exp"))).toEqual([
      ["gain1.gain.exp", 0.045, 10.015],
      ["gain1.gain.exp", 0.0001, 10.055],
    ]);
    expect(soundLengthMs("tap")).toBe(100);
    expect(soundLengthMs("receive")).toBe(200);
  });

  it.each([
    ["switched off", false, 1, 0],
    ["volume 0", true, 0, 0],
    ["volume 1.7 counts as 1", true, 1.7, 0.04],
    ["volume not a number counts as 1", true, Number.NaN, 0.04],
    ["half volume", true, 0.5, 0.02],
  ])("%s", (_label, enabled, volume, peak) => {
    const { ctx, log } = recordingContext();
    createSoundEngine(() => ctx).playSound("receive", enabled as boolean, volume as number);
    const peaks = log.filter((c) => c[0] === "gain1.gain.exp").map((c) => c[1]);
    if (peak === 0) expect(log).toEqual([]);
    else expect(peaks[0]).toBeCloseTo(peak as number, 10);
  });

  it("maps faces to chirps, and faces without one stay silent", () => {
    expect(emotionSoundName("curious")).toBe("emotion_curious");
    expect(emotionSoundName("bored")).toBe("emotion_bored");
    for (const face of ["idle", "blink", "listening", "thinking", "speaking"] as const) {
      expect(emotionSoundName(face)).toBeNull();
      const { ctx, log } = recordingContext();
      createSoundEngine(() => ctx).playEmotionSound(face, true, 1);
      expect(log).toEqual([]);
    }
  });

  it("creates one context lazily, and stays silent without Web Audio", () => {
    let made = 0;
    const { ctx } = recordingContext();
    const engine = createSoundEngine(() => (made++, ctx));
    expect(made).toBe(0);
    engine.playSound("tap", true);
    engine.playSound("send", true);
    expect(made).toBe(1);
    const none = createSoundEngine(() => null);
    none.playSound("tap", true);
    expect(none.startPerformanceMusic({ kind: "spin", enabled: true, voiceProfile: "robot_f1" })).toEqual({
      started: false,
      durationMs: 17000,
    });
  });

  it("resumes a suspended context on the first gesture only", () => {
    const { ctx } = recordingContext(0, "suspended");
    const engine = createSoundEngine(() => ctx);
    const target = new EventTarget();
    engine.resumeOnFirstGesture(target);
    target.dispatchEvent(new Event("pointerdown"));
    target.dispatchEvent(new Event("keydown"));
    expect(ctx.resumed).toBe(1);
  });
});

describe("effects through the shell's sound server", () => {
  it("sends each effect's tones and volume there, and the page's context stays unmade for them", async () => {
    let made = 0;
    const { ctx } = recordingContext();
    const sent: Array<[string, unknown, number]> = [];
    const engine = createSoundEngine(() => (made++, ctx), {
      effects: { play: async (name, tones, volume) => void sent.push([name, tones, volume]) },
    });
    engine.playEmotionSound("happy", true, 1.7);
    engine.playSound("tap", true, 0.5);
    engine.playSound("tap", false, 1);
    engine.playSound("send", true, 0);
    await Promise.resolve();
    expect(sent).toEqual([
      ["emotion_happy", SOUND_TABLE.emotion_happy, 1],
      ["tap", SOUND_TABLE.tap, 0.5],
    ]);
    expect(made).toBe(0);
    engine.startPerformanceMusic({ kind: "dance", enabled: true, voiceProfile: "robot_f1" });
    expect(made).toBe(1);
  });

  it("drops an effect the shell refuses for the sounds already playing, and sends the next one there", async () => {
    const { ctx, log } = recordingContext(10);
    let asked = 0;
    const engine = createSoundEngine(() => ctx, {
      effects: { play: () => (asked++ === 0 ? Promise.reject(new Error(EFFECTS_BUSY)) : Promise.resolve()) },
    });
    engine.playSound("tap", true, 1);
    await new Promise((r) => setTimeout(r, 0));
    engine.playSound("toggle_on", true, 1);
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toBe(2);
    expect(log.filter((c) => /^osc\d+\.start$/.test(c[0]))).toHaveLength(0);
  });

  it("plays a refused effect in the page instead, and every later one too", async () => {
    const { ctx, log } = recordingContext(10);
    let asked = 0;
    const engine = createSoundEngine(() => ctx, {
      effects: {
        play: () => {
          asked++;
          return Promise.reject(new Error("the sound server is not reachable"));
        },
      },
    });
    engine.playSound("tap", true, 1);
    expect(log).toEqual([]);
    await new Promise((r) => setTimeout(r, 0));
    expect(log.filter((c) => /^osc\d+\.start$/.test(c[0]))).toHaveLength(2);
    engine.playSound("toggle_on", true, 1);
    expect(log.filter((c) => /^osc\d+\.start$/.test(c[0]))).toHaveLength(3);
    expect(asked).toBe(1);
  });
});

describe("performance music", () => {
  it("gives the same tones and length for the same seed, kind and voice", () => {
    const a = recordingContext(3);
    const b = recordingContext(3);
    const req = { kind: "sing_dance", enabled: true, voiceProfile: "robot_m1", volumeMultiplier: 0.8, variationIndex: 12345 };
    const ra = createSoundEngine(() => a.ctx).startPerformanceMusic(req);
    const rb = createSoundEngine(() => b.ctx).startPerformanceMusic(req);
    expect(ra).toEqual(rb);
    expect(ra.started).toBe(true);
    expect(a.log.length).toBeGreaterThan(100);
    expect(a.log).toEqual(b.log);
    const c = recordingContext(3);
    createSoundEngine(() => c.ctx).startPerformanceMusic({ ...req, variationIndex: 12346 });
    expect(c.log).not.toEqual(a.log);
  });

  it.each(PERFORMANCE_KINDS)("plays the parts of %s and lasts at least its base length", (kind) => {
    const music = composeMusic(kind, "robot_f2", 99, 1);
    const parts = new Set(music.tones.map((t) => t.part));
    const dances = kind !== "sing";
    const sings = kind === "sing" || kind === "sing_dance" || kind === "trick_show";
    expect(parts.has("melody")).toBe(dances);
    expect(parts.has("bass")).toBe(dances);
    expect(parts.has("vocal")).toBe(sings);
    expect(parts.has("sparkle")).toBe(kind === "spin" || kind === "trick_show");
    const firstVocal = music.tones.find((t) => t.part === "vocal");
    if (firstVocal) expect(firstVocal.at).toBeCloseTo(kind === "sing" ? 0 : 0.24, 10);
    expect(music.durationMs).toBeGreaterThanOrEqual(musicBaseLength(kind));
    for (const t of music.tones) {
      expect(t.freq).toBeGreaterThan(30);
      expect(t.peak).toBeGreaterThan(0);
      expect(t.peak).toBeLessThan(0.1);
      const end = (t.at + t.length) * 1000;
      expect(end).toBeLessThanOrEqual(music.durationMs);
    }
  });

  it("reports not started with the base length when muted or silent, and stops earlier music at once", () => {
    const { ctx, log } = recordingContext(1, "suspended");
    const engine = createSoundEngine(() => ctx);
    expect(engine.startPerformanceMusic({ kind: "dance", enabled: false, voiceProfile: "robot_f1" })).toEqual({
      started: false,
      durationMs: 14200,
    });
    expect(log).toEqual([]);
    expect(engine.startPerformanceMusic({ kind: "dance", enabled: true, voiceProfile: "robot_f1" }).started).toBe(true);
    expect(ctx.resumed).toBe(1);
    const scheduled = new Set(log.filter((c) => c[0].endsWith(".start")).map((c) => c[0].split(".")[0]));
    const silent = engine.startPerformanceMusic({ kind: "spin", enabled: true, voiceProfile: "robot_f1", volumeMultiplier: 0 });
    expect(silent).toEqual({ started: false, durationMs: 17000 });
    const stoppedNow = new Set(log.filter((c) => c[0].endsWith(".stopNow")).map((c) => c[0].split(".")[0]));
    expect(stoppedNow).toEqual(scheduled);
    // Stopping again is harmless: the list is empty and throwing stops are ignored.
    engine.stopPerformanceMusic();
  });
});

/** Timers that fire only when the test moves the clock (which also moves the context's time). */
function steppedTimers(...contexts: { currentTime: number }[]) {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; fn: () => void }>();
  const timers: SoundTimers = {
    setTimeout: (fn, ms) => {
      const id = next++;
      due.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimeout: (id) => void due.delete(id as number),
  };
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const first = [...due.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!first) break;
      due.delete(first[0]);
      for (const ctx of contexts) ctx.currentTime += (first[1].at - now) / 1000;
      now = first[1].at;
      first[1].fn();
    }
    for (const ctx of contexts) ctx.currentTime += (end - now) / 1000;
    now = end;
  };
  return { timers, advance };
}

describe("the effects context between sounds", () => {
  it("suspends once the last tone has ended and the quiet time has passed, and wakes for the next sound", () => {
    const { ctx } = recordingContext(0);
    const clock = steppedTimers(ctx);
    const engine = createSoundEngine(() => ctx, { timers: clock.timers });
    engine.playSound("tap", true, 1); // two tones, about 0.1 s in all
    clock.advance(100 + QUIET_SUSPEND_MS - 50);
    expect(ctx.suspended).toBe(0);
    clock.advance(100);
    expect(ctx.suspended).toBe(1);
    expect(ctx.state).toBe("suspended");
    engine.playSound("tap", true, 1);
    expect(ctx.state).toBe("running");
    clock.advance(200 + QUIET_SUSPEND_MS);
    expect(ctx.suspended).toBe(2);
  });

  it("wakes for a sound that comes while a suspend is still on its way", async () => {
    const { ctx } = recordingContext(0);
    const setState = (state: AudioContextState) => ((ctx as unknown as { state: AudioContextState }).state = state);
    let land = () => {};
    ctx.suspend = () => {
      ctx.suspended++;
      return new Promise<void>((resolve) => {
        land = () => {
          setState("suspended");
          resolve();
        };
      });
    };
    const clock = steppedTimers(ctx);
    const engine = createSoundEngine(() => ctx, { timers: clock.timers });
    engine.playSound("tap", true, 1);
    clock.advance(200 + QUIET_SUSPEND_MS);
    expect(ctx.suspended).toBe(1);
    expect(ctx.state).toBe("running");
    engine.playSound("tap", true, 1);
    expect(ctx.resumed).toBe(1);
    land();
    await Promise.resolve();
    // Once it has landed, a sound resumes only a context that is suspended.
    setState("running");
    engine.playSound("tap", true, 1);
    expect(ctx.resumed).toBe(1);
  });

  it("stays awake through a tune and lets it go soon after the tune is stopped", () => {
    const { ctx } = recordingContext(0);
    const clock = steppedTimers(ctx);
    const engine = createSoundEngine(() => ctx, { timers: clock.timers });
    const { durationMs } = engine.startPerformanceMusic({ kind: "dance", enabled: true, voiceProfile: "robot_f1" });
    clock.advance(durationMs - 1000);
    expect(ctx.suspended).toBe(0);
    engine.stopPerformanceMusic();
    clock.advance(QUIET_SUSPEND_MS + 10);
    expect([ctx.suspended, ctx.closed]).toEqual([0, 1]);
  });

  it("closes the context a tune played in once it is quiet, and the next sound plays in a new one", () => {
    const first = recordingContext(0);
    const second = recordingContext(0);
    const made = [first.ctx, second.ctx];
    let handedOut = 0;
    const clock = steppedTimers(first.ctx, second.ctx);
    const engine = createSoundEngine(
      () => {
        const next = made[handedOut++] ?? null;
        if (next) next.currentTime = 0; // a new context keeps its own time
        return next;
      },
      { timers: clock.timers },
    );
    engine.playSound("tap", true, 1);
    clock.advance(200 + QUIET_SUSPEND_MS);
    // Effects alone only put it to sleep.
    expect([first.ctx.suspended, first.ctx.closed]).toEqual([1, 0]);
    const { durationMs } = engine.startPerformanceMusic({ kind: "dance", enabled: true, voiceProfile: "robot_f1" });
    clock.advance(durationMs - 500);
    expect(first.ctx.closed).toBe(0);
    clock.advance(500 + QUIET_SUSPEND_MS + 100);
    expect(first.ctx.closed).toBe(1);
    expect(handedOut).toBe(1);
    engine.playSound("tap", true, 1);
    expect(handedOut).toBe(2);
    expect(second.log.some(([call]) => call.endsWith(".start"))).toBe(true);
    // It sleeps after its own sound, not after the old context's tune time.
    clock.advance(200 + QUIET_SUSPEND_MS);
    expect([second.ctx.suspended, second.ctx.closed]).toEqual([1, 0]);
  });

  it("lets a context unlocked by the first gesture sleep again when nothing plays", () => {
    const { ctx } = recordingContext(0, "suspended");
    const clock = steppedTimers(ctx);
    const engine = createSoundEngine(() => ctx, { timers: clock.timers });
    const target = new EventTarget();
    engine.resumeOnFirstGesture(target);
    target.dispatchEvent(new Event("pointerdown"));
    expect(ctx.state).toBe("running");
    clock.advance(QUIET_SUSPEND_MS + 10);
    expect(ctx.state).toBe("suspended");
  });
});
