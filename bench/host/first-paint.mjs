// The desktop client against a browser window on the same screen: zelvo-client and
// `chromium --app=<the service's page>` each started fresh (new profile, new data folder)
// under one Xvfb, in turns, several rounds; the median of each is reported.
//   - first paint: from the spawn of the process to the page's first contentful paint,
//     read the same way in both (the page's `performance.timeOrigin` plus its
//     first-contentful-paint entry, over the remote debugging protocol both engines speak);
//   - memory: PSS summed over the process tree (/proc/<pid>/smaps_rollup) once the page
//     has settled, and the number of processes.
// Both show the sign-in screen: the client its embedded interface, the browser the same
// files served by zelvo-server.
//
// usage: node bench/host/first-paint.mjs [build-dir]
//   env: HOST_BENCH_ROUNDS (default 5), HOST_BENCH_SETTLE_MS (default 3000),
//        CHROMIUM_PATH (default /usr/bin/chromium)
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import WebSocket from "ws";
import { row, writeResults } from "../realtime/results.mjs";
import { startService } from "../realtime/service.mjs";

const build = resolve(process.argv[2] ?? "build");
const root = resolve(import.meta.dirname, "..", "..");
const ROUNDS = Number(process.env.HOST_BENCH_ROUNDS ?? 5);
const SETTLE_MS = Number(process.env.HOST_BENCH_SETTLE_MS ?? 3000);
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
// The interface embedded in the client talks to the address it was built for.
const BUILT_FOR_PORT = 8787;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const now = () => performance.timeOrigin + performance.now();

function freePort(port = 0) {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(port, "127.0.0.1", () => {
      const { port: got } = probe.address();
      probe.close(() => done(got));
    });
  });
}

/** Polls `probe` until it answers; fails after `ms` or once `child` (if given) has ended. */
async function until(probe, what, child, ms = 30_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (child && child.exitCode !== null) throw new Error(`${what}: exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error(`${what}: timed out`);
    await sleep(25);
  }
}

function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => child.once("exit", done));
}

async function stop(child) {
  const gone = exited(child);
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
  await gone;
  clearTimeout(timer);
}

async function startXvfb() {
  let n = 120;
  while (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) n++;
  const xvfb = spawn("Xvfb", [`:${n}`, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: "ignore",
  });
  await until(async () => existsSync(`/tmp/.X11-unix/X${n}`), "Xvfb", xvfb);
  if (xvfb.exitCode !== null) throw new Error("Xvfb did not start");
  return { display: `:${n}`, xvfb };
}

/** Evaluates `expression` in the page behind one remote debugging target. */
function evaluate(target, expression) {
  return new Promise((done, fail) => {
    const socket = new WebSocket(target.webSocketDebuggerUrl);
    socket.once("error", fail);
    socket.once("open", () =>
      socket.send(
        JSON.stringify({
          id: 1,
          method: "Runtime.evaluate",
          params: { expression, returnByValue: true },
        }),
      ),
    );
    socket.on("message", (data) => {
      const answer = JSON.parse(String(data));
      if (answer.id !== 1) return;
      socket.close();
      if (answer.error) fail(new Error(answer.error.message));
      else done(answer.result.result.value);
    });
  });
}

const PAINT = `(() => {
  const [fcp] = performance.getEntriesByName("first-contentful-paint");
  if (!fcp) return null;
  const [nav] = performance.getEntriesByType("navigation");
  const files = performance.getEntriesByType("resource").filter((r) => r.startTime < fcp.startTime);
  return { origin: performance.timeOrigin, fcp: fcp.startTime,
           page: nav ? nav.responseEnd : 0,
           files: Math.max(0, ...files.map((r) => r.responseEnd)),
           ready: nav ? nav.domContentLoadedEventEnd : 0,
           signIn: !!document.querySelector("input[type=password]") };
})()`;

/** Every process of the tree under `pid` (the engine's helpers are its descendants). */
function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = [pid];
  while (walk.length) {
    const p = walk.pop();
    out.push(p);
    walk.push(...(children.get(p) ?? []));
  }
  return out;
}

/** PSS of each process in the tree, in KiB, with a short name for the report. */
function memory(pid) {
  const rows = [];
  for (const p of processTree(pid)) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      const pss = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      // Chromium rewrites its helpers' command lines into one line: read it as text.
      const cmdline = readFileSync(`/proc/${p}/cmdline`, "utf8").replaceAll("\0", " ");
      const type = /--type=([\w-]+)/.exec(cmdline)?.[1] ?? "main";
      rows.push({ pid: p, type, pss });
    } catch {
      // gone meanwhile
    }
  }
  return rows;
}

const contenders = {
  async client(ctx, port, profile) {
    const child = spawn(join(build, "host", "zelvo-client"), [], {
      env: {
        ...process.env,
        DISPLAY: ctx.display,
        XDG_DATA_HOME: profile,
        XDG_RUNTIME_DIR: profile,
        DBUS_SESSION_BUS_ADDRESS: "disabled:",
        QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      },
      stdio: "ignore",
    });
    return { child, page: (url) => url.startsWith("zelvo://") };
  },
  async chromium(ctx, port, profile) {
    const child = spawn(
      CHROMIUM,
      [
        `--app=${ctx.service.url}/`,
        `--user-data-dir=${profile}`,
        `--remote-debugging-port=${port}`,
        "--window-size=1200,800",
        "--no-first-run",
        "--no-default-browser-check",
        "--password-store=basic",
        // As the client does: Chromium's sandbox cannot run as root.
        ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      ],
      {
        env: { ...process.env, DISPLAY: ctx.display, DBUS_SESSION_BUS_ADDRESS: "disabled:" },
        stdio: "ignore",
      },
    );
    return { child, page: (url) => url.startsWith(ctx.service.url) };
  },
};

async function measure(ctx, name) {
  const port = await freePort();
  const profile = mkdtempSync(join(tmpdir(), `zelvo-bench-${name}-`));
  const spawnedAt = now();
  const { child, page } = await contenders[name](ctx, port, profile);
  try {
    const target = await until(
      async () => {
        const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        return list.find((t) => t.type === "page" && page(t.url));
      },
      `${name}: its page`,
      child,
    );
    const paint = await until(() => evaluate(target, PAINT), `${name}: first paint`, child);
    if (!paint.signIn) throw new Error(`${name}: the first screen is not the sign-in screen`);
    await sleep(SETTLE_MS);
    const processes = memory(child.pid);
    return {
      firstPaintMs: paint.origin + paint.fcp - spawnedAt,
      navigationMs: paint.origin - spawnedAt,
      // Within the page: its document, the files it loaded before painting, DOMContentLoaded.
      pageMs: paint.page,
      filesMs: paint.files,
      readyMs: paint.ready,
      pssMB: processes.reduce((sum, p) => sum + p.pss, 0) / 1024,
      processes,
    };
  } finally {
    const tree = processTree(child.pid);
    await stop(child);
    // Helpers that outlived their browser would go on writing into the profile.
    for (const pid of tree.slice(1)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function main() {
  const { display, xvfb } = await startXvfb();
  // The built-for port when it is free, so the client's page finds its service as a user's would.
  const service = await startService({
    build,
    port: await freePort(BUILT_FOR_PORT).catch(() => freePort()),
    args: ["--ui-dir", join(root, "ui/dist")],
  });
  const ctx = { display, service };
  const runs = { client: [], chromium: [] };
  try {
    // One unmeasured start each: the first start of a binary pays for the disk cache.
    for (const name of ["client", "chromium"]) await measure(ctx, name);
    for (let round = 0; round < ROUNDS; round++) {
      const order = round % 2 ? ["chromium", "client"] : ["client", "chromium"];
      for (const name of order) {
        const run = await measure(ctx, name);
        runs[name].push(run);
        console.log(
          `${name.padEnd(8)} round ${round + 1}: first paint ${run.firstPaintMs.toFixed(0)} ms ` +
            `(navigation at ${run.navigationMs.toFixed(0)} ms; then document ` +
            `${run.pageMs.toFixed(0)}, files ${run.filesMs.toFixed(0)}, ready ` +
            `${run.readyMs.toFixed(0)}), PSS ${run.pssMB.toFixed(1)} MB in ` +
            `${run.processes.length} processes (` +
            run.processes.map((p) => `${p.type} ${(p.pss / 1024).toFixed(1)}`).join(", ") +
            ")",
        );
      }
    }
  } finally {
    await service.stop();
    await stop(xvfb);
  }
  const summary = (name) => ({
    firstPaint: median(runs[name].map((r) => r.firstPaintMs)),
    navigation: median(runs[name].map((r) => r.navigationMs)),
    pss: median(runs[name].map((r) => r.pssMB)),
    processes: median(runs[name].map((r) => r.processes.length)),
  });
  const ours = summary("client");
  const peer = summary("chromium");
  for (const [name, s] of [
    ["zelvo-client", ours],
    ["chromium --app", peer],
  ])
    console.log(
      `${name}: median first paint ${s.firstPaint.toFixed(0)} ms (navigation at ` +
        `${s.navigation.toFixed(0)} ms), PSS ${s.pss.toFixed(1)} MB, ${s.processes} processes`,
    );
  writeResults(build, "host", [
    row(
      "host first paint (spawn → sign-in screen painted)",
      ours.firstPaint,
      peer.firstPaint,
      "ms",
      "≤ 0.6× chromium --app",
      ours.firstPaint <= 0.6 * peer.firstPaint,
    ),
    row(
      "host memory (PSS of the process tree, sign-in screen)",
      ours.pss,
      peer.pss,
      "MB",
      "≤ 0.6× chromium --app",
      ours.pss <= 0.6 * peer.pss,
    ),
  ]);
}

await main();
