// Filling the shell's line tables.
import type { AppConfig } from "../records";
import { clickLineParts } from "./clickLines";
import { longOnlineLines } from "./companionLines";
import { companionName, fill, lineLanguage, userName } from "./language";

/** A long-online reminder row with every {name}, {hours} and {companion} filled. */
export function longOnlineLine(config: AppConfig, index: number, hours: number): string {
  const rows = longOnlineLines[lineLanguage(config.language)];
  const row = rows[((index % rows.length) + rows.length) % rows.length]!;
  return fill(row, { name: userName(config), hours: Math.floor(hours), companion: companionName(config) });
}

/** An opener of the click line, with the product word replaced by the companion's name. */
export function clickOpener(config: AppConfig, index: number): string {
  const openers = clickLineParts[lineLanguage(config.language)].openers;
  const opener = openers[((index % openers.length) + openers.length) % openers.length]!;
  return opener.replace(/Tavizo/g, companionName(config));
}
