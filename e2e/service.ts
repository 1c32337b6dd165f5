/** Starting and stopping a private zelvo-server for a test run. */
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export interface RunningService {
  url: string;
  dataDir: string;
  stop: () => Promise<void>;
  /** Kills the server at once (SIGKILL), as a crash would, keeping its data folder. */
  kill: () => Promise<void>;
  /** Starts it again on the same port with the same data folder. */
  restart: () => Promise<void>;
}

/** Asks the kernel for a port nobody uses right now. */
export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

async function waitUntilUp(url: string, child: ChildProcess): Promise<void> {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`zelvo-server exited with ${child.exitCode}`);
    try {
      const res = await fetch(`${url}/api/v1/client/bootstrap`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("zelvo-server did not answer within 15 s");
}

/**
 * Starts zelvo-server in development mode with a fresh data folder, on a free port unless
 * one is asked for.
 */
export async function startService(
  extraArgs: string[] = [],
  fixedPort?: number,
): Promise<RunningService> {
  const root = resolve(import.meta.dirname, "..");
  const binary = join(root, process.env.ZELVO_BUILD_DIR ?? "build", "server", "zelvo-server");
  const dataDir = mkdtempSync(join(tmpdir(), "zelvo-e2e-"));
  const port = fixedPort ?? (await freePort());
  const url = `http://127.0.0.1:${port}`;
  const spawnServer = () =>
    spawn(
      binary,
      [
        "--listen",
        `127.0.0.1:${port}`,
        "--data-dir",
        dataDir,
        "--ui-dir",
        join(root, "ui/dist"),
        "--dev",
        ...extraArgs,
      ],
      { stdio: ["ignore", "ignore", process.env.ZELVO_E2E_LOG ? "inherit" : "ignore"] },
    );
  const end = async (signal: NodeJS.Signals) => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((r) => child.once("exit", r));
    child.kill(signal);
    await exited;
  };
  let child: ChildProcess = spawnServer();
  await waitUntilUp(url, child);
  return {
    url,
    dataDir,
    stop: async () => {
      await end("SIGTERM");
      rmSync(dataDir, { recursive: true, force: true });
    },
    kill: () => end("SIGKILL"),
    restart: async () => {
      await end("SIGKILL");
      child = spawnServer();
      await waitUntilUp(url, child);
    },
  };
}
