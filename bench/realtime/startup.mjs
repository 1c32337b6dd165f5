// The service's side of a client's start: sign-in, then every request the interface makes
// to draw its main view, against a service holding a server of 20 members and a channel
// of 1,000 messages. Reports the sign-in answer time (client side) and, per request (sent
// one at a time), the service's own time from its log (`us`: request read → answer
// handed to the socket);
// then what a browser downloads of the interface: the hashed assets precompressed.
//
// usage: node bench/realtime/startup.mjs [build-dir] [ui-dir]   (env: STARTUP_ROUNDS)
// Writes <build>/bench/results/startup.json.
import { statSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { Agent, request } from "node:http";
import { ACCOUNT_PASSWORD as PASSWORD, registerConfirmed } from "../../e2e/service-api.mjs";
import { row, writeResults } from "./results.mjs";
import { startService } from "./service.mjs";

const build = process.argv[2] ?? "build";
const uiDir = process.argv[3] ?? "ui/dist";
const ROUNDS = Number(process.env.STARTUP_ROUNDS ?? 20);
const MESSAGES = 1000;
const agent = new Agent({ keepAlive: true, maxSockets: 8 });
const serviceTimes = []; // {path, us} from the service's log

function call(port, method, path, body, token, headers = {}) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? "" : JSON.stringify(body);
    const all = {
      "Content-Type": "application/json",
      "Content-Length": Buffer.byteLength(text),
      ...headers,
    };
    if (token) all.Authorization = `Bearer ${token}`;
    const req = request({ host: "127.0.0.1", port, method, path, headers: all, agent }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => {
        const raw = Buffer.concat(chunks);
        if (res.statusCode >= 300)
          return reject(new Error(`${method} ${path}: ${res.statusCode} ${raw}`));
        const type = res.headers["content-type"] ?? "";
        resolve({
          headers: res.headers,
          bytes: raw.length,
          body: type.includes("json") && raw.length ? JSON.parse(raw) : raw.toString("latin1"),
        });
      });
    });
    req.on("error", reject);
    req.end(text);
  });
}

async function prepare(port) {
  const accounts = [];
  for (let i = 0; i < 20; i++) {
    const email = `start${i}@example.test`;
    const pair = await registerConfirmed(`http://127.0.0.1:${port}`, `start${i}`, email);
    accounts.push({ email, token: pair.access_token });
  }
  const owner = accounts[0];
  const server = (await call(port, "POST", "/api/v1/servers", { name: "Start" }, owner.token)).body;
  const invite = (await call(port, "POST", `/api/v1/servers/${server.id}/invites`, {}, owner.token))
    .body;
  for (const a of accounts.slice(1))
    await call(port, "POST", `/api/v1/invites/${invite.code}/join`, undefined, a.token);
  const channels = (
    await call(port, "GET", `/api/v1/servers/${server.id}/channels`, undefined, owner.token)
  ).body;
  const channel = channels.find((c) => c.channel_type === "text").id;
  for (let i = 0; i < MESSAGES; i++)
    await call(
      port,
      "POST",
      `/api/v1/channels/${channel}/messages`,
      {
        content: `message **${i}** with a [link](https://example.test/${i})`,
        client_nonce: `s-${i}`,
        reply_to_message_id: null,
        attachments: [],
      },
      accounts[i % accounts.length].token,
    );
  return { email: owner.email, server: server.id, channel };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)] ?? NaN;
};

async function main() {
  const service = await startService({
    build,
    args: ["--no-address-limits", "--ui-dir", uiDir],
    onEvent: (event) => {
      if (event.event === "http" && event.us)
        serviceTimes.push({ method: event.method, path: event.path, us: Number(event.us) });
    },
  });
  const { port } = service;
  const rows = [];
  try {
    const { email, server, channel } = await prepare(port);
    const startPaths = [
      "/api/v1/client/bootstrap",
      "/api/v1/users/@me",
      "/api/v1/servers",
      "/api/v1/users/@me/friends",
      "/api/v1/users/@me/friend-requests",
      "/api/v1/users/@me/friends/online",
      "/api/v1/users/@me/blocks",
      "/api/v1/users/@me/dms",
      "/api/v1/users/@me/mentions",
      `/api/v1/servers/${server}/channels`,
      `/api/v1/servers/${server}/roles`,
      `/api/v1/servers/${server}/members`,
      `/api/v1/servers/${server}/members/@me`,
      `/api/v1/channels/${channel}/messages`,
      `/api/v1/channels/${channel}/pins`,
    ];
    const signIn = [];
    serviceTimes.length = 0;
    for (let round = 0; round < ROUNDS; round++) {
      const t0 = performance.now();
      const pair = (await call(port, "POST", "/api/v1/auth/login", { email, password: PASSWORD }))
        .body;
      signIn.push(performance.now() - t0);
      // One at a time: each request's own cost, not its wait behind the others.
      for (const p of startPaths) await call(port, "GET", p, undefined, pair.access_token);
    }
    await new Promise((r) => setTimeout(r, 300)); // the last log lines
    // The service's own time per request kind, ids folded away.
    const byPath = new Map();
    for (const t of serviceTimes) {
      if (t.path.endsWith("/auth/login")) continue;
      const key = `${t.method} ${t.path.replace(/\/\d+/g, "/{id}")}`;
      if (!byPath.has(key)) byPath.set(key, []);
      byPath.get(key).push(t.us / 1000);
    }
    const medians = [...byPath].map(([key, ms]) => [key, median(ms)]).sort((a, b) => b[1] - a[1]);
    console.log(`start-up path, ${ROUNDS} rounds: sign-in median ${median(signIn).toFixed(1)} ms`);
    for (const [key, ms] of medians)
      console.log(`  ${key.padEnd(48)} ${ms.toFixed(2).padStart(7)} ms (median in the service)`);
    rows.push(
      row(
        "sign-in answer on loopback (argon2id 19 MiB × 2)",
        median(signIn),
        null,
        "ms",
        "< 100 ms",
        median(signIn) < 100,
      ),
    );
    const [slowest, slowestMs] = medians[0];
    rows.push(
      row(
        `slowest start-up request in the service (${slowest})`,
        slowestMs,
        null,
        "ms",
        "≤ 5 ms",
        slowestMs <= 5,
      ),
    );

    // What a browser downloads of the interface.
    const page = await call(port, "GET", "/"); // as it is: its links are read below
    const assets = [
      ...String(page.body).matchAll(/(?:src|href)="\/(assets\/[^"]+\.(?:js|css))"/g),
    ].map((m) => m[1]);
    let plain = 0;
    let sent = 0;
    let cached = true;
    for (const asset of assets) {
      plain += statSync(join(uiDir, asset)).size;
      const res = await call(port, "GET", `/${asset}`, undefined, undefined, {
        "Accept-Encoding": "br, gzip",
      });
      sent += res.bytes;
      if (res.headers["content-encoding"] !== "br") cached = false;
      if (!/immutable/.test(res.headers["cache-control"] ?? "")) cached = false;
    }
    if (assets.length) {
      console.log(
        `interface assets: ${(plain / 1024).toFixed(0)} KB as built, ${(sent / 1024).toFixed(0)} KB sent (brotli)`,
      );
      rows.push(
        row(
          "interface JS + CSS sent to a browser (peer: as built)",
          sent / 1024,
          plain / 1024,
          "KB",
          "brotli, immutable cache for hashed names",
          cached && sent < plain / 2,
        ),
      );
    }
  } finally {
    agent.destroy();
    await service.stop();
  }
  writeResults(build, "startup", rows);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
