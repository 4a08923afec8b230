import { loadEnv } from "vite";
import { defineConfig } from "vitest/config";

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
    define: { __TAVIZO_CLOUD_BUILD__: JSON.stringify(cloud) },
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
