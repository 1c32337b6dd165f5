import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// Suites that move audio and video: a real media server, Chromium with fake devices, and
// the desktop client. They run inside a closed network namespace (scripts/in-media-netns,
// as scripts/test-all does), so no packet leaves the machine.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["e2e/**/*.media.e2e.ts"],
    environment: "node",
    globalSetup: ["e2e/media-setup.ts"],
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: false,
  },
});
