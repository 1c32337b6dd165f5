// Starts zelvo-server for a benchmark: development mode, a temporary data folder unless
// one is given, a port the kernel picks unless one is given. The service says it is
// ready with its "listening" log line (its socket accepts from then on), so no polling.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/**
 * options:
 *   build     the build folder holding server/zelvo-server
 *   args      further flags (e.g. ["--ui-dir", "ui/dist", "--no-address-limits"])
 *   env       further environment variables
 *   dataDir   the data folder; a temporary one (removed by stop()) when missing
 *   port      the port on 127.0.0.1; 0 (the default) lets the kernel pick a free one
 *   onEvent   called with every JSON line the service logs
 *
 * Resolves to { url, port, dataDir, child, exited, stop(), kill(), restart() }:
 *   stop()     SIGTERM, waits for the exit, removes a temporary data folder
 *   kill()     SIGKILL, as a crash would; the data folder stays
 *   restart()  starts it again on the same port and data folder (after kill() or stop())
 * `child` and `exited` (a promise of the exit) follow the running process.
 */
export async function startService({
  build,
  args = [],
  env = {},
  dataDir,
  port = 0,
  onEvent,
} = {}) {
  const temporary = !dataDir;
  const folder = dataDir ?? mkdtempSync(join(tmpdir(), "zelvo-bench-"));
  const service = { dataDir: folder };

  const launch = (listenPort) =>
    new Promise((resolve, reject) => {
      const child = spawn(
        join(build, "server", "zelvo-server"),
        ["--listen", `127.0.0.1:${listenPort}`, "--dev", "--data-dir", folder, ...args],
        { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, ...env } },
      );
      const exited = new Promise((done) =>
        child.once("exit", (code, signal) => done({ code, signal })),
      );
      let ready = false;
      let buffered = "";
      const timer = setTimeout(() => {
        child.kill("SIGKILL");
        reject(new Error("zelvo-server did not start within 20 s"));
      }, 20_000);
      child.stderr.setEncoding("utf8");
      child.stderr.on("data", (chunk) => {
        // Once it is ready, nobody listening: the log (a line per request) is only drained.
        if (ready && !onEvent) return;
        buffered += chunk;
        let nl;
        while ((nl = buffered.indexOf("\n")) >= 0) {
          const line = buffered.slice(0, nl);
          buffered = buffered.slice(nl + 1);
          let event;
          try {
            event = JSON.parse(line);
          } catch {
            continue;
          }
          onEvent?.(event);
          if (!ready && event.event === "listening") {
            ready = true;
            clearTimeout(timer);
            Object.assign(service, {
              child,
              exited,
              port: Number(event.port),
              url: `http://127.0.0.1:${event.port}`,
            });
            resolve(service);
          }
        }
      });
      exited.then(({ code, signal }) => {
        if (ready) return;
        clearTimeout(timer);
        reject(new Error(`zelvo-server exited (${code ?? signal}) before listening`));
      });
    });

  const end = async (signal) => {
    const { child, exited } = service;
    if (child.exitCode === null && child.signalCode === null) child.kill(signal);
    await exited;
  };
  service.stop = async () => {
    await end("SIGTERM");
    if (temporary) rmSync(folder, { recursive: true, force: true });
  };
  service.kill = () => end("SIGKILL");
  service.restart = async () => {
    await end("SIGKILL");
    await launch(service.port);
    return service;
  };

  try {
    return await launch(port);
  } catch (error) {
    if (temporary) rmSync(folder, { recursive: true, force: true });
    throw error;
  }
}
