// Realtime fan-out benchmark: N WebSocket clients in one channel, messages posted over
// HTTP; zelvo-server against, in the same run, a minimal Node.js `ws` broadcast server
// doing the same visible work. For each server:
//   - memory per connection: resident memory with the clients connected minus before
//     (after a few connections opened and closed, so that code run for the first time
//     is not counted as if every connection brought its own copy);
//   - saturated: MESSAGES posts, IN_FLIGHT at a time; deliveries per second, p50/p99 of
//     POST → receipt, and the service's CPU time per delivery (user + system, /proc);
//   - paced: PACED_MESSAGES posts at PACED_RATE a second; p50/p99;
//   - zelvo-server only: paced again while another process signs in over and over
//     (STORM concurrent sign-ins); its p99 against the quiet paced p99.
// Every delivery is counted per socket: none may be lost or arrive twice.
//
// usage: node bench/realtime/fanout.mjs [build-dir]
//   env: FANOUT_CLIENTS, FANOUT_MESSAGES, FANOUT_PACED_MESSAGES, FANOUT_PACED_RATE, FANOUT_STORM;
//   FANOUT_PEER=0 measures zelvo-server alone and writes no results (while profiling).
// Writes <build>/bench/results/realtime.json; exits non-zero when a delivery was lost or
// duplicated.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { performance } from "node:perf_hooks";
import { Agent, request } from "node:http";
import WebSocket from "ws";
import { row, writeResults } from "./results.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const build = process.argv[2] ?? "build";
const CLIENTS = Number(process.env.FANOUT_CLIENTS ?? 1000);
const MESSAGES = Number(process.env.FANOUT_MESSAGES ?? 100);
const PACED_MESSAGES = Number(process.env.FANOUT_PACED_MESSAGES ?? 45);
const STORM = Number(process.env.FANOUT_STORM ?? 6);
const USERS = 20; // connections are spread over this many accounts
const PASSWORD = "bench-password";
const IN_FLIGHT = 4; // concurrent POSTs in the saturating phase
const WARM_UP = 20; // connections opened and closed before the memory is measured
// The paced phase offers messages at a rate the receiving clients (one Node.js process on
// the same cores) can take, so latency shows the service rather than a backlog.
const PACED_RATE = Number(process.env.FANOUT_PACED_RATE ?? 3); // messages per second
const agent = new Agent({ keepAlive: true, maxSockets: IN_FLIGHT });
const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;

/** CPU seconds (user + system, all threads) the process has used so far. */
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS; // utime, stime
}

/** Resident memory in KiB (`VmRSS`, or `VmHWM` for the peak). */
function memoryKiB(pid, field = "VmRSS") {
  const m = new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : NaN;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Starts a child that prints a JSON line with `event: "listening"` and its port. */
function start(command, args, stream) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
    let buffered = "";
    const timer = setTimeout(() => reject(new Error(`${command} did not start`)), 15000);
    child[stream].on("data", (chunk) => {
      buffered += chunk;
      for (const line of buffered.split("\n")) {
        if (!line.includes('"listening"')) continue;
        clearTimeout(timer);
        child[stream].removeAllListeners("data");
        child[stream].resume();
        resolve({ child, port: Number(JSON.parse(line).port) });
        return;
      }
    });
    child[stream === "stdout" ? "stderr" : "stdout"].resume();
    child.on("exit", (code) => reject(new Error(`${command} exited with ${code}`)));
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
    const reg = await call(port, "POST", "/api/v1/auth/register", {
      username: `bench${i}`,
      email,
      password: PASSWORD,
      accepted_terms: true,
    });
    const pair = await call(port, "POST", "/api/v1/auth/email/verify", {
      email,
      code: reg.dev_verification_code,
    });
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

/** CLIENTS open sockets; each phase counts what every socket receives. */
async function connect(port, tokens, count = CLIENTS) {
  const audience = { sockets: [], phase: null };
  await Promise.all(
    Array.from({ length: count }, (_, i) => {
      const ws = new WebSocket(
        `ws://127.0.0.1:${port}/ws?token=${encodeURIComponent(tokens[i % tokens.length])}`,
        { perMessageDeflate: false },
      );
      audience.sockets.push(ws);
      ws.on("message", (data) => {
        const phase = audience.phase;
        if (!phase) return;
        const text = data.toString();
        const m = /"content":"bench-(\d+)-(\d+)"/.exec(text);
        if (!m || Number(m[1]) !== phase.id || !text.includes('"op":"message.create"')) return;
        const seq = Number(m[2]);
        const now = performance.now();
        const slot = i * phase.count + seq;
        if (phase.seen[slot]) {
          phase.duplicated++;
          return;
        }
        phase.seen[slot] = 1;
        phase.latencies.push(now - phase.sentAt[seq]);
        phase.lastReceipt = now;
        if (++phase.delivered === phase.expected) phase.finish();
      });
      return new Promise((resolve, reject) => {
        ws.on("open", resolve);
        ws.on("error", reject);
      });
    }),
  );
  return audience;
}

let phaseIds = 0;

/** Posts `count` messages (saturated when `rate` is 0) and waits for every delivery. */
async function measure(server, audience, { rate, count }) {
  const { port, tokens, channel, pid } = server;
  const phase = {
    id: ++phaseIds,
    count,
    sentAt: new Array(count),
    seen: new Uint8Array(CLIENTS * count),
    latencies: [],
    delivered: 0,
    duplicated: 0,
    expected: CLIENTS * count,
    lastReceipt: 0,
  };
  const done = new Promise((resolve) => (phase.finish = resolve));
  audience.phase = phase;
  const body = (seq) => ({
    content: `bench-${phase.id}-${seq}`,
    client_nonce: `n-${phase.id}-${seq}`,
    reply_to_message_id: null,
    attachments: [],
  });
  const post = (seq) => {
    phase.sentAt[seq] = performance.now();
    return call(port, "POST", `/api/v1/channels/${channel}/messages`, body(seq), tokens[0]);
  };
  const cpuBefore = cpuSeconds(pid);
  const started = performance.now();
  if (rate > 0) {
    const posts = [];
    for (let seq = 0; seq < count; seq++) {
      const wait = started + (seq * 1000) / rate - performance.now();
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
  await Promise.race([done, sleep(120000)]);
  const cpu = cpuSeconds(pid) - cpuBefore;
  audience.phase = null;
  // Late duplicates would show here.
  await sleep(200);
  const latencies = phase.latencies.sort((a, b) => a - b);
  const pct = (p) =>
    latencies[Math.min(latencies.length - 1, Math.floor((p / 100) * latencies.length))] ?? NaN;
  const seconds = (phase.lastReceipt - started) / 1000;
  return {
    delivered: phase.delivered,
    expected: phase.expected,
    lost: phase.expected - phase.delivered,
    duplicated: phase.duplicated,
    perSecond: phase.delivered / seconds,
    cpuPerDeliveryUs: (cpu * 1e6) / Math.max(1, phase.delivered),
    p50: pct(50),
    p99: pct(99),
  };
}

/** Everything measured on one server; `storm` adds the login-storm phase. */
async function measureServer(name, server, storm) {
  // The first connections fault in the code and libraries that serve them (file pages
  // shared with every other process, once per server): open and close a few first.
  const warm = await connect(server.port, server.tokens, WARM_UP);
  for (const ws of warm.sockets) ws.close();
  await sleep(300);
  const emptyKiB = memoryKiB(server.pid);
  const audience = await connect(server.port, server.tokens);
  await sleep(1000); // presence notices settle, buffers reach their resting size
  const connectedKiB = memoryKiB(server.pid);
  const out = { name, perConnectionKB: ((connectedKiB - emptyKiB) * 1.024) / CLIENTS };
  out.emptyMiB = emptyKiB / 1024;
  out.saturated = await measure(server, audience, { rate: 0, count: MESSAGES });
  out.paced = await measure(server, audience, { rate: PACED_RATE, count: PACED_MESSAGES });
  if (storm) {
    const child = spawn(
      process.execPath,
      [join(here, "login-storm.mjs"), String(server.port), String(STORM), ...server.logins],
      { stdio: ["ignore", "pipe", "inherit"] },
    );
    let said = "";
    child.stdout.on("data", (c) => (said += c));
    await sleep(1000); // the storm is under way
    out.stormed = await measure(server, audience, { rate: PACED_RATE, count: PACED_MESSAGES });
    const exited = new Promise((r) => child.once("exit", r));
    child.kill("SIGTERM");
    await exited;
    out.storm = JSON.parse(said.trim() || "{}");
  }
  out.peakMiB = memoryKiB(server.pid, "VmHWM") / 1024;
  for (const ws of audience.sockets) ws.terminate();
  return out;
}

function describe(r) {
  const phase = (label, p) =>
    `  ${label.padEnd(22)} ${`${p.delivered}/${p.expected}`.padStart(13)} ${p.perSecond.toFixed(0).padStart(9)}/s ` +
    `p50 ${p.p50.toFixed(1).padStart(6)} ms  p99 ${p.p99.toFixed(1).padStart(6)} ms  ` +
    `${p.cpuPerDeliveryUs.toFixed(2).padStart(6)} µs CPU/delivery  lost ${p.lost} dup ${p.duplicated}`;
  console.log(
    `${r.name}: ${r.perConnectionKB.toFixed(2)} KB per connection (${r.emptyMiB.toFixed(1)} MiB without clients), peak ${r.peakMiB.toFixed(1)} MiB`,
  );
  console.log(phase("saturated", r.saturated));
  console.log(phase(`paced ${PACED_RATE}/s`, r.paced));
  if (r.stormed)
    console.log(
      phase(`paced, login storm`, r.stormed) +
        `  (${r.storm.answered ?? "?"} sign-ins answered meanwhile)`,
    );
}

async function main() {
  const dataDir = mkdtempSync(join(tmpdir(), "zelvo-fanout-"));
  let ours, node;
  const zelvo = await start(
    join(build, "server", "zelvo-server"),
    ["--listen", "127.0.0.1:0", "--dev", "--no-address-limits", "--data-dir", dataDir],
    "stderr",
  );
  try {
    const prepared = await prepareZelvo(zelvo.port);
    ours = await measureServer(
      "zelvo-server",
      { port: zelvo.port, pid: zelvo.child.pid, ...prepared },
      STORM > 0,
    );
  } finally {
    zelvo.child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  }
  if (process.env.FANOUT_PEER === "0") {
    agent.destroy();
    describe(ours);
    return;
  }
  const peer = await start(process.execPath, [join(here, "node-broadcast-server.mjs")], "stdout");
  try {
    node = await measureServer(
      "node ws broadcast",
      { port: peer.port, pid: peer.child.pid, tokens: ["unused"], channel: "1" },
      false,
    );
  } finally {
    peer.child.kill("SIGTERM");
  }
  agent.destroy();

  console.log(
    `realtime fan-out: ${CLIENTS} clients; saturated ${MESSAGES} messages (${IN_FLIGHT} in flight); ` +
      `paced ${PACED_MESSAGES} at ${PACED_RATE}/s`,
  );
  describe(ours);
  describe(node);

  const rows = [
    row(
      "service CPU per delivery, saturated",
      ours.saturated.cpuPerDeliveryUs,
      node.saturated.cpuPerDeliveryUs,
      "µs",
      "≤ 0.33× node",
      ours.saturated.cpuPerDeliveryUs <= node.saturated.cpuPerDeliveryUs / 3,
    ),
    row(
      "service deliveries per second, saturated",
      ours.saturated.perSecond,
      node.saturated.perSecond,
      "/s",
      "≥ 1× node",
      ours.saturated.perSecond >= node.saturated.perSecond,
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
      `delivery p99, ${CLIENTS} clients saturated`,
      ours.saturated.p99,
      node.saturated.p99,
      "ms",
      "< 50 ms",
      ours.saturated.p99 < 50,
    ),
    row(
      `delivery p99, ${CLIENTS} clients paced`,
      ours.paced.p99,
      node.paced.p99,
      "ms",
      "< 20 ms",
      ours.paced.p99 < 20,
    ),
  ];
  if (ours.stormed)
    rows.push(
      row(
        "delivery p99 paced, login storm (peer: without)",
        ours.stormed.p99,
        ours.paced.p99,
        "ms",
        "≤ 1.1× without the storm",
        ours.stormed.p99 <= ours.paced.p99 * 1.1,
      ),
    );
  writeResults(build, "realtime", rows);

  const phases = [ours.saturated, ours.paced, ours.stormed].filter(Boolean);
  const lost = phases.reduce((n, p) => n + p.lost, 0);
  const duplicated = phases.reduce((n, p) => n + p.duplicated, 0);
  console.log(`zelvo-server: ${lost} deliveries lost, ${duplicated} duplicated`);
  if (lost || duplicated) process.exit(1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
