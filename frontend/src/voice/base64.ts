// Standard Base64 (with padding) of a recorded clip. The binary string is
// built in slices only to keep each String.fromCharCode call small; the
// encoding runs once over the whole string, so no padding lands mid-clip.
const SLICE = 32_768;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += SLICE) {
    binary += String.fromCharCode.apply(null, Array.from(bytes.subarray(at, at + SLICE)));
  }
  return btoa(binary);
}

export async function blobToBase64(blob: Blob): Promise<string> {
  return bytesToBase64(new Uint8Array(await blob.arrayBuffer()));
}
