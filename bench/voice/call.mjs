// The call both voice benchmarks hold: people with confirmed accounts in one server's
// voice channel "Эфир", each in a headless Chromium page with a fake microphone, some of
// them talking, and the means to join, leave, read what each page receives and read the
// media server's CPU time.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { chromium } from "playwright-core";
import { fakeVoiceFile } from "../../e2e/fake-voice.mjs";
import { registerConfirmed, serviceCall } from "../../e2e/service-api.mjs";
import { startService } from "../realtime/service.mjs";

const root = resolve(import.meta.dirname, "..", "..");
const CHANNEL = "Эфир";
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** CPU seconds (user and system) a process has used so far, from /proc. */
export function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in clock ticks
}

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
async function readInboundAudioBytes() {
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

const inboundAudio = (pages) => Promise.all(pages.map((p) => p.evaluate(readInboundAudioBytes)));

/**
 * The media server's CPU while the call runs for `ms`: in % of a core, with the number of
 * inbound audio streams, over all pages, whose bytes grew meanwhile.
 */
export async function forwardingLoad(pages, pid, ms) {
  const before = await inboundAudio(pages);
  const start = cpuSeconds(pid);
  await sleep(ms);
  const used = cpuSeconds(pid) - start;
  const after = await inboundAudio(pages);
  const streams = after.reduce(
    (n, page, k) =>
      n + Object.entries(page).filter(([ssrc, bytes]) => bytes > (before[k][ssrc] ?? 0)).length,
    0,
  );
  return { percent: (used / (ms / 1000)) * 100, streams };
}

const pill = (page, name) => page.locator(".chat-header").getByRole("button", { name });

/**
 * Click → connected (the join is over and the leave button shows), in milliseconds.
 * A join the media server could not complete (a machine busy enough to time out ICE) is
 * clicked again, and the time counts from the first click.
 */
export async function joinCall(page) {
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

export async function leaveCall(page) {
  await pill(page, "Выйти из голоса").click({ timeout: 60_000 });
  await pill(page, "Войти в голос").waitFor();
}

/** Loads (or reloads) a page until the voice channel is open in it. */
export async function openChannel(page, url) {
  if (url) await page.goto(url);
  else await page.reload();
  await page.locator(`.chat-header__name[title="${CHANNEL}"]`).waitFor({ timeout: 30_000 });
}

/** Accounts `prefix`0…`prefix`N-1, all members of one server with the voice channel. */
async function voiceChannel(base, prefix, count) {
  const people = [];
  for (let i = 0; i < count; i++)
    people.push(
      await registerConfirmed(base, `${prefix}${i}`, `${prefix}${i}.${Date.now()}@bench.test`),
    );
  const owner = people[0].access_token;
  const { id: serverId } = await serviceCall(base, "POST", "/servers", owner, { name: "Bench" });
  const { id: channelId } = await serviceCall(
    base,
    "POST",
    `/servers/${serverId}/channels`,
    owner,
    {
      name: CHANNEL,
      channel_type: "voice",
    },
  );
  const { code } = await serviceCall(base, "POST", `/servers/${serverId}/invites`, owner, {});
  for (const p of people.slice(1))
    await serviceCall(base, "POST", `/invites/${encodeURIComponent(code)}/join`, p.access_token);
  return { people, serverId, channelId };
}

/**
 * Starts zelvo-server with its voice tokens pointing at `media`, and a browser with one
 * page per person, each signed in with the voice channel open; person i talks when
 * `talks(i)`, the others sit in the call muted. `close` stops what this started.
 */
export async function startCall({ build, media, people: count, prefix, talks }) {
  const dir = mkdtempSync(join(tmpdir(), "zelvo-voice-bench-"));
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
  const close = async () => {
    await browser.close();
    await service.stop();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const { people, serverId, channelId } = await voiceChannel(service.url, prefix, count);
    const pages = [];
    for (const [i, p] of people.entries()) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      await context.addInitScript(RECORD_PEERS);
      await context.addInitScript(
        ({ session, serverId, channelId, muted }) => {
          // The stored session is refreshed as the page runs: keep it over reloads.
          if (!localStorage.getItem("zelvo_session"))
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
      await openChannel(page, service.url);
      pages.push(page);
    }
    return { pages, close };
  } catch (error) {
    await close();
    throw error;
  }
}
