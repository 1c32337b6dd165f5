// Realtime fan-out benchmark: N WebSocket clients in one channel, messages posted over
// HTTP; zelvo-server against, in the same run, a minimal Node.js `ws` broadcast server
// doing the same visible work. Both run at once, each with its own N connected clients,
// and the phases alternate between them (A B A B …) for ROUNDS rounds; each row is the
// median round, so that a passing disturbance of the machine moves one round, not the
// figure. A phase starts once its server is quiet: the sign-ins a storm left in the
// service's hashing queue are not charged to the deliveries that follow. For each server:
//   - memory per connection: resident memory with the clients connected minus before
//     (after a few connections opened and closed, so that code run for the first time
//     is not counted as if every connection brought its own copy);
//   - saturated: MESSAGES posts, IN_FLIGHT at a time; deliveries per second, p50/p99 of
//     POST → receipt, and the service's CPU time per delivery (user + system, /proc);
//   - paced: PACED_MESSAGES posts at PACED_RATE a second; p50/p99;
//   - zelvo-server only: paced again while another process signs in over and over
//     (STORM concurrent sign-ins); its p99 against the quiet paced p99.
// The clients are one small native program (zelvo-ws-reader, built from ws_reader.cpp
// into <build>/bench), one thread around one epoll, cheap enough that the figures show the
// servers rather than the reader; the posts leave from this process, which reads no
// WebSocket. A receipt is when the kernel took the frame into the client's socket (for
// frames read together, when the last of them arrived: never early, late only by the gap
// between two reads of that socket), so the reader's own delays do not count as the
// servers'; receipts and post times are both on the monotonic clock. Every delivery is
// counted per socket: none may be lost or arrive twice.
//
// usage: node bench/realtime/fanout.mjs [build-dir]
//   env: FANOUT_CLIENTS, FANOUT_MESSAGES, FANOUT_PACED_MESSAGES, FANOUT_PACED_RATE,
//        FANOUT_STORM, FANOUT_ROUNDS, FANOUT_READER_PAUSE_US
// Writes <build>/bench/results/realtime.json; exits non-zero when a delivery was lost or
// duplicated, or a client saw a frame it could not account for.
import { spawn } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { Agent, request } from "node:http";
import { ACCOUNT_PASSWORD as PASSWORD, registerConfirmed } from "../../e2e/service-api.mjs";
import { row, writeResults } from "./results.mjs";
import { startService } from "./service.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const build = process.argv[2] ?? "build";
const CLIENTS = Number(process.env.FANOUT_CLIENTS ?? 1000);
const MESSAGES = Number(process.env.FANOUT_MESSAGES ?? 100);
// A paced phase's p99 rests on its slowest few messages: enough of them that one slow
// message moves it little.
const PACED_MESSAGES = Number(process.env.FANOUT_PACED_MESSAGES ?? 60);
// Well below what either server can fan out, so latency shows a message's own way
// through the service rather than a backlog.
const PACED_RATE = Number(process.env.FANOUT_PACED_RATE ?? 10); // messages per second
const STORM = Number(process.env.FANOUT_STORM ?? 6);
const ROUNDS = Math.max(1, Number(process.env.FANOUT_ROUNDS ?? 5));
const USERS = 20; // connections are spread over this many accounts
const IN_FLIGHT = 4; // concurrent POSTs in the saturating phase
// The reader's rest after each batch of socket events (µs): receipts are the kernel's own
// arrival stamps, so the rest only gathers more deliveries per wake-up.
const READER_PAUSE_US = Number(process.env.FANOUT_READER_PAUSE_US ?? 1000);
const WARM_UP = 20; // connections opened and closed before the memory is measured
const agent = new Agent({ keepAlive: true, maxSockets: IN_FLIGHT });

/** Resident memory in KiB (`VmRSS`, or `VmHWM` for the peak). */
function memoryKiB(pid, field = "VmRSS") {
  const m = new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : NaN;
}

/**
 * CPU seconds a process's threads have run, to the nanosecond (`schedstat`). The ticks of
 * `stat` are too coarse: a saturated phase costs a service a fifth of a second, twenty
 * ticks, and the reader only a few milliseconds of a paced phase.
 */
function runSeconds(pid) {
  let ns = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
    } catch {
      // a thread that ended meanwhile
    }
  }
  return ns / 1e9;
}

/**
 * Waits until a server has finished what an earlier phase left it (sign-ins of the storm
 * it took before the storm stopped, a collection): its CPU stays under 5 % of a core for
 * 100 ms, or 3 s pass. Each phase's CPU per delivery is then its own work only.
 */
async function settled(pid) {
  const until = clock() + 3000;
  let before = runSeconds(pid);
  while (clock() < until) {
    await sleep(100);
    const now = runSeconds(pid);
    if (now - before < 0.005) return;
    before = now;
  }
}

/** CPU seconds this process (the posting side) has used. */
function ownCpuSeconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1e6;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// CLOCK_MONOTONIC in ms: the clock the reader takes its receipts on.
const clock = () => Number(process.hrtime.bigint()) / 1e6;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)] ?? NaN;
};

/** Starts the Node.js peer; resolves when it says it listens. */
function startPeer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [join(here, "node-broadcast-server.mjs")], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    const timer = setTimeout(() => reject(new Error("the Node.js peer did not start")), 15000);
    let buffered = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      buffered += chunk;
      const line = buffered.split("\n").find((l) => l.includes('"listening"'));
      if (!line) return;
      clearTimeout(timer);
      child.stdout.removeAllListeners("data");
      child.stdout.resume();
      const exited = new Promise((r) => child.once("exit", r));
      resolve({
        port: Number(JSON.parse(line).port),
        pid: child.pid,
        stop: async () => {
          child.kill("SIGTERM");
          await exited;
        },
      });
    });
    child.on("exit", (code) => reject(new Error(`the Node.js peer exited with ${code}`)));
  });
}

function call(port, method, path, body, token) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? "" : JSON.stringify(body);
    const headers = {
      "Content-Type": "application/json",
      "Content-Length": Buffer.byteLength(text),
    };
    if (token) headers.Authorization = `Bearer ${token}`;
    const req = request({ host: "127.0.0.1", port, method, path, headers, agent }, (res) => {
      let data = "";
      res.on("data", (c) => (data += c));
      res.on("end", () => {
        if (res.statusCode >= 300)
          reject(new Error(`${method} ${path}: ${res.statusCode} ${data}`));
        else resolve(data ? JSON.parse(data) : null);
      });
    });
    req.on("error", reject);
    req.end(text);
  });
}

/** Accounts, a server and its channel on zelvo-server; the tokens to connect with. */
async function prepareZelvo(port) {
  const tokens = [];
  const logins = [];
  for (let i = 0; i < USERS; i++) {
    const email = `bench${i}@example.test`;
    const pair = await registerConfirmed(`http://127.0.0.1:${port}`, `bench${i}`, email);
    tokens.push(pair.access_token);
    logins.push(`${email}:${PASSWORD}`);
  }
  const server = await call(port, "POST", "/api/v1/servers", { name: "Bench" }, tokens[0]);
  const invite = await call(port, "POST", `/api/v1/servers/${server.id}/invites`, {}, tokens[0]);
  for (const t of tokens.slice(1))
    await call(port, "POST", `/api/v1/invites/${invite.code}/join`, undefined, t);
  const channels = await call(
    port,
    "GET",
    `/api/v1/servers/${server.id}/channels`,
    undefined,
    tokens[0],
  );
  return { tokens, logins, channel: channels[0].id };
}

/**
 * The WebSocket clients: one zelvo-ws-reader process (bench/realtime/ws_reader.cpp) holding
 * every audience's sockets, spoken to in lines on its stdin and JSON lines on its stdout.
 */
class Readers {
  constructor(program) {
    if (!existsSync(program))
      throw new Error(
        `${program} is missing: build it (cmake --build <build> --target zelvo-ws-reader)`,
      );
    this.child = spawn(program, [String(READER_PAUSE_US)], { stdio: ["pipe", "pipe", "inherit"] });
    this.pid = this.child.pid;
    this.waiting = new Map(); // request id → { resolve, reject }
    this.completions = new Map(); // "audience/phase" → resolve
    this.audiences = new Map(); // name → the number the reader knows it by
    this.requests = 0;
    this.numbered = 0;
    this.exited = new Promise((resolve) => this.child.once("exit", resolve));
    this.child.once("error", (e) => this.#broken(e));
    this.child.stdin.on("error", (e) => this.#broken(e));
    this.child.once("exit", (code, signal) =>
      this.#broken(new Error(`zelvo-ws-reader exited (${code ?? signal})`)),
    );
    let buffered = "";
    this.child.stdout.setEncoding("utf8");
    this.child.stdout.on("data", (chunk) => {
      buffered += chunk;
      let nl;
      while ((nl = buffered.indexOf("\n")) >= 0) {
        const line = buffered.slice(0, nl);
        buffered = buffered.slice(nl + 1);
        this.#heard(JSON.parse(line));
      }
    });
  }

  #heard(message) {
    if (message.type === "complete") {
      this.completions.get(`${message.audience}/${message.phase}`)?.();
      return;
    }
    const waiter = this.waiting.get(message.reply);
    this.waiting.delete(message.reply);
    if (message.error) waiter.reject(new Error(message.error));
    else waiter.resolve(message);
  }

  #broken(error) {
    this.broken ??= error;
    for (const waiter of this.waiting.values()) waiter.reject(error);
    this.waiting.clear();
  }

  #ask(...words) {
    const id = ++this.requests;
    return new Promise((resolve, reject) => {
      if (this.broken) return reject(this.broken);
      this.waiting.set(id, { resolve, reject });
      this.child.stdin.write(`${id} ${words.join(" ")}\n`);
    });
  }

  #number(audience) {
    if (!this.audiences.has(audience)) this.audiences.set(audience, ++this.numbered);
    return this.audiences.get(audience);
  }

  /** `count` clients of `audience`, socket i signing in with tokens[i % tokens.length]. */
  async connect(audience, port, tokens, count) {
    await this.#ask(
      "connect",
      this.#number(audience),
      port,
      count,
      ...tokens.map(encodeURIComponent),
    );
  }

  /**
   * Counts `messages` messages of `phase` from now on; resolves, once the reader counts,
   * to { complete }: a promise kept when every message reached every socket.
   */
  async arm(audience, phase, messages) {
    const number = this.#number(audience);
    const complete = new Promise((resolve) => this.completions.set(`${number}/${phase}`, resolve));
    await this.#ask("arm", number, phase, messages);
    return { complete };
  }

  /**
   * Stops counting; the receipts (one per socket × message + seq, ms on the monotonic
   * clock, 0: none), deliveries, duplicates, stray frames and failures.
   */
  async end(audience, phase) {
    const number = this.#number(audience);
    this.completions.delete(`${number}/${phase}`);
    const answer = await this.#ask("end", number);
    // Copied out: a Float64Array needs its bytes aligned, which the decoded buffer is not.
    const bytes = Buffer.from(answer.receipts, "base64");
    const receipts = new Float64Array(bytes.length / 8);
    Buffer.from(receipts.buffer).set(bytes);
    return { ...answer, receipts };
  }

  async close(audience) {
    await this.#ask("close", this.#number(audience));
    this.audiences.delete(audience);
  }

  /** Ends the reader (it stops when its input does). */
  async stop() {
    this.child.stdin.end();
    await this.exited;
  }
}

let phaseIds = 0;

/**
 * Posts `count` messages (saturated when `rate` is 0) and waits for every delivery; first,
 * unless `settle` is false (a phase that brings its own load), waits for the server to be
 * quiet.
 */
async function measure(server, readers, { rate, count, settle = true }) {
  const { name, port, tokens, channel, pid } = server;
  const id = ++phaseIds;
  const { complete } = await readers.arm(name, id, count);
  const sentAt = new Float64Array(count);
  const body = (seq) => ({
    content: `bench-${id}-${seq}`,
    client_nonce: `n-${id}-${seq}`,
    reply_to_message_id: null,
    attachments: [],
  });
  const post = (seq) => {
    sentAt[seq] = clock();
    return call(port, "POST", `/api/v1/channels/${channel}/messages`, body(seq), tokens[0]);
  };
  if (settle) await settled(pid);
  const cpuBefore = runSeconds(pid);
  const ownBefore = ownCpuSeconds();
  const readerBefore = runSeconds(readers.pid);
  const started = clock();
  if (rate > 0) {
    const posts = [];
    for (let seq = 0; seq < count; seq++) {
      const wait = started + (seq * 1000) / rate - clock();
      if (wait > 0) await sleep(wait);
      posts.push(post(seq));
    }
    await Promise.all(posts);
  } else {
    let next = 0;
    const poster = async () => {
      while (next < count) await post(next++);
    };
    await Promise.all(Array.from({ length: IN_FLIGHT }, poster));
  }
  await Promise.race([complete, sleep(Number(process.env.FANOUT_PHASE_LIMIT_MS ?? 120000))]);
  const cpu = runSeconds(pid) - cpuBefore;
  const own = ownCpuSeconds() - ownBefore;
  const reader = runSeconds(readers.pid) - readerBefore;
  // Late duplicates, and frames of no phase, would show in this while.
  await sleep(200);
  const { delivered, duplicated, stray, failures, receipts } = await readers.end(name, id);
  let lastReceipt = started;
  const latencies = new Float64Array(receipts.length);
  let n = 0;
  for (let slot = 0; slot < receipts.length; slot++) {
    const at = receipts[slot];
    if (at === 0) continue;
    latencies[n++] = at - sentAt[slot % count];
    if (at > lastReceipt) lastReceipt = at;
  }
  const sorted = latencies.subarray(0, n).sort();
  const pct = (p) => (n ? sorted[Math.min(n - 1, Math.floor((p / 100) * n))] : NaN);
  return {
    delivered,
    expected: CLIENTS * count,
    lost: CLIENTS * count - delivered,
    duplicated,
    stray,
    failures,
    perSecond: delivered / ((lastReceipt - started) / 1000),
    cpuPerDeliveryUs: (cpu * 1e6) / Math.max(1, delivered),
    clientCpuPerDeliveryUs: (reader * 1e6) / Math.max(1, delivered),
    posterCpuPerDeliveryUs: (own * 1e6) / Math.max(1, delivered),
    p50: pct(50),
    p99: pct(99),
  };
}

/** Connects a server's clients; its memory per connection. */
async function connectServer(server, readers) {
  // The first connections fault in the code and libraries that serve them (file pages
  // shared with every other process, once per server): open and close a few first.
  await readers.connect(`${server.name} warm-up`, server.port, server.tokens, WARM_UP);
  await readers.close(`${server.name} warm-up`);
  await sleep(300);
  const emptyKiB = memoryKiB(server.pid);
  await readers.connect(server.name, server.port, server.tokens, CLIENTS);
  await sleep(1000); // presence notices settle, buffers reach their resting size
  const connectedKiB = memoryKiB(server.pid);
  return {
    name: server.name,
    perConnectionKB: ((connectedKiB - emptyKiB) * 1.024) / CLIENTS,
    emptyMiB: emptyKiB / 1024,
    rounds: [],
  };
}

/** zelvo-server's paced phase while another process signs in over and over. */
async function stormed(server, readers) {
  const child = spawn(
    process.execPath,
    [join(here, "login-storm.mjs"), String(server.port), String(STORM), ...server.logins],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  let said = "";
  child.stdout.on("data", (c) => (said += c));
  const exited = new Promise((r) => child.once("exit", r));
  await sleep(1000); // the storm is under way
  const result = await measure(server, readers, {
    rate: PACED_RATE,
    count: PACED_MESSAGES,
    settle: false,
  });
  child.kill("SIGTERM");
  await exited;
  result.storm = JSON.parse(said.trim() || "{}");
  return result;
}

const PHASES = ["saturated", "paced", "stormed"];

function describe(r) {
  const phase = (label, p) =>
    `  ${label.padEnd(22)} ${`${p.delivered}/${p.expected}`.padStart(13)} ${p.perSecond.toFixed(0).padStart(9)}/s ` +
    `p50 ${p.p50.toFixed(1).padStart(6)} ms  p99 ${p.p99.toFixed(1).padStart(6)} ms  ` +
    `${p.cpuPerDeliveryUs.toFixed(2).padStart(6)} µs CPU/delivery (reader ${p.clientCpuPerDeliveryUs.toFixed(2)}, poster ${p.posterCpuPerDeliveryUs.toFixed(2)})` +
    (p.lost || p.duplicated || p.stray
      ? `  lost ${p.lost} dup ${p.duplicated} stray ${p.stray}`
      : "") +
    (p.storm
      ? `  (${p.storm.answered ?? "?"} sign-ins answered, ${p.storm.failed ?? "?"} not)`
      : "");
  console.log(
    `${r.name}: ${r.perConnectionKB.toFixed(2)} KB per connection (${r.emptyMiB.toFixed(1)} MiB without clients), peak ${r.peakMiB.toFixed(1)} MiB`,
  );
  r.rounds.forEach((round, k) => {
    for (const name of PHASES)
      if (round[name])
        console.log(
          phase(`${k + 1}: ${name === "paced" ? `paced ${PACED_RATE}/s` : name}`, round[name]),
        );
  });
}

/** The median round of one figure of one phase. */
function mid(server, phase, figure) {
  return median(server.rounds.map((r) => r[phase][figure]));
}

async function main() {
  const readers = new Readers(join(build, "bench", "zelvo-ws-reader"));
  const zelvo = await startService({ build, args: ["--no-address-limits"] });
  let peer;
  let ours, node;
  const problems = [];
  try {
    peer = await startPeer();
    const zelvoServer = {
      name: "zelvo-server",
      port: zelvo.port,
      pid: zelvo.child.pid,
      ...(await prepareZelvo(zelvo.port)),
    };
    const nodeServer = {
      name: "node ws broadcast",
      port: peer.port,
      pid: peer.pid,
      tokens: ["unused"],
      channel: "1",
    };
    ours = await connectServer(zelvoServer, readers);
    node = await connectServer(nodeServer, readers);
    console.log(`${CLIENTS} clients connected to each server`);
    for (let k = 0; k < ROUNDS; k++) {
      console.log(`round ${k + 1} of ${ROUNDS}`);
      const oursRound = {};
      const nodeRound = {};
      oursRound.saturated = await measure(zelvoServer, readers, { rate: 0, count: MESSAGES });
      nodeRound.saturated = await measure(nodeServer, readers, { rate: 0, count: MESSAGES });
      const paced = { rate: PACED_RATE, count: PACED_MESSAGES };
      oursRound.paced = await measure(zelvoServer, readers, paced);
      nodeRound.paced = await measure(nodeServer, readers, paced);
      if (STORM > 0) oursRound.stormed = await stormed(zelvoServer, readers);
      ours.rounds.push(oursRound);
      node.rounds.push(nodeRound);
    }
    ours.peakMiB = memoryKiB(zelvoServer.pid, "VmHWM") / 1024;
    node.peakMiB = memoryKiB(nodeServer.pid, "VmHWM") / 1024;
    await readers.close(ours.name);
    await readers.close(node.name);
  } finally {
    await readers.stop();
    await peer?.stop();
    await zelvo.stop();
    agent.destroy();
  }

  console.log(
    `realtime fan-out: ${CLIENTS} clients per server in one reader process; ${ROUNDS} rounds of: ` +
      `saturated ${MESSAGES} messages (${IN_FLIGHT} in flight), paced ${PACED_MESSAGES} at ${PACED_RATE}/s` +
      (STORM > 0 ? `, paced with a login storm (${STORM} at once; zelvo-server only)` : ""),
  );
  describe(ours);
  describe(node);

  const rounds = `median of ${ROUNDS} rounds`;
  const oursCpu = mid(ours, "saturated", "cpuPerDeliveryUs");
  const nodeCpu = mid(node, "saturated", "cpuPerDeliveryUs");
  const oursRate = mid(ours, "saturated", "perSecond");
  const nodeRate = mid(node, "saturated", "perSecond");
  const oursSaturated = mid(ours, "saturated", "p99");
  const oursPaced = mid(ours, "paced", "p99");
  const rows = [
    row(
      `service CPU per delivery, saturated (${rounds})`,
      oursCpu,
      nodeCpu,
      "µs",
      "≤ 0.33× node",
      oursCpu <= nodeCpu / 3,
    ),
    row(
      `service deliveries per second, saturated (${rounds})`,
      oursRate,
      nodeRate,
      "/s",
      "≥ 1× node",
      oursRate >= nodeRate,
    ),
    row(
      "service memory per connection",
      ours.perConnectionKB,
      node.perConnectionKB,
      "KB",
      "≤ 3 KB and ≤ 0.1× node",
      ours.perConnectionKB <= 3 && ours.perConnectionKB <= node.perConnectionKB / 10,
    ),
    row(
      `delivery p99, ${CLIENTS} clients saturated (${rounds})`,
      oursSaturated,
      mid(node, "saturated", "p99"),
      "ms",
      "< 50 ms",
      oursSaturated < 50,
    ),
    row(
      `delivery p99, ${CLIENTS} clients paced ${PACED_RATE}/s (${rounds})`,
      oursPaced,
      mid(node, "paced", "p99"),
      "ms",
      "< 20 ms",
      oursPaced < 20,
    ),
  ];
  if (STORM > 0) {
    const oursStormed = mid(ours, "stormed", "p99");
    rows.push(
      row(
        `delivery p99 paced, login storm (peer: without; ${rounds})`,
        oursStormed,
        oursPaced,
        "ms",
        "≤ 1.1× without the storm",
        oursStormed <= oursPaced * 1.1,
      ),
    );
  }
  const clientCpu = median(
    [...ours.rounds, ...node.rounds].map((r) => r.paced.clientCpuPerDeliveryUs),
  );
  rows.push(
    row(
      `measuring client's own CPU per delivery, paced (${rounds})`,
      clientCpu,
      null,
      "µs",
      "information",
      true,
    ),
  );
  writeResults(build, "realtime", rows);

  for (const server of [ours, node])
    for (const round of server.rounds)
      for (const name of PHASES) {
        const p = round[name];
        if (!p) continue;
        if (p.lost || p.duplicated || p.stray)
          problems.push(
            `${server.name} ${name}: ${p.lost} lost, ${p.duplicated} duplicated, ${p.stray} stray`,
          );
        problems.push(...p.failures.map((f) => `${server.name} ${name}: ${f}`));
      }
  for (const problem of problems) console.log(problem);
  console.log(`${problems.length ? "FAILED" : "every delivery arrived once"}`);
  if (problems.length) process.exit(1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
