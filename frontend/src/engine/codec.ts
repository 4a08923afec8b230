// The browser-mode backup text: "TAVIZO_BACKUP::" + Base64 of the scrambled
// UTF-8 JSON of the blob. It shares the prefix and the format tag with the
// back end's backups and nothing else, so neither side reads the other's.
//
// The scrambling is obfuscation, not encryption: its seed is a fixed part of
// the file format (changing it would make every saved browser backup
// unreadable), anyone with this page can undo it, and so no secret (keys,
// session tokens) ever goes into a backup.

export const BACKUP_PREFIX = "TAVIZO_BACKUP::";
export const BACKUP_FORMAT = "tavizo-backup-v1";
const SEED = "TavizoBrowserModeBackup26x";

function positionByte(i: number): number {
  return ((i * 131) ^ (i >>> 7) ^ 0x5a) & 0xff;
}

/** Its own inverse. */
export function scramble(bytes: Uint8Array): Uint8Array {
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; i += 1) {
    out[i] = bytes[i]! ^ SEED.charCodeAt(i % SEED.length) ^ positionByte(i);
  }
  return out;
}

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
  return out;
}

export function encodeFallbackBackup(blob: unknown): string {
  const bytes = new TextEncoder().encode(JSON.stringify(blob));
  return BACKUP_PREFIX + toBase64(scramble(bytes));
}

export function decodeFallbackBackup(raw: string): Record<string, unknown> {
  let text = raw.trim();
  if (text === "") throw new Error("Backup kosong");
  if (text.startsWith(BACKUP_PREFIX)) text = text.slice(BACKUP_PREFIX.length);
  const bytes = scramble(fromBase64(text));
  const json = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  const parsed: unknown = JSON.parse(json);
  if (!parsed || typeof parsed !== "object" || (parsed as Record<string, unknown>).format !== BACKUP_FORMAT) {
    throw new Error("Format backup tidak didukung");
  }
  return parsed as Record<string, unknown>;
}
