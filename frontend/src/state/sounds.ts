// Sound effects: the one place that decides whether an effect plays and how
// loud. Effects follow the sound-effects switch and the output volume; the
// factor makes one effect quieter than the others.
import { clampVolume } from "../core/num";
import type { ShellState } from "./shellState";

/** How the shell makes sounds; volume is already the final 0..1 value. */
export interface ShellSounds {
  play(name: string, volume: number): void;
  playEmotion(face: string, volume: number): void;
}

/** The output volume (0..1, 1 when unset) times the factor. */
export function soundVolume(s: ShellState, factor = 1): number {
  return clampVolume(s.config.output_volume) * factor;
}

/** Plays an effect when effects are on; says whether they were. */
export function playSound(sounds: ShellSounds | null | undefined, s: ShellState, name: string, factor = 1): boolean {
  if (!s.config.sound_effects_enabled) return false;
  sounds?.play(name, soundVolume(s, factor));
  return true;
}

/** The face's own sound, under the same switch and volume. */
export function playEmotionSound(sounds: ShellSounds | null | undefined, s: ShellState, face: string, factor = 1): boolean {
  if (!s.config.sound_effects_enabled) return false;
  sounds?.playEmotion(face, soundVolume(s, factor));
  return true;
}
