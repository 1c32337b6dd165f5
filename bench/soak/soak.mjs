// Realtime soak against the real zelvo-server with a data folder.
//
//   1. Steady load: SOAK_SOCKETS WebSocket clients (default 1,000) and SOAK_POSTERS
//      clients posting (default 200) for SOAK_SECONDS (default 60), on behalf of
//      SOAK_ACCOUNTS members of one server (default 40, so each has several devices). Every member socket
//      must receive every acknowledged message exactly once, sockets of accounts outside
//      the server must receive none of them (and members none of the outsiders' server),
//      and the service's memory must stay flat. Reports the p50/p99 delivery latency.
//   2. Crash: the posting goes on, the service is killed with SIGKILL mid-load and started
//      again on the same port and data. The clients reconnect by themselves (1 s doubling
//      to 15 s, as the interface does); once they all have, a last round must reach every
//      member socket exactly once. Then every message the service acknowledged, before or
//      after the crash, must be in the database, and `PRAGMA integrity_check` must say ok.
//
// Every socket and every poster speaks from its own loopback address (127.x.y.z), as
// devices on their own networks would, so per-address limits see many clients, not one.
//
// usage: node bench/soak/soak.mjs [build-dir]   exits non-zero when a check fails
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { Agent, request } from "node:http";
import WebSocket from "ws";
import { startService } from "../realtime/service.mjs";

const build = process.argv[2] ?? "build";
const SOCKETS = Number(process.env.SOAK_SOCKETS ?? 1000);
const POSTERS = Number(process.env.SOAK_POSTERS ?? 200);
const ACCOUNTS = Number(process.env.SOAK_ACCOUNTS ?? 40);
const SECONDS = Number(process.env.SOAK_SECONDS ?? 60);
// Each poster waits this long between its posts: 200 posters every 20 s are 10 messages
// a second, each fanned out to ~900 sockets that this one Node.js process must also read
// (faster, and the readers here fall behind before the service does).
const INTERVAL_MS = Number(process.env.SOAK_POST_INTERVAL_MS ?? 20000);
const OUTSIDERS = Math.max(2, Math.round(ACCOUNTS / 5)); // accounts of another server
const OUTSIDER_SOCKETS = Math.round(SOCKETS / 10);

const failures = [];
const check = (ok, text) => {
  if (!ok) failures.push(text);
};

/** Loopback address i of a block (1 sockets, 2 posters, 3 account set-up). */
const addressOf = (block, i) => `127.${block}.${Math.floor(i / 250)}.${1 + (i % 250)}`;

/** Where HTTP calls come from: an address and a connection pool of their own. */
const endpoint = (block, i) => ({
  address: addressOf(block, i),
  agent: new Agent({ keepAlive: true, maxSockets: 1 }),
});

// ---- the service ----

let server = null;

/** The service's resident memory in MiB, from /proc. */
function rssMiB(pid) {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return m ? Number(m[1]) / 1024 : NaN;
  } catch {
    return NaN;
  }
}

// ---- HTTP calls, each account on its own address and connection pool ----

class HttpError extends Error {
  constructor(status, text, retryAfter) {
    super(`HTTP ${status} ${text}`);
    this.status = status;
    this.retryAfter = retryAfter;
  }
}

function call(from, method, path, body, token) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? "" : JSON.stringify(body);
    const headers = {
      "Content-Type": "application/json",
      "Content-Length": Buffer.byteLength(text),
    };
    if (token) headers.Authorization = `Bearer ${token}`;
    const req = request(
      {
        host: "127.0.0.1",
        port: server.port,
        localAddress: from.address,
        agent: from.agent,
        method,
        path: `/api/v1${path}`,
        headers,
        timeout: 30000,
      },
      (res) => {
        let data = "";
        res.setEncoding("utf8");
        res.on("data", (c) => (data += c));
        res.on("end", () => {
          if (res.statusCode >= 300)
            reject(new HttpError(res.statusCode, data, Number(res.headers["retry-after"] ?? 0)));
          else resolve(data ? JSON.parse(data) : null);
        });
        res.on("error", reject);
      },
    );
    req.on("timeout", () => req.destroy(new Error("timed out")));
    req.on("error", reject);
    req.end(text);
  });
}

/** A call that waits out the service's throttling (429 with Retry-After) a few times. */
async function patientCall(from, method, path, body, token) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await call(from, method, path, body, token);
    } catch (error) {
      if (!(error instanceof HttpError) || error.status !== 429 || attempt >= 5) throw error;
      await sleep(Math.min(60, Math.max(1, error.retryAfter)) * 1000);
    }
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- accounts and servers ----

async function makeAccount(i, run) {
  const account = { index: i, ...endpoint(3, i) };
  const email = `soak${i}.${run}@example.test`;
  const reg = await patientCall(account, "POST", "/auth/register", {
    username: `soak${i}`,
    email,
    password: "soak-password-1",
    accepted_terms: true,
  });
  const pair = await patientCall(account, "POST", "/auth/email/verify", {
    email,
    code: reg.dev_verification_code,
  });
  account.token = pair.access_token;
  return account;
}

/** Runs `work` over `items` with `width` at a time. */
async function inBatches(items, width, work) {
  const out = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: width }, async () => {
      while (next < items.length) {
        const k = next++;
        out[k] = await work(items[k], k);
      }
    }),
  );
  return out;
}

async function makeServer(owner, members, name) {
  const made = await patientCall(owner, "POST", "/servers", { name }, owner.token);
  const invite = await patientCall(owner, "POST", `/servers/${made.id}/invites`, {}, owner.token);
  await inBatches(members, 4, (m) =>
    patientCall(m, "POST", `/invites/${invite.code}/join`, undefined, m.token),
  );
  const channels = await patientCall(
    owner,
    "GET",
    `/servers/${made.id}/channels`,
    undefined,
    owner.token,
  );
  return channels.find((c) => c.channel_type === "text").id;
}

// ---- realtime clients that reconnect by themselves ----

const CONTENT = /"content":"(soak-[a-z]+-\d+-[a-z0-9]+)"/;

class Client {
  constructor(account, member, index) {
    this.account = account;
    this.address = addressOf(1, index);
    this.member = member; // of the posters' server
    this.seen = new Set();
    this.duplicates = 0;
    this.foreign = 0; // messages of a server this account is not in
    this.opens = 0;
    this.open = false;
    this.delay = 1000;
    this.connect();
  }

  connect() {
    if (this.stopped) return;
    const url = `ws://127.0.0.1:${server.port}/ws?token=${encodeURIComponent(this.account.token)}`;
    const ws = new WebSocket(url, { localAddress: this.address, perMessageDeflate: false });
    this.ws = ws;
    ws.on("open", () => {
      this.open = true;
      this.opens++;
      this.delay = 1000;
    });
    ws.on("message", (data) => this.receive(data.toString()));
    ws.on("error", () => {});
    ws.on("close", () => {
      this.open = false;
      if (this.stopped) return;
      setTimeout(() => this.connect(), this.delay);
      this.delay = Math.min(this.delay * 2, 15000);
    });
  }

  receive(text) {
    if (!text.includes('"op":"message.create"')) return;
    const m = CONTENT.exec(text);
    if (!m) return;
    const key = m[1];
    const insider = key.startsWith("soak-member-");
    if (insider !== this.member) {
      this.foreign++;
      return;
    }
    if (this.seen.has(key)) {
      this.duplicates++;
      return;
    }
    this.seen.add(key);
    const sent = sentAt.get(key);
    if (sent !== undefined && recording) latencies.push(performance.now() - sent);
  }

  stop() {
    this.stopped = true;
    this.ws.terminate();
  }
}

// ---- posting ----

const sentAt = new Map(); // content → when its POST was sent
const acknowledged = new Map(); // content → message id, for answers that arrived
const latencies = [];
let recording = false;
let posting = false;

/** Poster `from` (an endpoint with `account` and `index`) posts until told to stop. */
async function poster(from, channel, kind, interval = INTERVAL_MS) {
  const account = from.account;
  from.seq ??= 0; // numbers go on across phases, so every post's text is unique
  // Spread the first posts over one interval so the load is even.
  await sleep(Math.random() * interval);
  while (posting) {
    const content = `soak-${kind}-${from.index}-${from.seq++}`;
    const started = performance.now();
    sentAt.set(content, started);
    try {
      const message = await call(
        from,
        "POST",
        `/channels/${channel}/messages`,
        { content, client_nonce: `${content}-nonce`, reply_to_message_id: null, attachments: [] },
        account.token,
      );
      acknowledged.set(content, message.id);
    } catch {
      // Not acknowledged (the service is down or refused): it may or may not be stored.
    }
    await sleep(Math.max(0, interval - (performance.now() - started)));
  }
}

/** Posts one message from each poster and resolves when all are acknowledged. */
async function round(posters, channel, kind, tag) {
  const contents = [];
  await inBatches(posters, 16, async (from) => {
    const account = from.account;
    const content = `soak-${kind}-${from.index}-${tag}`;
    sentAt.set(content, performance.now());
    const message = await call(
      from,
      "POST",
      `/channels/${channel}/messages`,
      { content, client_nonce: `${content}-nonce`, reply_to_message_id: null, attachments: [] },
      account.token,
    );
    acknowledged.set(content, message.id);
    contents.push(content);
  });
  return contents;
}

/**
 * Waits until every member client has received `contents`, or until deliveries stop
 * arriving for 10 s (a backlog still draining is waited for, a lost delivery is not).
 */
async function settle(clients, contents) {
  const received = () => clients.reduce((n, c) => n + c.seen.size, 0);
  let last = received();
  let quietSince = performance.now();
  for (;;) {
    if (clients.every((c) => !c.member || contents.every((k) => c.seen.has(k)))) return;
    await sleep(200);
    const now = received();
    if (now !== last) {
      last = now;
      quietSince = performance.now();
    } else if (performance.now() - quietSince > 10000) return;
  }
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
}

// ---- the run ----

async function main() {
  const dataDir = mkdtempSync(join(tmpdir(), "zelvo-soak-"));
  const run = Date.now().toString(36);
  const line = (text) => console.log(`soak: ${text}`);
  try {
    server = await startService({ build, dataDir });

    const setupStart = performance.now();
    const members = await inBatches(
      Array.from({ length: ACCOUNTS }, (_, i) => i),
      4,
      (i) => makeAccount(i, run),
    );
    const outsiders = await inBatches(
      Array.from({ length: OUTSIDERS }, (_, i) => ACCOUNTS + i),
      4,
      (i) => makeAccount(i, run),
    );
    const channel = await makeServer(members[0], members.slice(1), "Soak");
    const otherChannel = await makeServer(outsiders[0], outsiders.slice(1), "Elsewhere");
    line(
      `${ACCOUNTS + OUTSIDERS} accounts and two servers made in ${((performance.now() - setupStart) / 1000).toFixed(0)} s`,
    );

    // Sockets: most spread over the members, the rest over the outsiders.
    const clients = [];
    const memberSockets = SOCKETS - OUTSIDER_SOCKETS;
    for (let k = 0; k < memberSockets; k++)
      clients.push(new Client(members[k % ACCOUNTS], true, k));
    for (let k = 0; k < OUTSIDER_SOCKETS; k++)
      clients.push(new Client(outsiders[k % OUTSIDERS], false, memberSockets + k));
    // Posters: the members' many devices, and one per outsider in the other server.
    const posters = Array.from({ length: POSTERS }, (_, p) => ({
      ...endpoint(2, p),
      index: p,
      account: members[p % ACCOUNTS],
    }));
    const outsiderPosters = outsiders.map((account, q) => ({
      ...endpoint(2, POSTERS + q),
      index: POSTERS + q,
      account,
    }));
    await until(() => clients.every((c) => c.open), 60000);
    check(
      clients.every((c) => c.open),
      `only ${clients.filter((c) => c.open).length}/${SOCKETS} sockets opened`,
    );
    await sleep(1000); // presence notices settle

    // 1. Steady load.
    line(
      `${SOCKETS} sockets open; ${POSTERS} posters for ${SECONDS} s, one post each per ${INTERVAL_MS} ms`,
    );
    const rss = [];
    const sampler = setInterval(() => rss.push(rssMiB(server.child.pid)), 1000);
    posting = true;
    recording = true;
    const loops = [
      ...posters.map((from) => poster(from, channel, "member")),
      ...outsiderPosters.map((from) => poster(from, otherChannel, "outsider")),
    ];
    await sleep(SECONDS * 1000);
    posting = false;
    await Promise.all(loops);
    const steadyMembers = [...acknowledged.keys()].filter((k) => k.startsWith("soak-member-"));
    await settle(clients, steadyMembers);
    recording = false;
    clearInterval(sampler);

    const memberClients = clients.filter((c) => c.member);
    const lost = memberClients.reduce(
      (n, c) => n + steadyMembers.filter((k) => !c.seen.has(k)).length,
      0,
    );
    const duplicated = clients.reduce((n, c) => n + c.duplicates, 0);
    const leaked = clients.reduce((n, c) => n + c.foreign, 0);
    const reopened = clients.filter((c) => c.opens > 1).length;
    latencies.sort((a, b) => a - b);
    // Flat memory: the last quarter of the run against the quarter after the first.
    const quarter = Math.max(1, Math.floor(rss.length / 4));
    const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
    const early = mean(rss.slice(quarter, 2 * quarter));
    const late = mean(rss.slice(-quarter));
    line(
      `${steadyMembers.length} messages acknowledged in ${SECONDS} s, ` +
        `${memberClients.length * steadyMembers.length} deliveries due: ` +
        `lost ${lost}, duplicated ${duplicated}, leaked ${leaked}, sockets dropped ${reopened}`,
    );
    line(
      `delivery latency p50 ${percentile(latencies, 50).toFixed(1)} ms, p99 ${percentile(latencies, 99).toFixed(1)} ms; ` +
        `service memory ${rss[0]?.toFixed(0)} → ${early.toFixed(0)} → ${late.toFixed(0)} MiB`,
    );
    check(lost === 0, `${lost} deliveries lost`);
    check(duplicated === 0, `${duplicated} deliveries duplicated`);
    check(leaked === 0, `${leaked} messages reached sockets outside their server`);
    check(reopened === 0, `${reopened} sockets were dropped during the steady load`);
    // Generous: caches and allocator arenas settle, but growth with every message shows.
    check(
      late <= early * 1.25 + 16,
      `memory grew from ${early.toFixed(0)} to ${late.toFixed(0)} MiB`,
    );

    // 2. Crash mid-load, restart, reconnect.
    posting = true;
    // Posting ten times faster, so that posts are in flight when the service dies.
    const crashLoops = posters.map((from) => poster(from, channel, "member", INTERVAL_MS / 10));
    await sleep(3000);
    await server.kill();
    const killedAt = performance.now();
    await sleep(500);
    await server.restart(); // the same port and data folder
    await until(() => clients.every((c) => c.open), 60000);
    const back = clients.filter((c) => c.open).length;
    line(
      `killed with SIGKILL under load; restarted; ${back}/${SOCKETS} sockets back by themselves ` +
        `${((performance.now() - killedAt) / 1000).toFixed(1)} s after the kill`,
    );
    check(back === SOCKETS, `only ${back}/${SOCKETS} sockets reconnected`);
    await sleep(2000);
    posting = false;
    await Promise.all(crashLoops);

    const duplicatesBefore = clients.reduce((n, c) => n + c.duplicates, 0);
    const last = await round(posters, channel, "member", "last");
    await settle(clients, last);
    const lostAfter = memberClients.reduce(
      (n, c) => n + last.filter((k) => !c.seen.has(k)).length,
      0,
    );
    const duplicatedAfter = clients.reduce((n, c) => n + c.duplicates, 0) - duplicatesBefore;
    line(
      `after the restart: ${last.length} messages to every member socket: lost ${lostAfter}, duplicated ${duplicatedAfter}`,
    );
    check(lostAfter === 0, `${lostAfter} deliveries lost after the restart`);
    check(duplicatedAfter === 0, `${duplicatedAfter} deliveries duplicated after the restart`);
    check(
      clients.reduce((n, c) => n + c.foreign, 0) === leaked,
      "messages leaked after the restart",
    );

    for (const c of clients) c.stop();
    for (const from of [...members, ...outsiders, ...posters, ...outsiderPosters])
      from.agent.destroy();
    await server.stop(); // the data folder is ours: it stays for the checks below
    server = null;

    // Every acknowledged message is stored, and the database is sound.
    const db = join(dataDir, "zelvo.sqlite3");
    const stored = new Set(
      execFileSync("sqlite3", [db, "SELECT content FROM messages"], {
        encoding: "utf8",
        maxBuffer: 1 << 28,
      })
        .split("\n")
        .filter(Boolean),
    );
    const missing = [...acknowledged.keys()].filter((k) => !stored.has(k));
    const integrity = execFileSync("sqlite3", [db, "PRAGMA integrity_check"], {
      encoding: "utf8",
    }).trim();
    line(
      `${acknowledged.size} acknowledged messages, ${missing.length} missing from the database; integrity_check: ${integrity}`,
    );
    check(
      missing.length === 0,
      `${missing.length} acknowledged messages are not stored, e.g. ${missing[0]}`,
    );
    check(integrity === "ok", `integrity_check: ${integrity}`);
  } finally {
    if (server) await server.kill();
    rmSync(dataDir, { recursive: true, force: true });
  }

  if (failures.length) {
    for (const f of failures) console.error(`soak: FAILED: ${f}`);
    process.exit(1);
  }
  line("ok");
  process.exit(0);
}

async function until(condition, ms) {
  const deadline = performance.now() + ms;
  while (!condition() && performance.now() < deadline) await sleep(100);
}

main().catch((error) => {
  console.error(error);
  if (server) server.child.kill("SIGKILL");
  process.exit(1);
});
