// Screenshots of a real X window: xwd dumps it, we read the dump and write a
// PNG of our own, so the pixels can also be checked by the test.

import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { deflateSync } from "node:zlib";

import { currentDisplay } from "./display.mjs";

// An image as straight RGBA, row after row.
// { width, height, rgba: Buffer }

// Reads an X window dump (ZPixmap, 24 or 32 bits a pixel, TrueColor; the
// screen's own dump may pack its pixels in 3 bytes).
export function readXwd(dump) {
  const field = (i) => dump.readUInt32BE(i * 4);
  const headerSize = field(0);
  const [format, depth, width, height] = [field(2), field(3), field(4), field(5)];
  const [byteOrder, bitsPerPixel, bytesPerLine] = [field(7), field(11), field(12)];
  const masks = [field(13 + 1), field(13 + 2), field(13 + 3)];
  const colours = field(19);
  if (field(1) !== 7 || format !== 2 || (bitsPerPixel !== 32 && bitsPerPixel !== 24))
    throw new Error(`unsupported window dump (format ${format}, ${bitsPerPixel} bits a pixel)`);
  const bytes = bitsPerPixel / 8;
  const data = headerSize + colours * 12;
  if (dump.length < data + bytesPerLine * height) throw new Error("the window dump is cut short");
  const shift = (mask) => (mask ? 31 - Math.clz32(mask & -mask) : 0);
  const shifts = masks.map(shift);
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = data + y * bytesPerLine + x * bytes;
      const pixel =
        bytes === 4 ? (byteOrder === 0 ? dump.readUInt32LE(at) : dump.readUInt32BE(at)) : byteOrder === 0 ? dump.readUIntLE(at, 3) : dump.readUIntBE(at, 3);
      const out = (y * width + x) * 4;
      // A 32-bit window keeps its alpha in the byte the colour masks leave
      // free, with the colours premultiplied by it.
      const alpha = depth === 32 ? pixel >>> 24 : 255;
      for (let c = 0; c < 3; c++) {
        const value = (pixel & masks[c]) >>> shifts[c];
        rgba[out + c] = alpha === 255 || alpha === 0 ? value : Math.min(255, Math.round((value * 255) / alpha));
      }
      rgba[out + 3] = alpha;
    }
  }
  return { width, height, depth, rgba };
}

// The window's pixels as they are now.
export function captureWindow(id) {
  const result = spawnSync("xwd", ["-silent", "-id", String(id)], {
    env: { ...process.env, DISPLAY: currentDisplay() },
    maxBuffer: 64 * 1024 * 1024,
    timeout: 10000,
  });
  if (result.status !== 0) throw new Error(`xwd -id ${id} failed: ${result.stderr}`);
  return readXwd(result.stdout);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
}

// The image as an RGBA PNG file's bytes.
export function pngBytes(image) {
  const { width, height, rgba } = image;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter method, no interlace
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Where screenshots are kept: $TAVIZO_SCREENSHOTS, else build/screenshots.
export function screenshotDir(...parts) {
  const root = process.env.TAVIZO_SCREENSHOTS ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), "..", "..", "build", "screenshots");
  const dir = path.join(root, ...parts);
  mkdirSync(dir, { recursive: true });
  return dir;
}

export function savePng(image, file) {
  writeFileSync(file, pngBytes(image));
  return file;
}

// Share of the pixels in a box that differ from the background colour (by
// more than `tolerance` in some channel, alpha included).
export function coverage(image, box, background, tolerance = 24) {
  let differing = 0;
  let total = 0;
  for (let y = box.top; y < box.top + box.height; y++) {
    for (let x = box.left; x < box.left + box.width; x++) {
      const at = (y * image.width + x) * 4;
      total++;
      for (let c = 0; c < 4; c++) {
        if (Math.abs(image.rgba[at + c] - background[c]) > tolerance) {
          differing++;
          break;
        }
      }
    }
  }
  return total ? differing / total : 0;
}

// The most common colour along the image's edge: the window's background.
export function edgeColour(image) {
  const counts = new Map();
  const add = (x, y) => {
    const at = (y * image.width + x) * 4;
    const key = image.rgba.readUInt32BE(at);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  };
  for (let x = 0; x < image.width; x++) {
    add(x, 0);
    add(x, image.height - 1);
  }
  for (let y = 0; y < image.height; y++) {
    add(0, y);
    add(image.width - 1, y);
  }
  const [key] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0];
  return [(key >>> 24) & 255, (key >>> 16) & 255, (key >>> 8) & 255, key & 255];
}
