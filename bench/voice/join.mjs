// Voice benchmark: how long a join takes from the click to the call being up, with one
// and with seven people already in the channel, and the media server's CPU for each
// audio stream it forwards while eight people talk. Everything runs on this machine:
// LiveKit's server, zelvo-server, and Chromium users with fake microphones. Run it in a
// closed network namespace (scripts/bench does, through scripts/in-media-netns).
//
// usage: node bench/voice/join.mjs [build-dir]   (env: VOICE_BENCH_PEOPLE, default 8)
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { chromium } from "playwright-core";

const build = resolve(process.argv[2] ?? "build");
const root = resolve(import.meta.dirname, "..", "..");
const PEOPLE = Number(process.env.VOICE_BENCH_PEOPLE ?? 8);
const ROUNDS = 3; // joins measured per size, the median reported
const CPU_WINDOW_MS = 10_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TICKS = 100; // clock ticks per second of /proc/<pid>/stat on Linux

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

async function waitUntil(url, what) {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (
      await fetch(url).then(
        (r) => r.ok,
        () => false,
      )
    )
      return;
    await sleep(100);
  }
  throw new Error(`${what} did not answer`);
}

async function startMedia(dir) {
  const [port, tcp] = [await freePort(), await freePort()];
  const key = `API${randomBytes(6).toString("hex")}`;
  const secret = randomBytes(32).toString("hex");
  const config = join(dir, "livekit.yaml");
  writeFileSync(
    config,
    `port: ${port}\nbind_addresses: ["127.0.0.1"]\nrtc:\n  tcp_port: ${tcp}\n` +
      `  port_range_start: 46000\n  port_range_end: 46199\n  use_external_ip: false\n` +
      `  node_ip: 127.0.0.1\n  enable_loopback_candidate: true\nkeys:\n  ${key}: ${secret}\n` +
      `logging:\n  level: warn\n`,
    { mode: 0o600 },
  );
  const child = spawn(join(build, "livekit", "livekit-server"), ["--config", config], {
    stdio: "ignore",
  });
  await waitUntil(`http://127.0.0.1:${port}`, "livekit-server");
  return { child, url: `ws://127.0.0.1:${port}`, key, secret };
}

async function startService(dir, media) {
  const port = await freePort();
  const child = spawn(
    join(build, "server", "zelvo-server"),
    [
      "--listen",
      `127.0.0.1:${port}`,
      "--data-dir",
      dir,
      "--ui-dir",
      join(root, "ui/dist"),
      "--dev",
      "--no-address-limits",
    ],
    {
      stdio: "ignore",
      env: {
        ...process.env,
        ZELVO_LIVEKIT_URL: media.url,
        ZELVO_LIVEKIT_KEY: media.key,
        ZELVO_LIVEKIT_SECRET: media.secret,
      },
    },
  );
  const url = `http://127.0.0.1:${port}`;
  await waitUntil(`${url}/api/v1/client/bootstrap`, "zelvo-server");
  return { child, url };
}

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

/** A fake voice for every microphone: a gliding tone with a syllable-like swell. */
function voiceFile(dir) {
  const rate = 48_000;
  const samples = rate * 2;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) {
    const t = i / rate;
    const pitch = 180 + 60 * Math.sin(Math.PI * t);
    const v = 0.6 * (0.55 + 0.45 * Math.sin(6 * Math.PI * t)) * Math.sin(2 * Math.PI * pitch * t);
    wav.writeInt16LE(Math.round(v * 32767), 44 + i * 2);
  }
  const file = join(dir, "voice.wav");
  writeFileSync(file, wav);
  return file;
}

const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "zelvo-voice-bench-"));
  const media = await startMedia(dir);
  const service = await startService(join(dir, "data"), media);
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
      `--use-file-for-fake-audio-capture=${voiceFile(dir)}`,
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

    // Each talking microphone reaches the PEOPLE - 1 others through the server.
    await sleep(3_000);
    const before = cpuTicks(media.child.pid);
    await sleep(CPU_WINDOW_MS);
    const used = (cpuTicks(media.child.pid) - before) / TICKS; // CPU seconds
    const streams = people.filter((_, i) => talks(i)).length * (PEOPLE - 1);
    const percentPerStream = ((used / (CPU_WINDOW_MS / 1000)) * 100) / streams;

    const joinTwo = median(intoOne);
    const joinMany = median(intoMany);
    const rows = [
      {
        goal: "voice join, click to connected, 2 people",
        ours: Math.round(joinTwo),
        peer: null,
        unit: "ms",
        ratio: null,
        target: "< 1500 ms",
        met: joinTwo < 1500,
      },
      {
        goal: `voice join, click to connected, ${PEOPLE} people`,
        ours: Math.round(joinMany),
        peer: null,
        unit: "ms",
        ratio: null,
        target: "< 2500 ms",
        met: joinMany < 2500,
      },
      {
        goal: `media server CPU per forwarded audio stream (${streams} streams)`,
        ours: Number(percentPerStream.toFixed(3)),
        peer: null,
        unit: "% of a core",
        ratio: null,
        target: "< 0.5 % of a core",
        met: percentPerStream < 0.5,
      },
    ];
    for (const row of rows)
      console.log(`${row.goal}: ${row.ours} ${row.unit} (target ${row.target})`);
    const results = join(build, "bench", "results");
    mkdirSync(results, { recursive: true });
    writeFileSync(join(results, "voice.json"), JSON.stringify({ rows }, null, 2));
  } finally {
    await browser.close();
    service.child.kill("SIGTERM");
    media.child.kill("SIGTERM");
    await sleep(500);
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
