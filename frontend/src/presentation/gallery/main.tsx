// A test page, never shipped: every face of the companion at a few tiers and
// activities, and a way to render each sound offline. The browser tests build
// it with Vite and drive it in Chromium.

import { render } from "preact";
import { CompanionAvatar } from "../CompanionAvatar";
import { computeEvolution } from "../evolution";
import { AVATAR_EMOTIONS } from "../faces";
import { PERFORMANCE_KINDS } from "../performanceKinds";
import { composeMusic, scheduleMusicTone, scheduleSound, SOUND_NAMES, type SoundName } from "../sound";

const TIERS = [0, 3, 8, 12];
const ACTIVITIES = ["idle", "feeding", "resting"];
const params = new URLSearchParams(location.search);
const size = Number(params.get("size") ?? 120);

function Sheet({ tier, activity }: { tier: number; activity: string }) {
  const look = computeEvolution({
    level: Math.max(1, tier * 5),
    createdAt: "2026-01-01T00:00:00Z",
    userName: "gallery",
    companionName: "Tavizo",
  });
  return (
    <section data-sheet={`tier${tier}-${activity}`} style={{ display: "inline-block", padding: "16px", margin: "8px" }}>
      <h2 style={{ color: "#cbd5e1", font: "600 13px sans-serif", margin: "0 0 28px" }}>
        tier {tier} · {activity} · {look.visual.stageNameEn}
      </h2>
      <div style={{ display: "grid", gridTemplateColumns: "repeat(6, auto)", gap: "40px 22px" }}>
        {AVATAR_EMOTIONS.map((face) => (
          <figure key={face} style={{ margin: 0, textAlign: "center" }}>
            <CompanionAvatar
              emotion={face}
              size={size}
              activityState={activity}
              evolution={tier === 0 ? null : look.visual}
              trackCursor={false}
              random={() => 0.5}
            />
            <figcaption style={{ color: "#94a3b8", font: "11px sans-serif", marginTop: "6px" }}>{face}</figcaption>
          </figure>
        ))}
      </div>
    </section>
  );
}

function Gallery() {
  return (
    <main>
      {TIERS.flatMap((tier) => ACTIVITIES.map((activity) => <Sheet key={`${tier}-${activity}`} tier={tier} activity={activity} />))}
    </main>
  );
}

/** One character as the shell shows it: the figure inside a floating button. */
function One() {
  const tier = Number(params.get("tier") ?? 0);
  const look = computeEvolution({ level: Math.max(1, tier * 5), createdAt: "x", userName: "", companionName: "" });
  return (
    <div class="kesto-float" style={{ width: "188px", margin: "2px auto" }}>
      <CompanionAvatar
        emotion={(params.get("face") ?? "idle") as "idle"}
        size={188}
        activityState={params.get("activity") ?? "idle"}
        evolution={tier === 0 ? null : look.visual}
      />
    </div>
  );
}

// "&off=a,b" stops the animations of the named classes, to find what a frame costs.
const off = (params.get("off") ?? "").split(",").filter(Boolean);
if (off.length > 0) {
  const style = document.createElement("style");
  style.textContent = off.map((c) => `.${c}, .${c}::before, .${c}::after { animation: none !important; }`).join("\n");
  document.head.append(style);
}

const root = document.getElementById("root");
const one = params.has("one");
document.documentElement.classList.toggle("one", one);
if (!one) document.body.style.background = "#0b1220";
if (root) render(one ? <One /> : <Gallery />, root);

/** Peak and RMS of a rendered buffer. */
function levels(buffer: AudioBuffer): { peak: number; rms: number } {
  const data = buffer.getChannelData(0);
  let peak = 0;
  let sum = 0;
  for (const v of data) {
    peak = Math.max(peak, Math.abs(v));
    sum += v * v;
  }
  return { peak, rms: Math.sqrt(sum / data.length) };
}

declare global {
  interface Window {
    __gallery: {
      sounds: readonly string[];
      kinds: readonly string[];
      renderSound(name: string): Promise<{ peak: number; rms: number }>;
      renderMusic(kind: string, seconds: number): Promise<{ peak: number; rms: number; tones: number }>;
    };
  }
}

window.__gallery = {
  sounds: SOUND_NAMES,
  kinds: PERFORMANCE_KINDS,
  async renderSound(name) {
    const ctx = new OfflineAudioContext(1, 22050, 44100);
    scheduleSound(ctx, name as SoundName, 0.005, 1);
    return levels(await ctx.startRendering());
  },
  async renderMusic(kind, seconds) {
    const ctx = new OfflineAudioContext(1, Math.round(44100 * seconds), 44100);
    const music = composeMusic(kind, "robot_f1", 4242, 1);
    const early = music.tones.filter((t) => t.at < seconds);
    for (const tone of early) scheduleMusicTone(ctx, 0.03, tone);
    return { ...levels(await ctx.startRendering()), tones: early.length };
  },
};
