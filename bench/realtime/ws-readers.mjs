// The fan-out benchmark's receiving side, run in a worker thread: many WebSocket clients
// on raw TCP sockets, kept as cheap as a client can be so that latency figures show the
// servers rather than the reader. Each socket does its own upgrade, reads the servers'
// unmasked frames with a minimal parser, and finds a benchmark message's phase and
// sequence number by byte search (no text decoding, no JSON.parse). Every socket reads
// into one shared buffer; the receipt time is taken once per read, for every frame in it,
// on the clock shared by all threads (performance.timeOrigin + performance.now()).
//
// Messages from the parent (each answered with { reply: <its id>, … }):
//   { type: "connect", audience, port, tokens, first, count }  sockets first … first+count-1,
//       socket i signs in with tokens[i % tokens.length]
//   { type: "arm", audience, phase, messages }  counts "bench-<phase>-<seq>" from now on
//   { type: "end", audience }  stops counting; answers the receipt times (one slot per
//       socket and message, 0 where none arrived), duplicates and stray frames
//   { type: "close", audience }
// Unasked, once every socket of the audience has every message of the armed phase:
//   { type: "complete", audience, phase }
import { createHash, randomBytes } from "node:crypto";
import { connect as tcpConnect } from "node:net";
import { performance } from "node:perf_hooks";
import { parentPort } from "node:worker_threads";

const MARK = Buffer.from('"content":"bench-');
const OP = Buffer.from('"op":"message.create"');
const GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const DIGIT_0 = 48;
const DASH = 45;
const QUOTE = 34;

// One buffer for every socket's reads: a read is handled before the next one starts, and
// a frame cut by the end of a read is copied out.
const shared = Buffer.allocUnsafe(256 * 1024);

const audiences = new Map();
const clock = () => performance.timeOrigin + performance.now();

/** Reads the decimal number at `at`; returns [value, index after it] (value -1: none). */
function number(buf, at, end) {
  let value = 0;
  let i = at;
  while (i < end && buf[i] >= DIGIT_0 && buf[i] <= DIGIT_0 + 9)
    value = value * 10 + buf[i++] - DIGIT_0;
  return i === at ? [-1, i] : [value, i];
}

class Reader {
  constructor(audience, index) {
    this.audience = audience;
    this.index = index; // the socket's place in this thread's part of the audience
    this.pending = null; // bytes of a frame cut by the end of the last read
    this.upgraded = false;
    this.head = "";
  }

  /** Everything one read brought: `buf[0 … end)`. */
  read(buf, end) {
    let start = 0;
    if (!this.upgraded) {
      start = this.upgrade(buf, end);
      if (start < 0) return;
    }
    if (this.pending) {
      buf = Buffer.concat([this.pending, buf.subarray(start, end)]);
      start = 0;
      end = buf.length;
      this.pending = null;
    }
    const phase = this.audience.phase;
    let now = 0;
    // Where the next marker and op name are in this read (-1: nowhere further), found
    // once and reused by the frames before them, so a read is scanned about once.
    let markAt = -2;
    let opAt = -2;
    let at = start;
    while (end - at >= 2) {
      const b0 = buf[at];
      const b1 = buf[at + 1];
      if (b1 & 0x80) return this.fail("a server frame with a mask");
      let size = b1 & 0x7f;
      let header = 2;
      if (size === 126) {
        if (end - at < 4) break;
        size = buf.readUInt16BE(at + 2);
        header = 4;
      } else if (size === 127) {
        if (end - at < 10) break;
        size = buf.readUInt32BE(at + 2) * 2 ** 32 + buf.readUInt32BE(at + 6);
        header = 10;
      }
      const from = at + header;
      const to = from + size;
      if (to > end) break;
      at = to;
      const opcode = b0 & 0x0f;
      if (opcode === 0x9) {
        this.send(0xa, buf.subarray(from, to));
        continue;
      }
      if (opcode === 0x8) return this.fail("closed by the server");
      if (opcode > 0x2 || !phase) continue;
      if (markAt !== -1 && markAt < from) markAt = buf.indexOf(MARK, from);
      if (markAt === -1 || markAt >= to) continue;
      if (opAt !== -1 && opAt < from) opAt = buf.indexOf(OP, from);
      if (opAt === -1 || opAt >= to) continue;
      const [id, dash] = number(buf, markAt + MARK.length, to);
      const [seq, quote] = number(buf, dash + 1, to);
      if (buf[dash] !== DASH || buf[quote] !== QUOTE || id < 0 || seq < 0) continue;
      if (id !== phase.id || seq >= phase.messages) {
        phase.stray++;
        continue;
      }
      if (now === 0) now = clock();
      const slot = this.index * phase.messages + seq;
      if (phase.receipts[slot] !== 0) {
        phase.duplicated++;
        continue;
      }
      phase.receipts[slot] = now;
      if (++phase.delivered === phase.expected)
        parentPort.postMessage({ type: "complete", audience: this.audience.name, phase: phase.id });
    }
    if (at < end) this.pending = Buffer.from(buf.subarray(at, end));
  }

  /** Reads the upgrade answer; returns where frames start in `buf`, or -1 for "not yet". */
  upgrade(buf, end) {
    // The answer's head is short and comes once: decoding it as text is fine here.
    const text = this.head + buf.latin1Slice(0, end);
    const headEnd = text.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      this.head = text;
      return -1;
    }
    const head = text.slice(0, headEnd);
    const accept = /\r\nsec-websocket-accept:\s*(\S+)/i.exec(head)?.[1];
    if (!head.startsWith("HTTP/1.1 101 ") || accept !== this.expectedAccept) {
      this.fail(`upgrade refused: ${head.split("\r\n")[0]}`);
      return -1;
    }
    this.upgraded = true;
    this.head = "";
    this.opened();
    // What follows the head in this read (bytes count as latin1 characters one to one).
    return headEnd + 4 - (text.length - end);
  }

  /** A masked client frame (a pong, or the closing frame). */
  send(opcode, payload) {
    if (payload.length > 125) return this.fail("a control frame too long");
    const mask = randomBytes(4);
    const frame = Buffer.allocUnsafe(6 + payload.length);
    frame[0] = 0x80 | opcode;
    frame[1] = 0x80 | payload.length;
    mask.copy(frame, 2);
    for (let i = 0; i < payload.length; i++) frame[6 + i] = payload[i] ^ mask[i & 3];
    this.socket.write(frame);
  }

  fail(reason) {
    if (!this.audience.closing)
      this.audience.failures.push(`socket ${this.audience.first + this.index}: ${reason}`);
    this.socket.destroy();
  }
}

function open(audience, port, token, index) {
  const reader = new Reader(audience, index);
  const key = randomBytes(16).toString("base64");
  reader.expectedAccept = createHash("sha1")
    .update(key + GUID)
    .digest("base64");
  return new Promise((resolve, reject) => {
    reader.opened = () => resolve(reader);
    reader.socket = tcpConnect({
      host: "127.0.0.1",
      port,
      noDelay: true,
      onread: { buffer: shared, callback: (n, buf) => reader.read(buf, n) },
    });
    reader.socket.on("connect", () =>
      reader.socket.write(
        `GET /ws?token=${encodeURIComponent(token)} HTTP/1.1\r\n` +
          `Host: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
          `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`,
      ),
    );
    reader.socket.on("error", (error) => {
      if (!reader.upgraded) reject(error);
      else audience.failures.push(`socket ${audience.first + index}: ${error.message}`);
    });
    reader.socket.on("close", () => {
      if (!reader.upgraded)
        reject(new Error(audience.failures.at(-1) ?? "closed before the upgrade"));
      else if (!audience.closing)
        audience.failures.push(`socket ${audience.first + index}: closed`);
    });
  });
}

const handlers = {
  async connect({ audience: name, port, tokens, first, count }) {
    const audience = { name, first, readers: [], phase: null, failures: [], closing: false };
    audiences.set(name, audience);
    // A few hundred handshakes at a time: a listen backlog is not made for thousands.
    for (let i = 0; i < count; i += 200) {
      const batch = [];
      for (let j = i; j < Math.min(count, i + 200); j++)
        batch.push(open(audience, port, tokens[(first + j) % tokens.length], j));
      audience.readers.push(...(await Promise.all(batch)));
    }
    return {};
  },
  arm({ audience: name, phase, messages }) {
    const audience = audiences.get(name);
    const expected = audience.readers.length * messages;
    audience.phase = {
      id: phase,
      messages,
      expected,
      delivered: 0,
      duplicated: 0,
      stray: 0,
      receipts: new Float64Array(expected),
    };
    if (expected === 0) parentPort.postMessage({ type: "complete", audience: name, phase });
    return {};
  },
  end({ audience: name }) {
    const audience = audiences.get(name);
    const { receipts, delivered, duplicated, stray } = audience.phase;
    audience.phase = null;
    const failures = audience.failures.splice(0);
    return { receipts, delivered, duplicated, stray, failures, transfer: [receipts.buffer] };
  },
  async close({ audience: name }) {
    const audience = audiences.get(name);
    audience.closing = true;
    await Promise.all(
      audience.readers.map(
        (r) =>
          new Promise((resolve) => {
            if (r.socket.destroyed) return resolve();
            r.socket.once("close", resolve);
            r.send(0x8, Buffer.from([0x03, 0xe8])); // 1000: a normal close
            r.socket.end();
            setTimeout(() => r.socket.destroy(), 1000).unref();
          }),
      ),
    );
    audiences.delete(name);
    return {};
  },
};

parentPort.on("message", async (message) => {
  try {
    const { transfer = [], ...answer } = await handlers[message.type](message);
    parentPort.postMessage({ reply: message.id, ...answer }, transfer);
  } catch (error) {
    parentPort.postMessage({ reply: message.id, error: String(error?.stack ?? error) });
  }
});
