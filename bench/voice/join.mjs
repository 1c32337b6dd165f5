// Voice benchmark: how long a join takes from the click to the call being up, with one
// and with seven people already in the channel, and the media server's CPU for each
// audio stream it forwards while eight people talk. Everything runs on this machine:
// LiveKit's server, zelvo-server, and Chromium users with fake microphones. Run it in a
// closed network namespace (scripts/bench does, through scripts/in-media-netns).
//
// usage: node bench/voice/join.mjs [build-dir]   (env: VOICE_BENCH_PEOPLE, default 8)
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { chromium } from "playwright-core";
import { fakeVoiceFile } from "../../e2e/fake-voice.mjs";
import { startMediaServer } from "../../e2e/media-server.mjs";
import { row, writeResults } from "../realtime/results.mjs";
import { startService } from "../realtime/service.mjs";

const build = resolve(process.argv[2] ?? "build");
const root = resolve(import.meta.dirname, "..", "..");
const PEOPLE = Number(process.env.VOICE_BENCH_PEOPLE ?? 8);
const ROUNDS = 3; // joins measured per size, the median reported
const CPU_WINDOW_MS = 10_000;
const SETTLE_MS = 3_000; // after the last join, before the CPU window
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TICKS = 100; // clock ticks per second of /proc/<pid>/stat on Linux

async function api(base, method, path, token, body) {
  const res = await fetch(`${base}/api/v1${path}`, {
    method,
    headers: {
      "Content-Type": "application/json",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : undefined;
}

async function account(base, name) {
  const email = `${name}.${Date.now()}@bench.test`;
  const { dev_verification_code: code } = await api(base, "POST", "/auth/register", null, {
    username: name,
    email,
    password: "пароль-надёжный-1",
    accepted_terms: true,
  });
  const pair = await api(base, "POST", "/auth/email/verify", null, { email, code });
  return pair;
}

const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime
};

/** Records every peer connection a page makes, for inboundAudioBytes. */
const RECORD_PEERS = () => {
  const Native = window.RTCPeerConnection;
  window.__peers = [];
  window.RTCPeerConnection = class extends Native {
    constructor(config) {
      super(config);
      window.__peers.push(this);
    }
  };
};

/** Runs in a page: bytes received so far per inbound audio stream (by SSRC). */
async function inboundAudioBytes() {
  const bytes = {};
  for (const peer of window.__peers) {
    if (peer.connectionState !== "connected") continue;
    (await peer.getStats()).forEach((report) => {
      if (report.type === "inbound-rtp" && report.kind === "audio")
        bytes[report.ssrc] = Number(report.bytesReceived ?? 0);
    });
  }
  return bytes;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "zelvo-voice-bench-"));
  const media = await startMediaServer({ build, udpPorts: [46000, 46199] });
  const service = await startService({
    build,
    args: ["--ui-dir", join(root, "ui/dist"), "--no-address-limits"],
    env: {
      ZELVO_LIVEKIT_URL: media.url,
      ZELVO_LIVEKIT_KEY: media.key,
      ZELVO_LIVEKIT_SECRET: media.secret,
    },
  });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--use-fake-device-for-media-stream",
      "--use-fake-ui-for-media-stream",
      "--allow-loopback-in-peer-connection",
      "--autoplay-policy=no-user-gesture-required",
      `--use-file-for-fake-audio-capture=${fakeVoiceFile(dir)}`,
    ],
  });
  try {
    const people = [];
    for (let i = 0; i < PEOPLE; i++) people.push(await account(service.url, `bench${i}`));
    const owner = people[0].access_token;
    const { id: serverId } = await api(service.url, "POST", "/servers", owner, { name: "Bench" });
    const { id: channelId } = await api(
      service.url,
      "POST",
      `/servers/${serverId}/channels`,
      owner,
      {
        name: "Эфир",
        channel_type: "voice",
      },
    );
    const { code } = await api(service.url, "POST", `/servers/${serverId}/invites`, owner, {});
    for (const p of people.slice(1))
      await api(service.url, "POST", `/invites/${encodeURIComponent(code)}/join`, p.access_token);

    // Three people talk (the two of the small call and the one who joins the big one);
    // the others sit in the call muted, so eight browsers fit on a small machine.
    const talks = (i) => i <= 1 || i === PEOPLE - 1;
    const pages = [];
    for (const [i, p] of people.entries()) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      await context.addInitScript(RECORD_PEERS);
      await context.addInitScript(
        ({ session, serverId, channelId, muted }) => {
          localStorage.setItem("zelvo_session", session);
          localStorage.setItem("zelvo_active_server_id", serverId);
          localStorage.setItem("zelvo_active_channel_id", channelId);
          localStorage.setItem("zelvo_voice_muted", String(muted));
          // Eight pages share two cores: the tone needs no echo or noise processing.
          localStorage.setItem(
            "zelvo_voice_prefs",
            JSON.stringify({
              noiseSuppression: false,
              echoCancellation: false,
              autoGainControl: false,
            }),
          );
        },
        {
          session: JSON.stringify({ accessToken: p.access_token, refreshToken: p.refresh_token }),
          serverId,
          channelId,
          muted: !talks(i),
        },
      );
      const page = await context.newPage();
      await page.goto(service.url);
      await page.locator('.chat-header__name[title="Эфир"]').waitFor({ timeout: 30_000 });
      pages.push(page);
    }

    const pill = (page, name) => page.locator(".chat-header").getByRole("button", { name });
    /**
     * Click → connected (the join is over and the leave button shows), in milliseconds.
     * A join the media server could not complete (a machine busy enough to time out ICE)
     * is clicked again, and the time counts from the first click.
     */
    async function joinCall(page) {
      const started = performance.now();
      for (let attempt = 1; ; attempt++) {
        await pill(page, "Войти в голос").click();
        const joined = pill(page, "Выйти из голоса");
        const failed = page.getByText("Не удалось подключиться к голосу:");
        await joined.or(failed).first().waitFor({ timeout: 60_000 });
        if (await joined.count()) return performance.now() - started;
        const text = await failed.first().innerText();
        if (attempt === 3) throw new Error(`three joins failed, the last with: ${text}`);
        console.log(`  (a join failed and is tried again: ${text})`);
      }
    }
    async function leave(page) {
      await pill(page, "Выйти из голоса").click({ timeout: 60_000 });
      await pill(page, "Войти в голос").waitFor();
    }

    // The first join also loads the media client library; measure warm joins only.
    await joinCall(pages[1]);
    await leave(pages[1]);

    await joinCall(pages[0]);
    const intoOne = [];
    for (let r = 0; r < ROUNDS; r++) {
      intoOne.push(await joinCall(pages[1]));
      await leave(pages[1]);
    }
    for (const page of pages.slice(1, PEOPLE - 1)) await joinCall(page);
    const last = pages[PEOPLE - 1];
    await joinCall(last);
    await leave(last);
    const intoMany = [];
    for (let r = 0; r < ROUNDS; r++) {
      intoMany.push(await joinCall(last));
      if (r < ROUNDS - 1) await leave(last);
    }

    // Each talking microphone reaches the PEOPLE - 1 others through the server. The
    // streams counted are those whose bytes grew in some page during the window.
    const expected = people.filter((_, i) => talks(i)).length * (PEOPLE - 1);
    // The server's CPU second by second from the last join on, printed to show how long
    // a join's own work lasts.
    const trace = [];
    let ticks = cpuTicks(media.process.pid);
    const tracer = setInterval(() => {
      const now = cpuTicks(media.process.pid);
      trace.push(now - ticks);
      ticks = now;
    }, 1000);
    await sleep(SETTLE_MS);
    const received = () => Promise.all(pages.map((page) => page.evaluate(inboundAudioBytes)));
    const bytesBefore = await received();
    const before = cpuTicks(media.process.pid);
    await sleep(CPU_WINDOW_MS);
    const used = (cpuTicks(media.process.pid) - before) / TICKS; // CPU seconds
    clearInterval(tracer);
    console.log(
      `media server CPU per second after the last join (% of a core): ${trace.join(" ")}`,
    );
    const bytesAfter = await received();
    const streams = bytesAfter.reduce(
      (n, page, k) =>
        n +
        Object.entries(page).filter(([ssrc, bytes]) => bytes > (bytesBefore[k][ssrc] ?? 0)).length,
      0,
    );
    const percentPerStream = ((used / (CPU_WINDOW_MS / 1000)) * 100) / Math.max(streams, 1);

    const joinTwo = median(intoOne);
    const joinMany = median(intoMany);
    const rows = [
      row(
        "voice join, click to connected, 2 people",
        Math.round(joinTwo),
        null,
        "ms",
        "< 1500 ms",
        joinTwo < 1500,
      ),
      row(
        `voice join, click to connected, ${PEOPLE} people`,
        Math.round(joinMany),
        null,
        "ms",
        "< 2500 ms",
        joinMany < 2500,
      ),
      row(
        `media server CPU per forwarded audio stream (${streams} of ${expected} streams flowing)`,
        Number(percentPerStream.toFixed(3)),
        null,
        "% of a core",
        "< 0.5 % of a core",
        streams === expected && percentPerStream < 0.5,
      ),
    ];
    for (const r of rows) console.log(`${r.goal}: ${r.ours} ${r.unit} (target ${r.target})`);
    writeResults(build, "voice", rows);
  } finally {
    await browser.close();
    await service.stop();
    await media.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
