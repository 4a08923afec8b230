import { defineConfig } from "vitest/config";

// The built page is embedded into the executable and served from
// tavizo://localhost/, so every URL stays root-relative.
export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  build: {
    target: "safari16",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  test: { environment: "node", include: ["src/**/*.test.ts"] },
});
