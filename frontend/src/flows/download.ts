// The browser's download of a backup text: a Blob behind a temporary link.
// The Blob's address is released about a second after the click, not at once:
// some browsers start reading it only after the click handler has returned.
import type { Clock } from "../core/clock";

export const REVOKE_AFTER_MS = 1000;

export function browserDownload(clock: Clock, docOf: () => Document = () => document, urls: () => Pick<typeof URL, "createObjectURL" | "revokeObjectURL"> = () => URL) {
  return (fileName: string, text: string): void => {
    const doc = docOf();
    const { createObjectURL, revokeObjectURL } = urls();
    const blob = new Blob([text], { type: "application/octet-stream" });
    const href = createObjectURL(blob);
    const link = doc.createElement("a");
    link.href = href;
    link.download = fileName;
    link.style.display = "none";
    doc.body.appendChild(link);
    try {
      link.click();
    } finally {
      link.remove();
      clock.setTimeout(() => revokeObjectURL(href), REVOKE_AFTER_MS);
    }
  };
}
