// Starts LiveKit's media server for the media tests and the voice benchmarks, through
// scripts/media-server (Zelvo's settings, scripts/livekit.yaml): free ports, a fresh key
// pair handed over in the environment, bound to 127.0.0.1. Plain JavaScript, so the
// benchmarks run by node import it as it is.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { createServer } from "node:net";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "..");

function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

/**
 * options:
 *   build     the build folder holding livekit/livekit-server
 *   udpPorts  [first, last] of the UDP range; a random range of 100 in 40000–59999 by default
 *   log       "inherit" to see the server's log (at level info), else it is dropped
 *   flags     further livekit-server flags, e.g. ["--audio.update_interval", "500"]
 *   env       further environment variables
 *   reuse     { port, tcpPort, key, secret } of an earlier server, to start one that
 *             clients reach at the same address with the same tokens
 */
export async function startMediaServer({ build, udpPorts, log, flags = [], env = {}, reuse }) {
  const port = reuse?.port ?? (await freePort());
  const tcpPort = reuse?.tcpPort ?? (await freePort());
  const first = udpPorts?.[0] ?? 40000 + Math.floor(Math.random() * 200) * 100;
  const last = udpPorts?.[1] ?? first + 99;
  const key = reuse?.key ?? `API${randomBytes(6).toString("hex")}`;
  const secret = reuse?.secret ?? randomBytes(32).toString("hex");
  const child = spawn(
    join(root, "scripts", "media-server"),
    [
      build,
      String(port),
      String(tcpPort),
      String(first),
      String(last),
      ...(log === "inherit" ? ["--logging.level", "info"] : []),
      ...flags,
    ],
    {
      stdio: ["ignore", "ignore", log === "inherit" ? "inherit" : "ignore"],
      env: { ...process.env, ...env, LIVEKIT_KEYS: `${key}: ${secret}` },
    },
  );
  const exited = new Promise((done) => child.once("exit", done));
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill("SIGTERM");
    const hard = setTimeout(() => child.kill("SIGKILL"), 5_000);
    await exited;
    clearTimeout(hard);
  };
  const httpUrl = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 20_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`livekit-server exited with ${child.exitCode}`);
    const up = await fetch(httpUrl).then(
      (r) => r.ok,
      () => false,
    );
    if (up) break;
    if (Date.now() > deadline) {
      await stop();
      throw new Error("livekit-server did not answer within 20 s");
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return { url: `ws://127.0.0.1:${port}`, port, tcpPort, key, secret, process: child, stop };
}
