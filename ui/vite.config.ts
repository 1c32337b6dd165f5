/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL(".", import.meta.url));

// Build-time settings of the client (there is no runtime configuration file).
// ZELVO_API_BASE fixes the service; ZELVO_API_SAME_ORIGIN=1 makes a page served over
// http(s) talk to the origin that served it, so tests can run the service on any port.
export default defineConfig(({ command }) => {
  // The development server (hot reload) talks to the local zelvo-server by default.
  const apiBase =
    process.env.ZELVO_API_BASE ??
    (command === "serve" ? "http://127.0.0.1:8787" : "https://zelvo.app");
  const sameOrigin = process.env.ZELVO_API_SAME_ORIGIN === "1";
  return {
    root,
    base: "/",
    plugins: [react()],
    define: {
      __ZELVO_API_BASE__: JSON.stringify(apiBase),
      __ZELVO_API_SAME_ORIGIN__: JSON.stringify(sameOrigin),
      __ZELVO_INVITE_HOST__: JSON.stringify(process.env.ZELVO_INVITE_HOST ?? "zelvo.gg"),
      __ZELVO_VERSION__: JSON.stringify("0.2.14"),
    },
    build: {
      outDir: "dist",
      // The desktop host on Linux embeds Chromium 102; keep the output runnable there.
      target: ["chrome102"],
      emptyOutDir: true,
      assetsDir: "assets",
      // Each screen's styles come with its files, so the first screen loads only its own.
      cssCodeSplit: true,
    },
    server: { host: "127.0.0.1", port: 5173 },
    test: {
      root,
      environment: "jsdom",
      include: ["**/*.test.{ts,tsx}"],
      exclude: ["dist/**", "node_modules/**"],
      setupFiles: ["./test-setup.ts"],
      // The shared build machine can be busy; a slow render is not a failure.
      testTimeout: 20_000,
    },
  };
});
