import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// The interface's timings in Chromium, run by `make bench` only: each file measures, prints
// its table and writes its rows to <build>/bench/results/.
export default defineConfig({
  root: fileURLToPath(new URL("../..", import.meta.url)),
  test: {
    include: ["bench/ui/*.measure.ts"],
    environment: "node",
    testTimeout: 600_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
