// What the companion's own life (care, idle behaviours, challenges, shows)
// needs of the shell. Everything is injected, so tests run it on fake timers
// with a scripted random source.
import type { Clock } from "../core/clock";
import { isoAt } from "../core/clock";
import { randInt, type Random } from "../core/random";
import type { Bridge } from "../host/bridge";
import type { AppConfig, ChatMessage } from "../records";
import type { Bubble } from "../state/bubble";
import type { Faces } from "../state/faces";
import { appendMessages, listed } from "../state/messages";
import { playSound as playEffect, type ShellSounds } from "../state/sounds";
import type { ShellState } from "../state/shellState";
import type { StatusChip } from "../state/statusChip";
import type { Store } from "../state/store";
import type { AvatarEmotion } from "../state/emotion";

/** Tune of a performance, as the sound engine plays it. */
export interface MusicPort {
  start(req: { kind: string; enabled: boolean; voiceProfile: string; volumeMultiplier: number; variationIndex: number }): {
    started: boolean;
    durationMs: number;
  };
  stop(): void;
}

/** The shell's speakLine (voice, or the speaking face when there is none). */
export type Speak = (line: string, face: AvatarEmotion, config?: AppConfig) => Promise<unknown>;

export type TrackEvent = (name: string, props: Record<string, unknown>) => void;

export interface PlayContext {
  store: Store<ShellState>;
  clock: Clock;
  random: Random;
  bridge: Bridge;
  faces: Faces;
  chip: StatusChip;
  bubble: Bubble;
  sounds: ShellSounds | null;
  music: MusicPort | null;
  speak: Speak | null;
  track: TrackEvent;
  log: Pick<Console, "error" | "warn">;
  mounted(): boolean;
}

/** playSound: only with sound effects on, at the clamped output volume times the factor. */
export function playSound(ctx: Pick<PlayContext, "store" | "sounds">, name: string, factor = 1): void {
  playEffect(ctx.sounds, ctx.store.get(), name, factor);
}

/** A chance test: true with probability p, one draw. */
export function chance(random: Random, p: number): boolean {
  return random.next() < p;
}

export { randInt };

/** Appends messages the page writes itself (never stored by the back end), keeping the last 24. */
export function appendLocal(store: Store<ShellState>, messages: ChatMessage[]): void {
  store.set((s) => ({ messages: appendMessages(s.messages, messages.map((m) => listed(m, true)), true) }));
}

export function frontMessage(id: number, role: "user" | "assistant", content: string, emotion: string, now: number): ChatMessage {
  return { id, role, content, emotion, created_at: isoAt(now) };
}

/** The last 4 digits of a millisecond time, as the fallback lines show them. */
export function lastDigits(now: number): string {
  return String(Math.floor(now)).slice(-4);
}
