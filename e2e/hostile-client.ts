/**
 * Raw tools for the hostile-client suite: HTTP requests written byte by byte (paths and
 * headers no HTTP library would send), a minimal WebSocket reader that reports the close
 * code, and a zelvo-server started under a low descriptor limit with its log captured.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { connect, type Socket } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { freePort } from "./service";

export interface RawAnswer {
  status: number;
  headers: Record<string, string>;
  body: string;
  /** The whole answer as received. */
  text: string;
}

function parseAnswer(text: string): RawAnswer {
  const end = text.indexOf("\r\n\r\n");
  const head = end < 0 ? text : text.slice(0, end);
  const lines = head.split("\r\n");
  const headers: Record<string, string> = {};
  for (const line of lines.slice(1)) {
    const colon = line.indexOf(":");
    if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
  }
  return {
    status: Number(lines[0]?.split(" ")[1] ?? 0),
    headers,
    body: end < 0 ? "" : text.slice(end + 4),
    text,
  };
}

/** Sends `bytes` as they are and reads until the service closes the connection. */
export function rawRequest(port: number, bytes: string, timeoutMs = 5_000): Promise<RawAnswer> {
  return new Promise((done, fail) => {
    const socket = connect(port, "127.0.0.1");
    const chunks: Buffer[] = [];
    const timer = setTimeout(() => {
      socket.destroy();
      fail(new Error(`no end of answer within ${timeoutMs} ms`));
    }, timeoutMs);
    socket.on("connect", () => socket.write(bytes));
    socket.on("data", (d) => chunks.push(d));
    socket.on("error", () => {});
    socket.on("close", () => {
      clearTimeout(timer);
      done(parseAnswer(Buffer.concat(chunks).toString("utf8")));
    });
  });
}

/** A GET of `target` exactly as written, on a connection closed afterwards. */
export function rawGet(port: number, target: string): Promise<RawAnswer> {
  return rawRequest(port, `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
}

/** A realtime connection that only waits for the service to close it. */
export interface Listener {
  /** The close frame's code, or null when the connection ended without one. */
  closed: Promise<number | null>;
  /** Text frames received so far. */
  messages: string[];
  socket: Socket;
}

/** Opens `/ws?token=…`; resolves with the handshake's status and, on 101, the listener. */
export function listen(
  port: number,
  token: string,
): Promise<{ status: number; listener: Listener }> {
  return new Promise((done, fail) => {
    const socket = connect(port, "127.0.0.1");
    let buf = Buffer.alloc(0);
    let upgraded = false;
    let status = 0;
    const messages: string[] = [];
    let settle: (code: number | null) => void = () => {};
    const closed = new Promise<number | null>((r) => (settle = r));
    socket.on("connect", () =>
      socket.write(
        `GET /ws?token=${encodeURIComponent(token)} HTTP/1.1\r\nHost: 127.0.0.1\r\n` +
          "Upgrade: websocket\r\nConnection: Upgrade\r\n" +
          `Sec-WebSocket-Key: ${randomBytes(16).toString("base64")}\r\nSec-WebSocket-Version: 13\r\n\r\n`,
      ),
    );
    socket.on("error", fail);
    socket.on("close", () => {
      if (!upgraded) done({ status, listener: { closed, messages, socket } });
      settle(null);
    });
    socket.on("data", (d) => {
      buf = Buffer.concat([buf, d]);
      if (!upgraded) {
        const end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        status = Number(buf.subarray(0, end).toString().split(" ")[1]);
        buf = buf.subarray(end + 4);
        if (status !== 101) {
          // Refused: the connection may stay open for further requests; not needed here.
          socket.destroy();
          return;
        }
        upgraded = true;
        done({ status, listener: { closed, messages, socket } });
      }
      // Server frames are never masked and here never longer than 64 KiB.
      while (buf.length >= 2) {
        const opcode = buf[0] & 0x0f;
        let len = buf[1] & 0x7f;
        let head = 2;
        if (len === 126) {
          if (buf.length < 4) return;
          len = buf.readUInt16BE(2);
          head = 4;
        }
        if (buf.length < head + len) return;
        const payload = buf.subarray(head, head + len);
        buf = buf.subarray(head + len);
        if (opcode === 1) messages.push(payload.toString("utf8"));
        if (opcode === 8) {
          settle(payload.length >= 2 ? payload.readUInt16BE(0) : 1005);
          socket.destroy();
          return;
        }
      }
    });
  });
}

/** A zelvo-server of its own: a low descriptor limit, stderr kept for reading. */
export interface CapturedService {
  url: string;
  port: number;
  child: ChildProcess;
  log: () => string;
  /** CPU seconds the process has used so far. */
  cpuSeconds: () => number;
  stop: () => Promise<void>;
}

export async function startCaptured(descriptors: number): Promise<CapturedService> {
  const root = resolve(import.meta.dirname, "..");
  const binary = join(root, process.env.ZELVO_BUILD_DIR ?? "build", "server", "zelvo-server");
  const dataDir = mkdtempSync(join(tmpdir(), "zelvo-hostile-"));
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  // `ulimit -n` sets the hard limit too, so the service cannot raise it past this.
  const child = spawn(
    "bash",
    [
      "-c",
      `ulimit -n ${descriptors} && exec "$0" --listen 127.0.0.1:${port} --data-dir "$1" --dev`,
      binary,
      dataDir,
    ],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  let log = "";
  child.stderr?.on("data", (d: Buffer) => (log += d.toString("utf8")));
  const deadline = Date.now() + 15_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`zelvo-server exited: ${log}`);
    try {
      if ((await fetch(`${url}/api/v1/client/bootstrap`)).ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error("zelvo-server did not start");
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    url,
    port,
    child,
    log: () => log,
    cpuSeconds: () => {
      const fields = readFileSync(`/proc/${child.pid}/stat`, "utf8").split(") ")[1].split(" ");
      // utime and stime, the 14th and 15th fields of the line (12th and 13th after the name).
      return (Number(fields[11]) + Number(fields[12])) / 100;
    },
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
