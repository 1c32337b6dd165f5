/**
 * Voice in the desktop client: zelvo-client under Xvfb, its web engine given fake
 * devices by Chromium's own switches, joins the channel a Chromium user is in, and sound
 * goes both ways through LiveKit's server.
 */
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { storedSession } from "./accounts";
import { Client, Desktop, sleep, waitFor } from "./host-client";
import {
  FAKE_MEDIA_SWITCHES,
  fakeVoiceFile,
  inboundAudio,
  joinFromHeader,
  launchMediaBrowser,
  openInDesktopClient,
  openVoiceClient,
  readInboundAudio,
  RECORD_PEERS,
  serviceMediaArgs,
  sharedVoiceChannel,
  type MediaServer,
} from "./media";
import { startService, type RunningService } from "./service";

describe("voice in the desktop client", () => {
  // The interface inside the client talks to the address it was built with.
  const BUILT_FOR_PORT = 8787;
  let desktop: Desktop;
  let dataHome: string;
  let service: RunningService;
  let client: Client | undefined;
  let browser: Browser;
  let petr: Page;

  beforeAll(async () => {
    const media = inject("media") as MediaServer;
    service = await startService(serviceMediaArgs(media), BUILT_FOR_PORT);
    const {
      owner: lena,
      guest: petrAccount,
      serverId,
      voiceId,
    } = await sharedVoiceChannel(service.url, "Дача", ["lena", "petr"]);

    desktop = await Desktop.start();
    dataHome = mkdtempSync(join(tmpdir(), "zelvo-host-voice-"));
    // The client hands switches found in this variable on to its web engine.
    client = await Client.start(desktop, dataHome, {
      QTWEBENGINE_CHROMIUM_FLAGS: [
        ...FAKE_MEDIA_SWITCHES,
        `--use-file-for-fake-audio-capture=${fakeVoiceFile()}`,
      ].join(" "),
    });
    const { page } = client;
    await page.evaluateOnNewDocument(RECORD_PEERS);
    await openInDesktopClient(page, {
      zelvo_session: storedSession(lena),
      zelvo_active_server_id: serverId,
      zelvo_active_channel_id: voiceId,
    });

    browser = await launchMediaBrowser();
    petr = await openVoiceClient(
      browser,
      service.url,
      storedSession(petrAccount),
      serverId,
      voiceId,
    );
  });

  afterAll(async () => {
    await browser?.close();
    await client?.kill();
    await desktop?.close();
    await service?.stop();
    if (dataHome) rmSync(dataHome, { recursive: true, force: true });
  });

  it("joins the channel a browser user is in, and sound flows both ways", async () => {
    await joinFromHeader(petr, "Эфир");
    const { page } = client!;
    await page.click(".chat-header .voice-pill");
    await page
      .waitForFunction(
        () => document.body.innerText.includes("Вы подключились к голосовому каналу: Эфир"),
        { timeout: 20_000 },
      )
      .catch(async (error: unknown) => {
        // Say what the client showed instead.
        const notice = await page.$eval(".chat-panel", (e) => (e as HTMLElement).innerText);
        throw new Error(`${String(error)}; the chat panel read: ${notice.slice(0, 300)}`);
      });

    const received = () => page.evaluate(readInboundAudio);
    await waitFor(received, (a) => a.streams === 1, 20_000);
    await waitFor(
      () => inboundAudio(petr),
      (a) => a.streams === 1,
      20_000,
    );
    const [hostBefore, petrBefore] = [await received(), await inboundAudio(petr)];
    await sleep(2_000);
    const [hostAfter, petrAfter] = [await received(), await inboundAudio(petr)];
    expect(hostAfter.bytes - hostBefore.bytes).toBeGreaterThan(2_000);
    expect(hostAfter.energy).toBeGreaterThan(hostBefore.energy);
    expect(petrAfter.bytes - petrBefore.bytes).toBeGreaterThan(2_000);
    expect(petrAfter.energy).toBeGreaterThan(petrBefore.energy);

    // Both see each other in the call.
    const names = await page.$$eval(".voice-people__name", (els) => els.map((e) => e.textContent));
    expect(names.sort()).toEqual(["lena (вы)", "petr"]);
    const shots = resolve(process.env.ZELVO_BUILD_DIR ?? "build", "screenshots");
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "host-voice.png") as `${string}.png` });
  });
});
