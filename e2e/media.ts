/**
 * Media tests: LiveKit's server on this machine, a service that hands out its tokens,
 * Chromium with fake capture devices, and the audio statistics of a page's peer
 * connections. These suites run inside a closed network namespace (scripts/in-media-netns).
 */
import { createHmac } from "node:crypto";
import { join, resolve } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import type { Page as HostPage } from "puppeteer-core";
import { newAccount, serviceCall, type Account } from "./accounts";
import { fakeVoiceFile } from "./fake-voice.mjs";
import { startMediaServer as startMedia, type MediaServer } from "./media-server.mjs";

const root = resolve(import.meta.dirname, "..");
const buildDir = join(root, process.env.ZELVO_BUILD_DIR ?? "build");

/** Chromium's switches for calls without devices or prompts, on loopback only. */
export const FAKE_MEDIA_SWITCHES = [
  "--use-fake-device-for-media-stream",
  "--use-fake-ui-for-media-stream",
  "--allow-loopback-in-peer-connection",
];

export type { MediaServer } from "./media-server.mjs";
export { fakeVoiceFile } from "./fake-voice.mjs";

/** Starts LiveKit's server on free ports with a fresh key pair, bound to 127.0.0.1. */
export const startMediaServer = (): Promise<MediaServer> =>
  startMedia({ build: buildDir, log: process.env.ZELVO_E2E_LOG ? "inherit" : undefined });

/** The service's flags that point its voice tokens at `media`. */
export const serviceMediaArgs = (media: MediaServer) => [
  "--livekit-url",
  media.url,
  "--livekit-key",
  media.key,
  "--livekit-secret",
  media.secret,
];

const base64url = (data: string | Buffer) => Buffer.from(data).toString("base64url");

/** A media token signed like the service signs them, with the claims given. */
export function signMediaToken(secret: string, claims: Record<string, unknown>): string {
  const input = `${base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }))}.${base64url(JSON.stringify(claims))}`;
  return `${input}.${createHmac("sha256", secret).update(input).digest("base64url")}`;
}

/** The claims of a token (not checked). */
export const tokenClaims = (token: string): Record<string, unknown> =>
  JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString()) as Record<string, unknown>;

/** The media server's own check of a token: the HTTP status it answers. */
export async function validateToken(media: MediaServer, token: string): Promise<number> {
  const http = media.url.replace(/^ws/, "http");
  const res = await fetch(`${http}/rtc/validate?access_token=${encodeURIComponent(token)}`);
  return res.status;
}

/** Who is in a room, asked of the media server's room service with an admin token. */
export async function roomParticipants(media: MediaServer, room: string): Promise<string[]> {
  const now = Math.floor(Date.now() / 1000);
  const admin = signMediaToken(media.secret, {
    iss: media.key,
    nbf: now - 5,
    exp: now + 60,
    video: { roomAdmin: true, roomList: true, room },
  });
  const http = media.url.replace(/^ws/, "http");
  const res = await fetch(`${http}/twirp/livekit.RoomService/ListParticipants`, {
    method: "POST",
    headers: { Authorization: `Bearer ${admin}`, "Content-Type": "application/json" },
    body: JSON.stringify({ room }),
  });
  if (!res.ok) return [];
  const body = (await res.json()) as { participants?: { identity: string }[] };
  return (body.participants ?? []).map((p) => p.identity).sort();
}

/** Chromium with fake microphone and camera, granting capture without asking. */
export function launchMediaBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--autoplay-policy=no-user-gesture-required",
      ...FAKE_MEDIA_SWITCHES,
      `--use-file-for-fake-audio-capture=${fakeVoiceFile()}`,
    ],
  });
}

/**
 * Keeps every peer connection the page makes in `window.__peers`, so a test can read
 * their statistics. Install before the page's own scripts run.
 */
export const RECORD_PEERS = () => {
  const Native = window.RTCPeerConnection;
  const peers: RTCPeerConnection[] = [];
  (window as unknown as { __peers: RTCPeerConnection[] }).__peers = peers;
  window.RTCPeerConnection = class extends Native {
    constructor(config?: RTCConfiguration) {
      super(config);
      peers.push(this);
    }
  } as typeof RTCPeerConnection;
};

export interface InboundAudio {
  /** Inbound audio streams with at least one packet. */
  streams: number;
  bytes: number;
  energy: number;
}

/** Runs in a page: the audio it received so far, summed over its peer connections. */
export async function readInboundAudio(): Promise<InboundAudio> {
  const peers = (window as unknown as { __peers?: RTCPeerConnection[] }).__peers ?? [];
  const total = { streams: 0, bytes: 0, energy: 0 };
  for (const peer of peers) {
    if (peer.connectionState === "closed") continue;
    const stats = await peer.getStats();
    stats.forEach((report: Record<string, unknown>) => {
      if (report.type !== "inbound-rtp" || report.kind !== "audio") return;
      const bytes = Number(report.bytesReceived ?? 0);
      if (bytes > 0) total.streams += 1;
      total.bytes += bytes;
      total.energy += Number(report.totalAudioEnergy ?? 0);
    });
  }
  return total;
}

export interface InboundVideo {
  /** Inbound video streams that decoded at least one frame. */
  streams: number;
  /** Frames decoded so far, over every inbound video stream. */
  frames: number;
}

/** Runs in a page: the video it decoded so far, summed over its peer connections. */
export async function readInboundVideo(): Promise<InboundVideo> {
  const peers = (window as unknown as { __peers?: RTCPeerConnection[] }).__peers ?? [];
  const total = { streams: 0, frames: 0 };
  for (const peer of peers) {
    if (peer.connectionState === "closed") continue;
    const stats = await peer.getStats();
    stats.forEach((report: Record<string, unknown>) => {
      if (report.type !== "inbound-rtp" || report.kind !== "video") return;
      const frames = Number(report.framesDecoded ?? 0);
      if (frames > 0) total.streams += 1;
      total.frames += frames;
    });
  }
  return total;
}

/** The video a Playwright page decoded so far. */
export const inboundVideo = (page: Page): Promise<InboundVideo> => page.evaluate(readInboundVideo);

/** The audio a Playwright page received so far. */
export const inboundAudio = (page: Page): Promise<InboundAudio> => page.evaluate(readInboundAudio);

/** The interface signed in as `account` with `channelId` open, its peer connections recorded. */
export async function openVoiceClient(
  browser: Browser,
  serviceUrl: string,
  session: string,
  serverId: string,
  channelId: string,
  options: { userAgent?: string; initScripts?: (() => void)[] } = {},
): Promise<Page> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    ...(options.userAgent ? { userAgent: options.userAgent } : {}),
  });
  for (const script of options.initScripts ?? []) await context.addInitScript(script);
  await context.addInitScript(RECORD_PEERS);
  await context.addInitScript(
    ({ session, serverId, channelId }) => {
      if (localStorage.getItem("zelvo_session")) return;
      localStorage.setItem("zelvo_session", session);
      localStorage.setItem("zelvo_active_server_id", serverId);
      localStorage.setItem("zelvo_active_channel_id", channelId);
    },
    { session, serverId, channelId },
  );
  const page = await context.newPage();
  await page.goto(serviceUrl);
  await page.getByRole("img", { name: "Realtime", exact: true }).waitFor();
  return page;
}

/** Presses the chat header's join button and waits until the call is up. */
export async function joinFromHeader(page: Page, channelName: string): Promise<void> {
  await page.locator(`.chat-header__name[title="${channelName}"]`).waitFor();
  await page.locator(".chat-header").getByRole("button", { name: "Войти в голос" }).click();
  await page.getByText(`Вы подключились к голосовому каналу: ${channelName}`).waitFor();
}

/** The people listed under the joined channel's row, by name as shown. */
export const channelRowPeople = (page: Page) =>
  page
    .getByRole("list", { name: "Каналы" })
    .getByRole("list", { name: "Участники голоса" })
    .locator(".voice-people__row");

/** The names listed under the joined channel's row, as shown. */
export const channelRowNames = (page: Page) =>
  channelRowPeople(page).locator(".voice-people__name").allTextContents();

/**
 * Two new accounts on `serviceUrl` sharing a server named `serverName` with the voice
 * channel "Эфир": the first made both, the second joined by invite.
 */
export async function sharedVoiceChannel(
  serviceUrl: string,
  serverName: string,
  names: [string, string],
): Promise<{ owner: Account; guest: Account; serverId: string; voiceId: string }> {
  const [owner, guest] = await Promise.all(names.map((name) => newAccount(serviceUrl, name)));
  const call = <T>(token: string, method: string, path: string, body?: unknown) =>
    serviceCall<T>(serviceUrl, method, path, token, body);
  const { id: serverId } = await call<{ id: string }>(owner.accessToken, "POST", "/servers", {
    name: serverName,
  });
  const { id: voiceId } = await call<{ id: string }>(
    owner.accessToken,
    "POST",
    `/servers/${serverId}/channels`,
    { name: "Эфир", channel_type: "voice" },
  );
  const invite = await call<{ code: string }>(
    owner.accessToken,
    "POST",
    `/servers/${serverId}/invites`,
    {},
  );
  await call(guest.accessToken, "POST", `/invites/${encodeURIComponent(invite.code)}/join`);
  return { owner, guest, serverId, voiceId };
}

/**
 * Puts `settings` (the stored session, the channel to open, …) into the desktop
 * client's storage and reloads it, until the channel "Эфир" is open.
 */
export async function openInDesktopClient(
  page: HostPage,
  settings: Record<string, string>,
): Promise<void> {
  await page.evaluate((entries) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, settings);
  await page.reload();
  await page.waitForSelector('.chat-header__name[title="Эфир"]', { timeout: 20_000 });
}
