import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// Interface benchmarks: bench/*.bench.ts, run by `make bench`, never by `make test`.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    benchmark: { include: ["bench/**/*.bench.ts"] },
    // One file at a time: a file measuring while another runs would time both wrongly.
    fileParallelism: false,
  },
});
