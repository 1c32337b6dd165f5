// Realtime fan-out benchmark: N WebSocket clients in one channel, M messages posted over
// HTTP; reports messages delivered per second and the latency from POST to receipt
// (p50, p99), for zelvo-server and, in the same run, for a minimal Node.js `ws`
// broadcast server doing the same visible work.
//
// usage: node bench/realtime/fanout.mjs [build-dir]   (env: FANOUT_CLIENTS, FANOUT_MESSAGES)
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { performance } from "node:perf_hooks";
import { Agent, request } from "node:http";
import WebSocket from "ws";

const here = dirname(fileURLToPath(import.meta.url));
const build = process.argv[2] ?? "build";
const CLIENTS = Number(process.env.FANOUT_CLIENTS ?? 1000);
const MESSAGES = Number(process.env.FANOUT_MESSAGES ?? 100);
const USERS = 20; // connections are spread over this many accounts
const IN_FLIGHT = 4; // concurrent POSTs in the saturating phase
// The paced phase offers messages at a rate the receiving clients (one Node.js process on
// the same cores) can take, so latency shows the service rather than a backlog.
const PACED_RATE = Number(process.env.FANOUT_PACED_RATE ?? 3); // messages per second
const agent = new Agent({ keepAlive: true, maxSockets: IN_FLIGHT });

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
  for (let i = 0; i < USERS; i++) {
    const email = `bench${i}@example.test`;
    const reg = await call(port, "POST", "/api/v1/auth/register", {
      username: `bench${i}`,
      email,
      password: "bench-password",
      accepted_terms: true,
    });
    const pair = await call(port, "POST", "/api/v1/auth/email/verify", {
      email,
      code: reg.dev_verification_code,
    });
    tokens.push(pair.access_token);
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
  return { tokens, channel: channels[0].id };
}

async function measure(name, port, tokens, channel, rate) {
  const sentAt = new Array(MESSAGES);
  const latencies = [];
  let delivered = 0;
  let lastReceipt = 0;
  const expected = CLIENTS * MESSAGES;
  let finish;
  const done = new Promise((resolve) => (finish = resolve));
  const sockets = [];
  await Promise.all(
    Array.from({ length: CLIENTS }, (_, i) => {
      const ws = new WebSocket(
        `ws://127.0.0.1:${port}/ws?token=${encodeURIComponent(tokens[i % tokens.length])}`,
      );
      sockets.push(ws);
      ws.on("message", (data) => {
        const text = data.toString();
        const m = /"content":"bench-(\d+)"/.exec(text);
        if (!m || !text.includes('"op":"message.create"')) return;
        const now = performance.now();
        latencies.push(now - sentAt[Number(m[1])]);
        lastReceipt = now;
        if (++delivered === expected) finish();
      });
      return new Promise((resolve, reject) => {
        ws.on("open", resolve);
        ws.on("error", reject);
      });
    }),
  );
  await new Promise((r) => setTimeout(r, 500)); // presence notices settle
  const started = performance.now();
  let next = 0;
  async function poster() {
    while (next < MESSAGES) {
      const seq = next++;
      sentAt[seq] = performance.now();
      await call(
        port,
        "POST",
        `/api/v1/channels/${channel}/messages`,
        {
          content: `bench-${seq}`,
          client_nonce: `n-${seq}`,
          reply_to_message_id: null,
          attachments: [],
        },
        tokens[0],
      );
    }
  }
  const body = (seq) => ({
    content: `bench-${seq}`,
    client_nonce: `n-${seq}`,
    reply_to_message_id: null,
    attachments: [],
  });
  if (rate > 0) {
    const posts = [];
    for (let seq = 0; seq < MESSAGES; seq++) {
      const wait = started + (seq * 1000) / rate - performance.now();
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
      sentAt[seq] = performance.now();
      posts.push(call(port, "POST", `/api/v1/channels/${channel}/messages`, body(seq), tokens[0]));
    }
    await Promise.all(posts);
  } else {
    await Promise.all(Array.from({ length: IN_FLIGHT }, poster));
  }
  const timeout = new Promise((r) => setTimeout(r, 120000));
  await Promise.race([done, timeout]);
  for (const ws of sockets) ws.terminate();
  latencies.sort((a, b) => a - b);
  const pct = (p) =>
    latencies[Math.min(latencies.length - 1, Math.floor((p / 100) * latencies.length))] ?? NaN;
  const seconds = (lastReceipt - started) / 1000;
  return {
    name: `${name} ${rate > 0 ? `paced ${rate}/s` : "saturated"}`,
    delivered,
    expected,
    perSecond: delivered / seconds,
    p50: pct(50),
    p99: pct(99),
  };
}

async function main() {
  const dataDir = mkdtempSync(join(tmpdir(), "zelvo-fanout-"));
  const results = [];
  const zelvo = await start(
    join(build, "server", "zelvo-server"),
    ["--listen", "127.0.0.1:0", "--dev", "--no-address-limits", "--data-dir", dataDir],
    "stderr",
  );
  try {
    const { tokens, channel } = await prepareZelvo(zelvo.port);
    results.push(await measure("zelvo-server", zelvo.port, tokens, channel, 0));
    results.push(await measure("zelvo-server", zelvo.port, tokens, channel, PACED_RATE));
  } finally {
    zelvo.child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  }
  const node = await start(process.execPath, [join(here, "node-broadcast-server.mjs")], "stdout");
  try {
    results.push(await measure("node ws broadcast", node.port, ["unused"], "1", 0));
    results.push(await measure("node ws broadcast", node.port, ["unused"], "1", PACED_RATE));
  } finally {
    node.child.kill("SIGTERM");
  }
  agent.destroy();

  console.log(
    `realtime fan-out: ${CLIENTS} clients, ${MESSAGES} messages posted over HTTP (${IN_FLIGHT} in flight)`,
  );
  console.log("server                          delivered  deliveries/s   p50 ms   p99 ms");
  for (const r of results)
    console.log(
      `${r.name.padEnd(30)} ${`${r.delivered}/${r.expected}`.padStart(13)} ${r.perSecond.toFixed(0).padStart(13)} ` +
        `${r.p50.toFixed(1).padStart(8)} ${r.p99.toFixed(1).padStart(8)}`,
    );
  const [zs, zp, ns, np] = results;
  console.log(
    `ratio zelvo/node: saturated throughput ${(zs.perSecond / ns.perSecond).toFixed(2)}x; ` +
      `paced latency p50 ${(zp.p50 / np.p50).toFixed(2)}x, p99 ${(zp.p99 / np.p99).toFixed(2)}x`,
  );
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
