// Reading the browser's files for an attachment: the whole file as a data
// URL, the text, and a video's duration, frame size and one JPEG frame.
// Only the page's own File objects are read; nothing reads a path.
import type { AttachmentReaders } from "./attachments";

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("no data URL")));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(file);
  });
}

export interface VideoFacts {
  duration: number | null;
  width: number | null;
  height: number | null;
  preview: string | null;
}

const NO_VIDEO: VideoFacts = { duration: null, width: null, height: null, preview: null };

/** A video's metadata and a frame; never fails (the worst case is four nulls). */
function readVideo(file: Blob): Promise<VideoFacts> {
  return new Promise((resolve) => {
    let url: string | null = null;
    let video: HTMLVideoElement | null = null;
    let done = false;
    let fallback: ReturnType<typeof setTimeout> | null = null;
    const finish = (facts: VideoFacts) => {
      if (done) return;
      done = true;
      if (fallback !== null) clearTimeout(fallback);
      if (video) {
        video.removeAttribute("src");
        video.load();
      }
      if (url) URL.revokeObjectURL(url);
      resolve(facts);
    };
    try {
      url = URL.createObjectURL(file);
      video = document.createElement("video");
      video.muted = true;
      video.playsInline = true;
      video.preload = "metadata";
      let meta: Omit<VideoFacts, "preview"> = { duration: null, width: null, height: null };
      const capture = () => {
        const v = video as HTMLVideoElement;
        let preview: string | null = null;
        try {
          const w0 = v.videoWidth || 640;
          const h0 = v.videoHeight || 360;
          const scale = Math.min(1, 960 / Math.max(w0, h0));
          const canvas = document.createElement("canvas");
          canvas.width = Math.max(1, Math.round(w0 * scale));
          canvas.height = Math.max(1, Math.round(h0 * scale));
          const ctx = canvas.getContext("2d");
          if (ctx) {
            ctx.drawImage(v, 0, 0, canvas.width, canvas.height);
            preview = canvas.toDataURL("image/jpeg", 0.78);
            if (!preview.startsWith("data:image/jpeg")) preview = null;
          }
        } catch {
          preview = null;
        }
        finish({ ...meta, preview });
      };
      video.onloadedmetadata = () => {
        const v = video as HTMLVideoElement;
        const duration = Number.isFinite(v.duration) ? v.duration : null;
        meta = { duration, width: v.videoWidth || null, height: v.videoHeight || null };
        v.onseeked = capture;
        fallback = setTimeout(capture, 800);
        try {
          v.currentTime = duration !== null && duration > 0.2 ? Math.min(0.5, duration / 2) : 0;
        } catch {
          /* the fallback captures */
        }
      };
      video.onerror = () => finish(NO_VIDEO);
      video.src = url;
    } catch {
      finish(NO_VIDEO);
    }
  });
}

export const browserAttachmentReaders: AttachmentReaders<File> = {
  dataUrl: (file) => readAsDataUrl(file),
  text: (file) => file.text(),
  video: (file) => readVideo(file),
};
