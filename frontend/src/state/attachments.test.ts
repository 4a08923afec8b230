import { describe, expect, test } from "vitest";
import { sequenceRandom } from "../core/random";
import type { ChatAttachmentInput } from "../records";
import {
  attachmentErrorText,
  attachmentSummaryLine,
  collectDroppedFiles,
  dragCarriesFiles,
  formatByteSize,
  mimeFromName,
  readDroppedPaths,
  stageFiles,
  type AttachmentReaders,
  type FileLike,
} from "./attachments";

const MB = 1024 * 1024;

test.each([
  [0, "0 B"],
  [-5, "0 B"],
  [Number.NaN, "0 B"],
  [Number.POSITIVE_INFINITY, "0 B"],
  [1, "1 B"],
  [1023.6, "1024 B"],
  [1024, "1.0 KB"],
  [1536, "1.5 KB"],
  [8 * MB, "8.0 MB"],
  [32 * MB, "32.0 MB"],
])("formatByteSize(%s) is %s", (n, out) => expect(formatByteSize(n)).toBe(out));

describe("attachmentErrorText", () => {
  test.each([
    ["too many attachments, maximum is 4", "en", "Too many attachments. Maximum is 4 attachments per message."],
    ["total attachment size exceeds limit", "id", "Total lampiran melebihi batas 32.0 MB."],
    ["attachment 'clip.mov' exceeds size limit for video", "en", "clip.mov exceeds video size limit (25.0 MB)."],
    ["Attachment 'A B.PNG' exceeds size limit for IMAGE", "id", "A B.PNG melebihi batas ukuran image (8.0 MB)."],
    ["invalid attachment kind", "en", "This attachment type is not supported yet. Use image, video, or file."],
    ["attachment size cannot be zero", "id", "File kosong tidak bisa dikirim. Pilih file lain."],
    ["something else", "en", "I could not process that attachment yet. Try another file or a smaller size."],
  ])("%j (%s)", (failure, lang, line) => expect(attachmentErrorText(failure, lang)).toBe(line));
});

test("the summary line names each attachment by kind and language", () => {
  const list = [
    { kind: "image", name: "a.png" },
    { kind: "video", name: "b.webm" },
    { kind: "file", name: "c.pdf" },
  ];
  expect(attachmentSummaryLine(list, "en")).toBe("[attachments] image:a.png, video:b.webm, file:c.pdf");
  expect(attachmentSummaryLine(list, "id")).toBe("[lampiran] gambar:a.png, video:b.webm, file:c.pdf");
  expect(attachmentSummaryLine([], "en")).toBe("");
});

test.each([
  ["photo.JPG", "image/jpeg"],
  ["clip.webm", "video/webm"],
  ["song.mp3", "audio/mpeg"],
  ["notes.md", "text/markdown"],
  ["deck.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"],
  ["README", "application/octet-stream"],
  ["odd.", "application/octet-stream"],
  ["x.unknown", "application/octet-stream"],
])("mimeFromName(%s) is %s", (name, mime) => expect(mimeFromName(name)).toBe(mime));

describe("staging", () => {
  const file = (name: string, size: number, type: string, body = ""): FileLike & { body: string } => ({ name, size, type, body });
  const readers: AttachmentReaders<FileLike & { body: string }> = {
    dataUrl: async (f) => `data:${f.type};base64,AAAA`,
    text: async (f) => {
      if (f.body === "FAIL") throw new Error("unreadable");
      return f.body;
    },
    video: async (f) => (f.body === "broken" ? { duration: null, width: 0, height: 0, preview: null } : { duration: 2, width: 320, height: 240, preview: "data:image/jpeg;base64,BBBB" }),
  };
  const ctx = (language = "en") => ({ language, now: () => 1700000000000, random: sequenceRandom([0.5]) });
  const staged = (n: number, size = 1): ChatAttachmentInput[] =>
    Array.from({ length: n }, (_, i) => ({ id: `s${i}`, name: `s${i}.txt`, kind: "file", mime_type: "text/plain", size_bytes: size }));

  test("3 staged plus 3 dropped adds the first and notes the skip", async () => {
    const out = await stageFiles([file("a.txt", 3, "text/plain", "a"), file("b.txt", 3, "text/plain"), file("c.txt", 3, "text/plain")], staged(3), readers, ctx());
    expect(out.added.map((a) => a.name)).toEqual(["a.txt"]);
    expect(out.staged).toHaveLength(4);
    expect(out.notes[0]).toBe("Some files were skipped because the limit is 4 attachments per message.");
  });

  test("size, total, duplicate and read failures each note and skip", async () => {
    const out = await stageFiles(
      [
        file("big.png", 9 * MB, "image/png"),
        file("doc.pdf", 9 * MB, "application/pdf"),
        file("doc.pdf", 9 * MB, "application/pdf"),
        file("bad.md", 10, ""),
      ],
      [],
      { ...readers, text: async () => Promise.reject(new Error("x")) },
      ctx(),
    );
    expect(out.added.map((a) => a.name)).toEqual(["doc.pdf"]);
    expect(out.notes).toEqual(["big.png exceeds limit 8.0 MB.", "doc.pdf is already attached.", "Failed to process bad.md."]);
  });

  test("30 MB of video staged: a 3 MB image exceeds the total", async () => {
    const video: ChatAttachmentInput = { id: "v", name: "v.mp4", kind: "video", mime_type: "video/mp4", size_bytes: 30 * MB };
    const out = await stageFiles([file("pic.png", 3 * MB, "image/png")], [video], readers, ctx("id"));
    expect(out.added).toEqual([]);
    expect(out.notes).toEqual(["pic.png tidak bisa ditambahkan karena total lampiran melebihi 32.0 MB."]);
  });

  test("the extracted fields by kind: image preview, video facts, text excerpt cut at 6,000", async () => {
    const long = `  ${"x".repeat(10_000)}  `;
    const out = await stageFiles(
      [file("p.png", 5, "image/png"), file("v.webm", 5, "video/webm"), file("w.webm", 6, "video/webm", "broken"), file("t.csv", 5, "", long), file("s.mp3", 5, "audio/mpeg")],
      [],
      readers,
      ctx(),
    );
    const [p, v, w, t] = out.added;
    expect(out.added).toHaveLength(4);
    expect(p).toMatchObject({ kind: "image", preview_image_data_url: "data:image/png;base64,AAAA", text_excerpt: null });
    expect(v).toMatchObject({ kind: "video", video_duration_sec: 2, video_width: 320, video_height: 240, preview_image_data_url: "data:image/jpeg;base64,BBBB" });
    expect(w).toMatchObject({ kind: "video", video_duration_sec: null, video_width: null, video_height: null, preview_image_data_url: null });
    expect(t).toMatchObject({ kind: "file", mime_type: "application/octet-stream" });
    expect(t?.text_excerpt).toHaveLength(6000);
    expect(p?.id).toMatch(/^1700000000000-[0-9a-z]{7}$/);
    expect(Object.keys(p as object)).toEqual([
      "id", "name", "kind", "mime_type", "size_bytes", "text_excerpt", "preview_image_data_url", "video_duration_sec", "video_width", "video_height",
    ]);
  });

  test("an excerpt is cut on character boundaries", async () => {
    const out = await stageFiles([file("e.txt", 5, "text/plain", "😀".repeat(7000))], [], readers, ctx());
    expect(Array.from(out.added[0]?.text_excerpt ?? "")).toHaveLength(6000);
  });
});

describe("drops", () => {
  test("a drag carries files by list, item or type", () => {
    expect(dragCarriesFiles({ files: [{}] })).toBe(true);
    expect(dragCarriesFiles({ items: [{ kind: "file" }] })).toBe(true);
    expect(dragCarriesFiles({ types: ["Files"] })).toBe(true);
    expect(dragCarriesFiles({ types: ["application/x-moz-file"] })).toBe(true);
    expect(dragCarriesFiles({ types: ["text/plain"], items: [{ kind: "string" }], files: [] })).toBe(false);
    expect(dragCarriesFiles(null)).toBe(false);
  });

  test("dropped files from the list and the items are taken once", () => {
    const a = { name: "a", size: 1, type: "x", lastModified: 1 };
    const b = { name: "b", size: 1, type: "x", lastModified: 1 };
    const out = collectDroppedFiles({ files: [a], items: [{ kind: "file", getAsFile: () => a }, { kind: "file", getAsFile: () => b }, { kind: "string" }] });
    expect(out).toEqual([a, b]);
  });

  test("readDroppedPaths: file URLs, repeats, names, MIME types and unreadable files", async () => {
    const bytes: Record<string, Uint8Array<ArrayBuffer>> = {
      "C:/Users/me/My Notes.md": new TextEncoder().encode("# hi"),
      "/home/me/pic.png": new Uint8Array([1, 2, 3]),
      "/home/me/empty.txt": new Uint8Array(0),
    };
    const asked: string[] = [];
    const files = await readDroppedPaths(
      ["file:///C:/Users/me/My%20Notes.md", "/home/me/pic.png", "/HOME/ME/PIC.PNG", "", "/home/me/empty.txt", "/home/me/gone.pdf", "/home/me/dir/"],
      async (p) => {
        asked.push(p);
        if (p.endsWith("gone.pdf")) throw new Error("no such file");
        return bytes[p] ?? null;
      },
      () => 42,
    );
    expect(files.map((f) => [f.name, f.type, f.size, f.lastModified])).toEqual([
      ["My Notes.md", "text/markdown", 4, 42],
      ["pic.png", "image/png", 3, 42],
    ]);
    expect(asked).toEqual(["C:/Users/me/My Notes.md", "/home/me/pic.png", "/home/me/empty.txt", "/home/me/gone.pdf", "/home/me/dir/"]);
    expect(await files[0]?.text()).toBe("# hi");
  });
});
