/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import type { Rollup } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL(".", import.meta.url));

/**
 * The signed-in screens and their features' start, which the first screen fetches at once
 * (while the user signs in), with the files they import. Their functions are compiled
 * ahead, on the thread that streams each file in, rather than one by one on the page's
 * thread the first time each runs: otherwise the main window's first draw after signing in
 * compiles most of what it calls, before the open channel's messages are asked for. The
 * first screen's own file (the entry) is left as it is: compiling all of it ahead delays a
 * start with a stored session more than it speeds a sign-in. Engines that do not know the
 * comment read it as a comment. The files fetched later (overlays, pickers, voice) stay
 * compiled on demand.
 */
function compileAhead(names: readonly string[]): Plugin {
  return {
    name: "zelvo-compile-ahead",
    apply: "build",
    enforce: "post",
    // Last: minifying drops comments, and the table of a file's preloads is put in front of
    // its code; the comment has to stay the file's first line.
    generateBundle: {
      order: "post",
      handler(_options, bundle) {
        const chunks = new Map<string, Rollup.OutputChunk>();
        for (const file of Object.values(bundle))
          if (file.type === "chunk") chunks.set(file.fileName, file);
        const marked = new Set<Rollup.OutputChunk>();
        const mark = (chunk: Rollup.OutputChunk | undefined) => {
          if (!chunk || chunk.isEntry || marked.has(chunk)) return;
          marked.add(chunk);
          // What such a file imports statically runs with it.
          chunk.imports.forEach((name) => mark(chunks.get(name)));
        };
        for (const chunk of chunks.values()) if (names.includes(chunk.name)) mark(chunk);
        for (const chunk of marked) chunk.code = `//# allFunctionsCalledOnLoad\n${chunk.code}`;
      },
    },
  };
}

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
    plugins: [react(), compileAhead(["App", "featureStart"])],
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
