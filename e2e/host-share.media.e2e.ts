/**
 * Screen sharing from the desktop client: zelvo-client under Xvfb asks before it shows
 * the whole screen (its engine offers no choice), and a Chromium user in the same call
 * then receives moving pictures of that X screen.
 */
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { storedSession } from "./accounts";
import { Client, colouredPixels, decodePng, Desktop, sleep, waitFor } from "./host-client";
import {
  inboundVideo,
  joinFromHeader,
  launchMediaBrowser,
  openInDesktopClient,
  openVoiceClient,
  serviceMediaArgs,
  sharedVoiceChannel,
  type MediaServer,
} from "./media";
import { startService, type RunningService } from "./service";

/** The X screen the client runs on (see `Desktop`). */
const SCREEN = { width: 1600, height: 1000 };

describe("screen sharing from the desktop client", () => {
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
    } = await sharedVoiceChannel(service.url, "Показ", ["lena", "petr"]);

    desktop = await Desktop.start();
    dataHome = mkdtempSync(join(tmpdir(), "zelvo-host-share-"));
    // No fake devices: the screen must be the real X screen. Muted, the call needs no
    // microphone either.
    client = await Client.start(desktop, dataHome);
    const { page } = client;
    await openInDesktopClient(page, {
      zelvo_session: storedSession(lena),
      zelvo_active_server_id: serverId,
      zelvo_active_channel_id: voiceId,
      zelvo_voice_muted: "true",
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

  it("asks first, then the other side sees the X screen", async () => {
    await joinFromHeader(petr, "Эфир");
    const { page } = client!;
    await page.click(".chat-header .voice-pill");
    await page.waitForFunction(
      () => document.body.innerText.includes("Вы подключились к голосовому каналу: Эфир"),
      { timeout: 20_000 },
    );

    const question = '[role="dialog"][aria-labelledby]';
    const dialogTitle = () =>
      page.$eval(question, (d) => d.querySelector("h2")?.textContent ?? "").catch(() => null);
    const ownTiles = () => page.$$eval(".media-tile", (tiles) => tiles.length);

    // Cancelled: nothing starts and nothing is said.
    await page.click('button[title="Показать экран"]');
    expect(await waitFor(dialogTitle, (t) => t !== null)).toBe("Показать весь экран?");
    const shots = resolve(process.env.ZELVO_BUILD_DIR ?? "build", "screenshots");
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "host-share-confirm.png") as `${string}.png` });
    await page.evaluate(() =>
      [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')]
        .find((b) => b.textContent === "Отмена")!
        .click(),
    );
    await sleep(1_000);
    expect(await dialogTitle()).toBeNull();
    expect(await ownTiles()).toBe(0);
    expect(await page.evaluate(() => document.body.innerText.includes("Стрим экрана"))).toBe(false);

    // Confirmed: the whole screen goes out.
    await page.click('button[title="Показать экран"]');
    await waitFor(dialogTitle, (t) => t === "Показать весь экран?");
    await page.evaluate(() =>
      [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')]
        .find((b) => b.textContent === "Показать весь экран")!
        .click(),
    );
    await waitFor(ownTiles, (n) => n === 1, 20_000);

    const strip = petr.getByRole("region", { name: "Трансляции и камеры" });
    const tile = strip.locator("figure");
    await expect.poll(() => tile.count(), { timeout: 20_000 }).toBe(1);
    expect(await tile.locator("figcaption").textContent()).toBe("lena");
    await expect.poll(async () => (await inboundVideo(petr)).streams, { timeout: 20_000 }).toBe(1);
    const before = await inboundVideo(petr);
    await sleep(2_000);
    expect((await inboundVideo(petr)).frames - before.frames).toBeGreaterThan(5);

    // The pictures are the X screen: its shape, and the client's window drawn on it.
    const size = await waitFor(
      () =>
        tile
          .locator("video")
          .evaluate((v: HTMLVideoElement) => ({ width: v.videoWidth, height: v.videoHeight })),
      (s) => s.width > 0,
      15_000,
    );
    expect(size.width / size.height).toBeCloseTo(SCREEN.width / SCREEN.height, 1);
    const picture = decodePng(await tile.locator("video").screenshot());
    expect(colouredPixels(picture)).toBeGreaterThan(200);
    await petr.screenshot({ path: join(shots, "host-share-received.png") });
  });
});
