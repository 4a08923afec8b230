// The cloud's feature flags as voice reads them: absent flags leave both on.
import { companionName } from "../lines/language";
import { LIMITED_TEXT, text } from "../lines/shellTexts";
import type { ShellState } from "../state/shellState";

export interface VoiceFlags {
  openai_enabled?: boolean;
  tts_enabled?: boolean;
  status_message_id?: string | null;
  status_message_en?: string | null;
}

/** Where the flags come from; by default a `featureFlags` field of the state, when there is one. */
export type FlagSource = (s: ShellState) => VoiceFlags | null;

export const stateFlags: FlagSource = (s) => (s as unknown as { featureFlags?: VoiceFlags | null }).featureFlags ?? null;

export const modelAllowed = (s: ShellState, flags: FlagSource = stateFlags): boolean => flags(s)?.openai_enabled !== false;
export const voiceAllowed = (s: ShellState, flags: FlagSource = stateFlags): boolean => flags(s)?.tts_enabled !== false;

/** The flags' status message in the current language, or null when it is blank. */
export function flagStatusMessage(s: ShellState, flags: FlagSource = stateFlags): string | null {
  const f = flags(s);
  const raw = s.config.language === "en" ? f?.status_message_en : f?.status_message_id;
  const trimmed = typeof raw === "string" ? raw.trim() : "";
  return trimmed === "" ? null : trimmed;
}

/** The limited text: the flags' message, else the companion's own sentence. */
export function limitedText(s: ShellState, flags: FlagSource = stateFlags): string {
  return flagStatusMessage(s, flags) ?? text(LIMITED_TEXT, s.config.language, { companion: companionName(s.config) });
}
