// How a chat message's text is drawn: inline data images become a marker,
// web addresses become links (http and https only), and up to three image
// previews are taken from the raw text. The result is a list of plain parts
// that the view renders as text nodes and anchors, never as markup.

export type TextPart = { kind: "text"; text: string } | { kind: "link"; text: string; href: string };

const INLINE_IMAGE = /data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/=]+/gi;
/** Inline images a preview may show: only these raster types. */
const PREVIEW_DATA_IMAGE = /data:image\/(?:png|jpeg|gif|webp);base64,[a-z0-9+/]+={0,2}/gi;
const WEB_ADDRESS = /(?:https?:\/\/|www\.)[^\s<>"')\]}]+/gi;
const TRAILING = /[),.;!?]+$/;
const IMAGE_PATH = /\.(?:png|jpe?g|gif|webp|bmp|svg)(?:\?.*)?$/;

/** Hosts whose addresses are images without an image extension. */
const IMAGE_HOSTS = new Set([
  "upload.wikimedia.org",
  "images.unsplash.com",
  "oaidalleapiprodscus.blob.core.windows.net",
  "dalleprodsec.blob.core.windows.net",
]);

/** An address as a link target: "https://" before a www. address; null unless it is http(s). */
export function linkTarget(address: string): string | null {
  const href = /^www\./i.test(address) ? `https://${address}` : address;
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:" ? href : null;
  } catch {
    return null;
  }
}

function splitAddress(match: string): { address: string; rest: string } {
  const tail = TRAILING.exec(match);
  if (!tail) return { address: match, rest: "" };
  return { address: match.slice(0, tail.index), rest: tail[0] };
}

/** One line of text as plain parts and links. */
export function lineParts(line: string): TextPart[] {
  const parts: TextPart[] = [];
  let last = 0;
  const push = (text: string) => {
    if (text === "") return;
    const prev = parts.at(-1);
    if (prev?.kind === "text") prev.text += text;
    else parts.push({ kind: "text", text });
  };
  for (const m of line.matchAll(WEB_ADDRESS)) {
    const start = m.index ?? 0;
    push(line.slice(last, start));
    const { address, rest } = splitAddress(m[0]);
    const href = address === "" || /^www\.$/i.test(address) ? null : linkTarget(address);
    if (href) parts.push({ kind: "link", text: address, href });
    else push(address);
    push(rest);
    last = start + m[0].length;
  }
  push(line.slice(last));
  return parts;
}

/** The message text by lines, with inline images replaced by "[inline-image]". */
export function messageLines(content: string): TextPart[][] {
  return content.replace(INLINE_IMAGE, "[inline-image]").split(/\r?\n/).map(lineParts);
}

/** Up to three image addresses: inline data images first, then image web addresses. */
export function imagePreviews(content: string, limit = 3): string[] {
  const out: string[] = [];
  const add = (src: string) => {
    if (out.length < limit && !out.includes(src)) out.push(src);
  };
  for (const m of content.matchAll(PREVIEW_DATA_IMAGE)) add(m[0]);
  for (const m of content.replace(INLINE_IMAGE, " ").matchAll(WEB_ADDRESS)) {
    const { address } = splitAddress(m[0]);
    const href = linkTarget(address);
    if (!href) continue;
    const lower = address.toLowerCase();
    let host = "";
    try {
      host = new URL(href).hostname.toLowerCase();
    } catch {
      continue;
    }
    if (IMAGE_PATH.test(lower) || IMAGE_HOSTS.has(host)) add(href);
  }
  return out;
}

/** A message time as the local two-digit hour and minute; empty when unreadable. */
export function messageTime(createdAt: string, locale?: string): string {
  const ms = Date.parse(createdAt);
  if (!Number.isFinite(ms)) return "";
  return new Date(ms).toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });
}
