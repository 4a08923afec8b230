// A sound server of a test file's own: PulseAudio with a null sink "speech"
// whose monitor is remapped into a source "mic", the default microphone. What
// the test plays into the sink is what the app hears; nothing played means a
// microphone of exact silence. The server and its players stop with the file.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";

import { scratch, start, stopAndWait, waitFor } from "./processes.mjs";

export async function startPulse(name = "pulse") {
  const runtime = path.join(scratch, name);
  mkdirSync(runtime, { recursive: true });
  const socket = path.join(runtime, "native");
  const env = { ...process.env, HOME: runtime, XDG_RUNTIME_DIR: runtime, PULSE_RUNTIME_PATH: runtime, PULSE_SERVER: `unix:${socket}` };
  const daemon = start(
    "pulseaudio",
    [
      "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
      "-L", `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      // Without rewinds: a rewind renders again what the monitor has already
      // passed on, so the start of a sound that comes meanwhile would be lost to it.
      "-L", "module-null-sink sink_name=speech rate=48000 norewinds=1",
      "-L", "module-remap-source source_name=mic master=speech.monitor",
    ],
    { env },
  );
  const pactl = (...args) => {
    const r = spawnSync("pactl", args, { env, encoding: "utf8", timeout: 10000 });
    if (r.status !== 0) throw new Error(`pactl ${args.join(" ")}: ${r.stderr}`);
    return r.stdout;
  };
  await waitFor("PulseAudio", () => existsSync(socket) && pactl("info").includes("Server Name"), 15000);
  pactl("set-default-source", "mic");
  pactl("set-default-sink", "speech");

  let player = null;
  return {
    // What the app needs to reach this server.
    env: { PULSE_SERVER: `unix:${socket}` },
    pactl,
    // The server's resident memory in bytes, or null once it has gone.
    rss() {
      try {
        const kb = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${daemon.pid}/status`, "utf8"))?.[1];
        return kb ? Number(kb) * 1024 : null;
      } catch {
        return null;
      }
    },
    // Plays the WAV file into the microphone over and over until `quiet`.
    async speak(wav) {
      await this.quiet();
      player = start("sh", ["-c", `while :; do paplay --device=speech '${wav}' || exit 1; done`], { env });
    },
    async quiet() {
      await stopAndWait(player);
      player = null;
    },
    async stop() {
      await this.quiet();
      await stopAndWait(daemon);
    },
  };
}

// A spoken sentence as a WAV file (espeak-ng), the known speech of the tests.
export function speechWav(file, words, voice = "en") {
  const r = spawnSync("espeak-ng", ["-v", voice, "-s", "150", "-w", file, words], { encoding: "utf8", timeout: 30000 });
  if (r.status !== 0) throw new Error(`espeak-ng: ${r.stderr}`);
  return file;
}

// The file part of a multipart/form-data body: its name, type and bytes.
export function multipartFile(raw, contentType) {
  const boundary = /boundary="?([^";]+)"?/.exec(contentType ?? "")?.[1];
  if (!boundary) throw new Error(`no multipart boundary in ${contentType}`);
  const delimiter = Buffer.from(`--${boundary}`);
  const parts = [];
  let at = raw.indexOf(delimiter);
  while (at !== -1) {
    const next = raw.indexOf(delimiter, at + delimiter.length);
    if (next === -1) break;
    parts.push(raw.subarray(at + delimiter.length + 2, next - 2)); // past CRLF, before CRLF
    at = next;
  }
  for (const part of parts) {
    const end = part.indexOf("\r\n\r\n");
    const head = part.subarray(0, end).toString("utf8");
    const fileName = /filename="([^"]*)"/.exec(head)?.[1];
    if (fileName === undefined) continue;
    return { fileName, type: /content-type:\s*([^\r\n]+)/i.exec(head)?.[1] ?? null, bytes: part.subarray(end + 4) };
  }
  throw new Error("no file part in the form");
}

// What ffmpeg, ffprobe and sox say of a clip: decode errors, duration and its amplitude.
export function inspectClip(file) {
  const decode = spawnSync("ffmpeg", ["-v", "error", "-i", file, "-f", "null", "-"], { encoding: "utf8", timeout: 60000 });
  const probe = spawnSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file], { encoding: "utf8" });
  const stat = spawnSync("sox", [file, "-n", "stat"], { encoding: "utf8" });
  const field = (label) => Number(new RegExp(`${label}:\\s*(-?[\\d.]+)`).exec(stat.stderr)?.[1] ?? NaN);
  return {
    decodeErrors: decode.stderr.split("\n").filter((l) => l.trim() !== ""),
    decodeStatus: decode.status,
    duration: Number(probe.stdout.trim()),
    rms: field("RMS\\s+amplitude"),
    maximum: field("Maximum amplitude"),
  };
}
