import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// End-to-end suites: the built interface in Chromium against a real zelvo-server.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["e2e/**/*.e2e.ts"],
    // Media suites run on their own, in a closed network namespace (media.vitest.config.ts).
    exclude: ["e2e/**/*.media.e2e.ts"],
    environment: "node",
    globalSetup: ["e2e/global-setup.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Two cores: one browser at a time keeps timings sane.
    fileParallelism: false,
  },
});
