// @ts-expect-error: the page is typed without Node, its build runs in Node
import { readFileSync } from "node:fs";
import { loadEnv } from "vite";
import { defineConfig } from "vitest/config";

// A name the page shares with the program, read from the protocol header the
// program and its web-process helper build from, so it is written once.
function protocolName(name: string): string {
  const header: string = readFileSync(new URL("../src/desktop/bridge_protocol.hpp", import.meta.url), "utf8");
  const found = new RegExp(`\\b${name}\\s*=\\s*"([^"\\\\]+)"`).exec(header);
  if (!found?.[1]) throw new Error(`src/desktop/bridge_protocol.hpp does not define ${name}`);
  return found[1];
}

// The built page is embedded into the executable and served from
// tavizo://localhost/, so every URL stays root-relative.
//
// The cloud service's address and client key are settings of the build: read
// from the build's environment (or a .env file beside the repository), never
// from the repository itself (builds run from frontend/). A `test` build may
// point at a loopback fake.
export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, "..", "TAVIZO_CLOUD_");
  const cloud = {
    baseUrl: env.TAVIZO_CLOUD_API_BASE_URL ?? "",
    apiKey: env.TAVIZO_CLOUD_API_KEY ?? "",
    allowLoopback: mode === "test",
  };
  return {
    base: "/",
    define: {
      __TAVIZO_CLOUD_BUILD__: JSON.stringify(cloud),
      __TAVIZO_SHELL_GLOBAL__: JSON.stringify(protocolName("kShellGlobal")),
    },
    esbuild: { jsx: "automatic", jsxImportSource: "preact" },
    build: {
      target: "safari16",
      assetsInlineLimit: 0,
      modulePreload: { polyfill: false },
    },
    server: { port: 1420, strictPort: true, host: "127.0.0.1" },
    test: { environment: "node", include: ["src/**/*.test.ts"] },
  };
});
