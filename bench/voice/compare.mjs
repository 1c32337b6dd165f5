// Tuning aid (not part of make bench): the media server's CPU with 8 people in a call
// (3 talking), for several server settings side by side. The same browsers leave the
// call, the media server is started again with the next variant on the same ports, they
// join again, and after a settling time its CPU is read from /proc over a window.
// Variants rotate each round, so a drift of the machine's load spreads over all of them.
//
// usage: node bench/voice/compare.mjs BUILD VARIANTS.json   (env: ROUNDS, WINDOW_MS, SETTLE_MS)
// VARIANTS.json: [{"name": "…", "flags": [livekit-server flags…], "env": {…}, "pprof": port}]
// where "pprof", with "--debug_handler.port" of the same port among the flags, saves a CPU
// profile of each window to /tmp/media/NAME-ROUND.pprof (go tool pprof reads it).
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { setPriority, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { fakeVoiceFile } from "../../e2e/fake-voice.mjs";
import { startMediaServer } from "../../e2e/media-server.mjs";
import { startService } from "../realtime/service.mjs";

const build = resolve(process.argv[2] ?? "build");
const variants = JSON.parse(readFileSync(process.argv[3], "utf8"));
const root = resolve(import.meta.dirname, "..", "..");
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const WINDOW_MS = Number(process.env.WINDOW_MS ?? 10_000);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 5_000);
const PEOPLE = 8;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]);
};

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

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "zelvo-voice-compare-"));
  let address = null; // the first server's ports and keys, which every variant takes over
  const startMedia = async (variant) => {
    const started = await startMediaServer({
      build,
      udpPorts: [46000, 46199],
      flags: variant.flags,
      env: variant.env,
      reuse: address,
    });
    address ??= started;
    // The machine is shared: at a raised priority the server handles each packet when
    // it arrives, as it would on a quiet machine, instead of in the batches a starved
    // process sees (which hide the cost of waking up for every packet).
    for (const task of readdirSync(`/proc/${started.process.pid}/task`))
      setPriority(Number(task), Number(process.env.MEDIA_NICE ?? -10));
    return started;
  };
  let media = await startMedia(variants[0]);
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
    for (let i = 0; i < PEOPLE; i++) {
      const email = `cmp${i}.${Date.now()}@bench.test`;
      const { dev_verification_code: code } = await api(
        service.url,
        "POST",
        "/auth/register",
        null,
        {
          username: `cmp${i}`,
          email,
          password: "пароль-надёжный-1",
          accepted_terms: true,
        },
      );
      people.push(await api(service.url, "POST", "/auth/email/verify", null, { email, code }));
    }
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
    const talks = (i) => i <= 1 || i === PEOPLE - 1;
    const pages = [];
    for (const [i, p] of people.entries()) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      await context.addInitScript(() => {
        const Native = window.RTCPeerConnection;
        window.__peers = [];
        window.RTCPeerConnection = class extends Native {
          constructor(config) {
            super(config);
            window.__peers.push(this);
          }
        };
      });
      await context.addInitScript(
        ({ session, serverId, channelId, muted }) => {
          // The stored session is refreshed as the page runs: keep it over reloads.
          if (!localStorage.getItem("zelvo_session"))
            localStorage.setItem("zelvo_session", session);
          localStorage.setItem("zelvo_active_server_id", serverId);
          localStorage.setItem("zelvo_active_channel_id", channelId);
          localStorage.setItem("zelvo_voice_muted", String(muted));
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
    const join1 = async (page) => {
      for (let attempt = 1; ; attempt++) {
        await pill(page, "Войти в голос").click();
        const joined = pill(page, "Выйти из голоса");
        const failed = page.getByText("Не удалось подключиться к голосу:");
        await joined.or(failed).first().waitFor({ timeout: 60_000 });
        if (await joined.count()) return;
        const text = await failed.first().innerText();
        console.log(`  (a join failed: ${text})`);
        if (attempt === 3) throw new Error(text);
        await sleep(1000);
      }
    };
    const leave = async (page) => {
      await pill(page, "Выйти из голоса").click({ timeout: 60_000 });
      await pill(page, "Войти в голос").waitFor();
    };
    const inbound = (page) =>
      page.evaluate(async () => {
        const out = {};
        for (const peer of window.__peers) {
          if (peer.connectionState !== "connected") continue;
          (await peer.getStats()).forEach((r) => {
            if (r.type === "inbound-rtp" && r.kind === "audio")
              out[r.ssrc] = Number(r.bytesReceived ?? 0);
          });
        }
        return out;
      });

    const samples = new Map(variants.map((v) => [v.name, []]));
    let joined = false;
    for (let round = 0; round < ROUNDS; round++) {
      const order = variants.map((_, k) => variants[(k + round) % variants.length]);
      for (const variant of order) {
        if (joined) {
          for (const page of pages) await leave(page);
          await media.stop();
          media = await startMedia(variant);
          // A page that was in a call with the previous server does not join the next
          // one reliably: each variant starts from freshly loaded pages.
          for (const page of pages) {
            await page.reload();
            await page.locator('.chat-header__name[title="Эфир"]').waitFor({ timeout: 30_000 });
          }
        }
        for (const page of pages) await join1(page);
        joined = true;
        await sleep(SETTLE_MS);
        const before = await Promise.all(pages.map(inbound));
        const t0 = cpuTicks(media.process.pid);
        const profile = variant.pprof
          ? fetch(
              `http://127.0.0.1:${variant.pprof}/debug/pprof/profile?seconds=${WINDOW_MS / 1000}`,
            )
              .then((r) => r.arrayBuffer())
              .then((b) =>
                writeFileSync(`/tmp/media/${variant.name}-${round}.pprof`, Buffer.from(b)),
              )
          : null;
        await sleep(WINDOW_MS);
        await profile;
        const used = (cpuTicks(media.process.pid) - t0) / 100;
        const after = await Promise.all(pages.map(inbound));
        let streams = 0;
        for (const [k, page] of after.entries())
          for (const [ssrc, bytes] of Object.entries(page))
            if (bytes > (before[k][ssrc] ?? 0)) streams++;
        const percent = (used / (WINDOW_MS / 1000)) * 100;
        const perStream = percent / Math.max(streams, 1);
        samples.get(variant.name).push(perStream);
        console.log(
          `round ${round + 1} ${variant.name.padEnd(24)} ${percent.toFixed(2)} % of a core, ${streams} streams flowing, ${perStream.toFixed(3)} %/stream`,
        );
      }
    }
    console.log("\nper stream, median (all samples):");
    for (const [name, xs] of samples) {
      const sorted = [...xs].sort((a, b) => a - b);
      console.log(
        `${name.padEnd(24)} ${sorted[Math.floor(sorted.length / 2)].toFixed(3)}  (${xs.map((x) => x.toFixed(3)).join(", ")})`,
      );
    }
  } finally {
    await browser.close();
    await service.stop();
    await media?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
