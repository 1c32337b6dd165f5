/**
 * Screen sharing from the desktop client: zelvo-client under Xvfb asks before it shows
 * the whole screen (its engine offers no choice), and a Chromium user in the same call
 * then receives moving pictures of that X screen.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { shoot } from "./browser";
import { colouredPixels, decodePng, sleep, waitFor } from "./host-client";
import { joinInDesktopClient, shootHost, startHostCall, type HostCall } from "./host-media";
import { inboundVideo, joinFromHeader, type MediaServer } from "./media";

/** The X screen the client runs on (see `Desktop`). */
const SCREEN = { width: 1600, height: 1000 };

describe("screen sharing from the desktop client", () => {
  let call: HostCall | undefined;

  beforeAll(async () => {
    call = await startHostCall({
      media: inject("media") as MediaServer,
      serverName: "Показ",
      // No fake devices: the screen must be the real X screen. Muted, the call needs no
      // microphone either.
      storage: { zelvo_voice_muted: "true" },
    });
  });

  afterAll(async () => {
    await call?.close();
  });

  it("asks first, then the other side sees the X screen", async () => {
    const { client, petr } = call!;
    const { page } = client;
    await joinFromHeader(petr, "Эфир");
    await joinInDesktopClient(page);

    const question = '[role="dialog"][aria-labelledby]';
    const dialogTitle = () =>
      page.$eval(question, (d) => d.querySelector("h2")?.textContent ?? "").catch(() => null);
    const ownTiles = () => page.$$eval(".media-tile", (tiles) => tiles.length);

    // Cancelled: nothing starts and nothing is said.
    await page.click('button[title="Показать экран"]');
    expect(await waitFor(dialogTitle, (t) => t !== null)).toBe("Показать весь экран?");
    await shootHost(page, "host-share-confirm");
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
    await shoot(petr, "host-share-received");
  });
});
