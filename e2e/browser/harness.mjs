// Shared helpers for the page's browser-mode tests: a loopback static server
// for the built page, Debian's Chromium through playwright-core with a fresh
// profile, and screenshots into one folder that the run prints.
//
//   import { servePage, openBrowser, screenshot } from "./harness.mjs";

import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "..", "..");
export const defaultDist = process.env.TAVIZO_PAGE_DIST ?? path.join(repoRoot, "frontend", "dist");
export const chromiumPath = process.env.TAVIZO_CHROMIUM ?? "/usr/bin/chromium";

/** Where screenshots go; printed once by the first one taken. */
export const screenshotDir = process.env.TAVIZO_SCREENSHOTS ?? path.join(repoRoot, "build", "screenshots");

const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-dev-shm-usage",
];

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

/** Serves a built page on 127.0.0.1; unknown paths get index.html. */
export async function servePage(dist = defaultDist) {
  statSync(path.join(dist, "index.html"));
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    let file = path.normalize(path.join(dist, decodeURIComponent(url.pathname)));
    if (!file.startsWith(dist)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = path.join(file, "index.html");
    } catch {
      file = path.join(dist, "index.html");
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "content-type": TYPES[path.extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/**
 * Starts Chromium with a fresh profile. Options: viewport {width, height},
 * locale, timezoneId, offline, args (extra Chromium flags). Returns {context, page, close()}.
 */
export async function openBrowser(options = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), "tavizo-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [...CHROMIUM_FLAGS, ...(options.args ?? [])],
    viewport: options.viewport ?? { width: 420, height: 560 },
    locale: options.locale ?? "en-US",
    timezoneId: options.timezoneId ?? "UTC",
    offline: options.offline ?? false,
    colorScheme: "dark",
  });
  // Only the loopback page server may be reached.
  await context.route(/^(?!http:\/\/127\.0\.0\.1)/, (route) => route.abort());
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  return {
    context,
    page,
    errors,
    async close() {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

let announced = false;

/** Saves a PNG of the page (or of a locator) as {name}.png in the screenshot folder. */
export async function screenshot(target, name) {
  mkdirSync(screenshotDir, { recursive: true });
  if (!announced) {
    announced = true;
    console.log(`screenshots: ${screenshotDir}`);
  }
  const file = path.join(screenshotDir, `${name}.png`);
  await target.screenshot({ path: file });
  return file;
}
