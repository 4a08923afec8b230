// Every text of the interface exists in Indonesian and English: English
// exactly when the language is "en", Indonesian in every other case.
import type { LANGUAGES } from "../core/backendValues";
import type { AppConfig } from "../records";

export type LineLanguage = (typeof LANGUAGES)[number];

export function lineLanguage(language: unknown): LineLanguage {
  return language === "en" ? "en" : "id";
}

const FRIEND_NAME = ["teman", "friend"] as const;

export function pickLanguageText(config: Pick<AppConfig, "language">, indonesian: string, english: string): string {
  return config.language === "en" ? english : indonesian;
}

/** The companion's name: the configured name trimmed, else "Tavizo". */
export function companionName(config: Pick<AppConfig, "kesto_name"> | null | undefined): string {
  const name = config?.kesto_name;
  return typeof name === "string" && name.trim() !== "" ? name.trim() : "Tavizo";
}

/** The user's name: the configured name trimmed, else "friend" / "teman". */
export function userName(config: Pick<AppConfig, "user_name" | "language">): string {
  const name = config.user_name;
  if (typeof name === "string" && name.trim() !== "") return name.trim();
  return pickLanguageText(config, ...FRIEND_NAME);
}

/** Replaces every {key} of a template; unknown keys stay as they are. */
export function fill(template: string, values: Record<string, string | number>): string {
  return template.replace(/\{(\w+)\}/g, (whole, key: string) => (key in values ? String(values[key]) : whole));
}
