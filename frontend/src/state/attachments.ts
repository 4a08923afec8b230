// Chat attachments: the limits the back end also enforces, the object each
// chosen or dropped file becomes, the staging rules with their notes, the
// summary line of a sent message, and the friendly lines for the back end's
// refusals. Reading the browser's files is injected (attachmentsRead.ts), so
// everything here runs without a DOM.
import type { Random } from "../core/random";
import { text, type TextPair } from "../lines/shellTexts";
import type { ChatAttachmentInput } from "../records";

export const MAX_ATTACHMENTS = 4;
export const IMAGE_LIMIT = 8 * 1024 * 1024;
export const FILE_LIMIT = 10 * 1024 * 1024;
export const VIDEO_LIMIT = 25 * 1024 * 1024;
export const TOTAL_LIMIT = 32 * 1024 * 1024;
const EXCERPT_CHARS = 6000;

export type AttachmentKind = "image" | "video" | "file";

function kindOfMime(mime: string): AttachmentKind {
  if (mime.startsWith("image/")) return "image";
  if (mime.startsWith("video/")) return "video";
  return "file";
}

function limitOf(kind: string): number {
  return kind === "image" ? IMAGE_LIMIT : kind === "video" ? VIDEO_LIMIT : FILE_LIMIT;
}

/** "0 B", "{n} B", "{x} KB", "{x} MB" (one decimal). */
export function formatByteSize(bytes: unknown): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes <= 0) return "0 B";
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

const TEXT_EXTENSIONS = new Set(
  "txt md markdown json csv tsv xml html htm js ts py rs java c cpp h hpp css sql log yaml yml ini toml".split(" "),
);

/** The part after the last dot, lower-cased; empty without one. */
function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

function isTextLike(mime: string, name: string): boolean {
  return mime.startsWith("text/") || TEXT_EXTENSIONS.has(extensionOf(name));
}

const MIME_BY_EXTENSION: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
  bmp: "image/bmp",
  mp4: "video/mp4",
  mov: "video/quicktime",
  webm: "video/webm",
  mkv: "video/x-matroska",
  avi: "video/x-msvideo",
  mp3: "audio/mpeg",
  wav: "audio/wav",
  m4a: "audio/mp4",
  aac: "audio/aac",
  flac: "audio/flac",
  txt: "text/plain",
  md: "text/markdown",
  csv: "text/csv",
  json: "application/json",
  pdf: "application/pdf",
  doc: "application/msword",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  xls: "application/vnd.ms-excel",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  ppt: "application/vnd.ms-powerpoint",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  zip: "application/zip",
};

/** The MIME type of a file that arrives by name only. */
export function mimeFromName(name: string): string {
  return MIME_BY_EXTENSION[extensionOf(name)] ?? "application/octet-stream";
}

/** The first `count` characters (code points) of a text. */
function cutChars(text: string, count: number): string {
  if (text.length <= count) return text;
  let i = 0;
  let n = 0;
  while (i < text.length && n < count) {
    const code = text.charCodeAt(i);
    i += code >= 0xd800 && code <= 0xdbff && i + 1 < text.length ? 2 : 1;
    n += 1;
  }
  return text.slice(0, i);
}

function excerptOf(text: string): string {
  return cutChars(text.trim(), EXCERPT_CHARS);
}

function attachmentId(now: number, random: Random): string {
  let tail = "";
  while (tail.length < 7) tail += Math.floor(random.next() * 36).toString(36);
  return `${now}-${tail.slice(0, 7)}`;
}

const duplicateKey = (a: { name: string; size_bytes: number; kind: string }) => `${a.name}:${a.size_bytes}:${a.kind}`;

/** "[attachments] image:a.png, file:b.pdf"; empty without attachments. */
export function attachmentSummaryLine(attachments: readonly Pick<ChatAttachmentInput, "kind" | "name">[], language: string): string {
  if (attachments.length === 0) return "";
  const items = attachments.map((a) => {
    const label = text(a.kind === "image" ? IMAGE_LABEL : a.kind === "video" ? VIDEO_LABEL : FILE_LABEL, language);
    return `${label}:${a.name}`;
  });
  return `${text(SUMMARY_HEAD, language)}${items.join(", ")}`;
}

const IMAGE_LABEL: TextPair = ["gambar", "image"];
const VIDEO_LABEL: TextPair = ["video", "video"];
const FILE_LABEL: TextPair = ["file", "file"];
const SUMMARY_HEAD: TextPair = ["[lampiran] ", "[attachments] "];

export const TOO_MANY_NOW: TextPair = ["Maksimal {max} lampiran per pesan.", "Maximum {max} attachments per message."];
const SKIPPED_SOME: TextPair = [
  "Sebagian file dilewati karena batas maksimal {max} lampiran per pesan.",
  "Some files were skipped because the limit is {max} attachments per message.",
];
const ALREADY_ATTACHED: TextPair = ["{name} sudah ada di lampiran.", "{name} is already attached."];
const EXCEEDS_LIMIT: TextPair = ["{name} melebihi batas {limit}.", "{name} exceeds limit {limit}."];
const EXCEEDS_TOTAL: TextPair = [
  "{name} tidak bisa ditambahkan karena total lampiran melebihi {total}.",
  "{name} cannot be added because total attachments exceed {total}.",
];
const FAILED_TO_PROCESS: TextPair = ["Gagal memproses {name}.", "Failed to process {name}."];
const READY: TextPair = ["Lampiran siap: {list}", "Attachments ready: {list}"];
export const NATIVE_DROP_UNREADABLE: TextPair = [
  "File drag-drop terdeteksi, tapi gagal dibaca. Coba drop lagi atau pakai tombol Lampirkan.",
  "Drag-drop file detected, but could not be read. Try dropping again or use the Attach button.",
];

// The back end's refusals as lines for the user.
const REFUSED_TOO_MANY: TextPair = ["Terlalu banyak lampiran. Maksimal {max} lampiran per pesan.", "Too many attachments. Maximum is {max} attachments per message."];
const REFUSED_TOTAL: TextPair = ["Total lampiran melebihi batas {total}.", "Total attachments exceed {total}."];
const REFUSED_SIZE: TextPair = ["{name} melebihi batas ukuran {kind} ({limit}).", "{name} exceeds {kind} size limit ({limit})."];
const REFUSED_KIND: TextPair = ["Jenis lampiran belum didukung. Gunakan gambar, video, atau file.", "This attachment type is not supported yet. Use image, video, or file."];
const REFUSED_EMPTY: TextPair = ["File kosong tidak bisa dikirim. Pilih file lain.", "Empty files cannot be sent. Please choose another file."];
const REFUSED_OTHER: TextPair = [
  "Aku belum bisa memproses lampiran itu. Coba file lain atau ukuran lebih kecil.",
  "I could not process that attachment yet. Try another file or a smaller size.",
];

/** A back end's attachment refusal as a line for the user. */
export function attachmentErrorText(failure: string, language: string): string {
  const lower = failure.toLowerCase();
  if (lower.includes("too many attachments"))
    return text(REFUSED_TOO_MANY, language, { max: MAX_ATTACHMENTS });
  if (lower.includes("total attachment size exceeds limit"))
    return text(REFUSED_TOTAL, language, { total: formatByteSize(TOTAL_LIMIT) });
  const size = /attachment '(.*)' exceeds size limit for (image|video|file)/i.exec(failure);
  if (size) {
    const kind = (size[2] as string).toLowerCase();
    return text(REFUSED_SIZE, language, {
      name: size[1] as string,
      kind,
      limit: formatByteSize(limitOf(kind)),
    });
  }
  if (lower.includes("invalid attachment kind"))
    return text(REFUSED_KIND, language);
  if (lower.includes("attachment size cannot be zero"))
    return text(REFUSED_EMPTY, language);
  return text(REFUSED_OTHER, language);
}

/** A file as staging sees it: the browser's File, or anything shaped like one. */
export interface FileLike {
  name: string;
  size: number;
  type: string;
  lastModified?: number;
}

/** What the readers extract; every reader may throw. */
export interface AttachmentReaders<F extends FileLike = FileLike> {
  dataUrl(file: F): Promise<string>;
  text(file: F): Promise<string>;
  video(file: F): Promise<{ duration: number | null; width: number | null; height: number | null; preview: string | null }>;
}

export interface StagingResult {
  /** The staged list afterwards (at most four). */
  staged: ChatAttachmentInput[];
  added: ChatAttachmentInput[];
  /** The first note is the one shown. */
  notes: string[];
}

/** The staging rules for one batch of files against the staged list. */
export async function stageFiles<F extends FileLike>(
  files: readonly F[],
  staged: readonly ChatAttachmentInput[],
  readers: AttachmentReaders<F>,
  ctx: { language: string; now: () => number; random: Random },
): Promise<StagingResult> {
  const { language } = ctx;
  const free = MAX_ATTACHMENTS - staged.length;
  const notes: string[] = [];
  const taken = files.slice(0, Math.max(0, free));
  if (files.length > taken.length) notes.push(text(SKIPPED_SOME, language, { max: MAX_ATTACHMENTS }));
  const keys = new Set(staged.map(duplicateKey));
  let total = staged.reduce((sum, a) => sum + (Number.isFinite(a.size_bytes) ? a.size_bytes : 0), 0);
  const added: ChatAttachmentInput[] = [];
  for (const file of taken) {
    const mime = file.type || "application/octet-stream";
    const kind = kindOfMime(mime);
    const size = file.size;
    const key = `${file.name}:${size}:${kind}`;
    if (keys.has(key)) {
      notes.push(text(ALREADY_ATTACHED, language, { name: file.name }));
      continue;
    }
    if (size > limitOf(kind)) {
      notes.push(text(EXCEEDS_LIMIT, language, { name: file.name, limit: formatByteSize(limitOf(kind)) }));
      continue;
    }
    if (total + size > TOTAL_LIMIT) {
      notes.push(text(EXCEEDS_TOTAL, language, { name: file.name, total: formatByteSize(TOTAL_LIMIT) }));
      continue;
    }
    const item: ChatAttachmentInput = {
      id: attachmentId(ctx.now(), ctx.random),
      name: file.name,
      kind,
      mime_type: mime,
      size_bytes: size,
      text_excerpt: null,
      preview_image_data_url: null,
      video_duration_sec: null,
      video_width: null,
      video_height: null,
    };
    try {
      if (kind === "image") item.preview_image_data_url = await readers.dataUrl(file);
      else if (kind === "video") {
        const v = await readers.video(file).catch(() => ({ duration: null, width: null, height: null, preview: null }));
        item.video_duration_sec = v.duration;
        item.video_width = v.width || null;
        item.video_height = v.height || null;
        item.preview_image_data_url = v.preview;
      } else if (isTextLike(mime, file.name)) item.text_excerpt = excerptOf(await readers.text(file));
    } catch {
      notes.push(text(FAILED_TO_PROCESS, language, { name: file.name }));
      continue;
    }
    added.push(item);
    keys.add(key);
    total += size;
  }
  return { staged: [...staged, ...added].slice(0, MAX_ATTACHMENTS), added, notes };
}

/** The ready line of a batch. */
export function readyLine(added: readonly ChatAttachmentInput[], language: string): string {
  return text(READY, language, { list: added.map((a) => `${a.name} (${formatByteSize(a.size_bytes)})`).join(", ") });
}

/** What a drag must carry to count as files. */
export interface DataTransferLike {
  files?: ArrayLike<unknown> | null;
  items?: ArrayLike<{ kind: string; getAsFile?: () => unknown }> | null;
  types?: ArrayLike<string> | null;
}

export function dragCarriesFiles(dt: DataTransferLike | null | undefined): boolean {
  if (!dt) return false;
  if (dt.files && dt.files.length > 0) return true;
  if (dt.items && Array.from(dt.items).some((i) => i.kind === "file")) return true;
  const types = dt.types ? Array.from(dt.types) : [];
  return types.some((t) => t === "Files" || t.toLowerCase().includes("file") || t === "public.file-url");
}

/** The dropped files from the file list and the file items, each once. */
export function collectDroppedFiles<F extends FileLike>(dt: DataTransferLike | null | undefined): F[] {
  if (!dt) return [];
  const out: F[] = [];
  const seen = new Set<string>();
  const add = (f: unknown) => {
    if (!f || typeof f !== "object") return;
    const file = f as F;
    const key = `${file.name}:${file.size}:${file.lastModified ?? ""}:${file.type}`;
    if (seen.has(key)) return;
    seen.add(key);
    out.push(file);
  };
  if (dt.files) for (const f of Array.from(dt.files)) add(f);
  if (dt.items) for (const i of Array.from(dt.items)) if (i.kind === "file") add(i.getAsFile?.());
  return out;
}

/** A "file://" address as a plain path: percent-decoded, a drive letter without its leading slash. */
function pathOfDropped(raw: string): string {
  let path = raw;
  if (/^file:\/\//i.test(raw)) {
    try {
      const url = new URL(raw);
      if (url.protocol === "file:") path = decodeURIComponent(url.pathname);
    } catch {
      path = raw;
    }
  }
  return /^\/[a-z]:/i.test(path) ? path.slice(1) : path;
}

/** The last segment of a path once trailing separators are removed; "attachment" when empty. */
function fileNameOfPath(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const name = trimmed.split(/[\\/]/).pop() ?? "";
  return name === "" ? "attachment" : name;
}

/**
 * Paths of a native drop as files. `readBytes` reads through the shell; an
 * unreadable or empty file is skipped. Used only where the shell delivers
 * paths instead of the page's own file objects.
 */
export async function readDroppedPaths(
  paths: readonly string[],
  readBytes: (path: string) => Promise<Uint8Array<ArrayBuffer> | null>,
  now: () => number,
): Promise<File[]> {
  const seen = new Set<string>();
  const files: File[] = [];
  for (const raw of paths) {
    const path = pathOfDropped(String(raw ?? ""));
    if (path === "" || seen.has(path.toLowerCase())) continue;
    seen.add(path.toLowerCase());
    const name = fileNameOfPath(path);
    let bytes: Uint8Array<ArrayBuffer> | null = null;
    try {
      bytes = await readBytes(path);
    } catch {
      bytes = null;
    }
    if (!bytes || bytes.length === 0) continue;
    files.push(new File([bytes], name, { type: mimeFromName(name), lastModified: now() }));
  }
  return files;
}
