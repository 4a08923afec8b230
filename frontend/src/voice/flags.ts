// The cloud's feature flags as voice reads them: absent flags leave both on.
import { companionName } from "../lines/language";
import { LIMITED_TEXT, text } from "../lines/shellTexts";
import type { ShellState } from "../state/shellState";

interface VoiceFlags {
  openai_enabled?: boolean;
  tts_enabled?: boolean;
  status_message_id?: string | null;
  status_message_en?: string | null;
}

const flagsOf = (s: ShellState): VoiceFlags | null =>
  ((s as unknown as { featureFlags?: VoiceFlags | null }).featureFlags ?? null);

export const modelAllowed = (s: ShellState): boolean => flagsOf(s)?.openai_enabled !== false;
export const voiceAllowed = (s: ShellState): boolean => flagsOf(s)?.tts_enabled !== false;

/** The flags' status message in the current language, or null when it is blank. */
export function flagStatusMessage(s: ShellState): string | null {
  const f = flagsOf(s);
  const raw = s.config.language === "en" ? f?.status_message_en : f?.status_message_id;
  const trimmed = typeof raw === "string" ? raw.trim() : "";
  return trimmed === "" ? null : trimmed;
}

/** The limited text: the flags' message, else the companion's own sentence. */
export function limitedText(s: ShellState): string {
  return flagStatusMessage(s) ?? text(LIMITED_TEXT, s.config.language, { companion: companionName(s.config) });
}
