/**
 * Screen sharing and the camera between people in Chromium against zelvo-server and
 * LiveKit's server: what one shares arrives as decoded video on the other side and goes
 * away when stopped; the desktop host's share picker (its bridge faked in the page) and
 * the whole-screen question of the Linux client.
 */
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Locator, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { shoot } from "./browser";
import { sharedServer } from "./chat";
import { inboundVideo, joinFromHeader, launchMediaBrowser, openVoiceClient } from "./media";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const WINDOWS_UA =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0";

/**
 * The bridge the desktop host injects, as a stand-in: two screens and two windows with
 * drawn thumbnails, every call written down in `window.__hostCalls`.
 */
const FAKE_HOST = () => {
  const calls: string[] = [];
  const scope = window as unknown as Record<string, unknown>;
  scope.__hostCalls = calls;
  const picture = (hue: number, label: string) => {
    const canvas = document.createElement("canvas");
    canvas.width = 320;
    canvas.height = 180;
    const g = canvas.getContext("2d")!;
    const fill = g.createLinearGradient(0, 0, 320, 180);
    fill.addColorStop(0, `hsl(${hue} 55% 42%)`);
    fill.addColorStop(1, `hsl(${hue + 50} 55% 18%)`);
    g.fillStyle = fill;
    g.fillRect(0, 0, 320, 180);
    g.fillStyle = "rgba(255,255,255,0.85)";
    g.fillRect(0, 0, 320, 16);
    g.fillStyle = "rgba(255,255,255,0.18)";
    for (let i = 0; i < 5; i++) g.fillRect(24, 40 + i * 22, 180 - i * 20, 10);
    g.fillStyle = "#fff";
    g.font = "bold 22px sans-serif";
    g.fillText(label, 24, 160);
    return canvas.toDataURL("image/jpeg", 0.7);
  };
  scope.__zelvoHost = {
    invoke: async (command: string, args: Record<string, unknown> = {}) => {
      calls.push(args.id === undefined ? command : `${command} ${String(args.id)}`);
      switch (command) {
        case "list_capture_sources":
          // The host captures every thumbnail before it answers.
          await new Promise((r) => setTimeout(r, 400));
          return [
            {
              id: 65537,
              kind: "screen",
              title: "Экран 1",
              app_name: "",
              thumbnail: picture(210, "Экран 1"),
              is_primary: true,
            },
            {
              id: 65539,
              kind: "screen",
              title: "Экран 2",
              app_name: "",
              thumbnail: picture(280, "Экран 2"),
              is_primary: false,
            },
            {
              id: 4242,
              kind: "window",
              title: "Отчёт за квартал.odt",
              app_name: "Текстовый редактор",
              thumbnail: picture(30, "Отчёт"),
              is_primary: false,
            },
            {
              id: 4243,
              kind: "window",
              title: "Терминал",
              app_name: "",
              thumbnail: null,
              is_primary: false,
            },
          ];
        case "mark_capture_window":
        case "unmark_capture_window":
          return true;
        case "list_running_processes":
          return [];
        case "set_window_theme":
          return null;
        default:
          throw new Error(`unknown command \`${command}\``);
      }
    },
    listen: async () => () => {},
    channel: () => ({ id: 1, close() {} }),
  };
};

/** The capture commands the page sent to the host, in order. */
const captureCalls = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __hostCalls: string[] }).__hostCalls.filter((c) => /capture/.test(c)),
  );

describe("screen sharing and the camera with a media server", () => {
  let browser: Browser;
  let anna: Account;
  let boris: Account;
  let serverId: string;
  let channelId: string;
  const pages: Page[] = [];
  const serviceUrl = inject("serviceUrl");

  const open = async (
    account: Account,
    options: Parameters<typeof openVoiceClient>[5] = {},
  ): Promise<Page> => {
    const page = await openVoiceClient(
      browser,
      serviceUrl,
      storedSession(account),
      serverId,
      channelId,
      options,
    );
    pages.push(page);
    return page;
  };

  const strip = (page: Page) => page.getByRole("region", { name: "Трансляции и камеры" });
  const tiles = (page: Page) => strip(page).locator("figure");
  const tileCaptions = (page: Page) => tiles(page).locator("figcaption").allTextContents();
  /** Whether a tile's video shows decoded pictures. */
  const showsPictures = (tile: Locator) =>
    tile.locator("video").evaluate((v: HTMLVideoElement) => v.videoWidth > 0 && !v.paused);

  beforeAll(async () => {
    [anna, boris] = await Promise.all(
      ["anna", "boris"].map((name) => newAccount(serviceUrl, name)),
    );
    ({ serverId } = await sharedServer(anna, [boris], "Кинозал"));
    ({ id: channelId } = await serviceCall<{ id: string }>(
      serviceUrl,
      "POST",
      `/servers/${serverId}/channels`,
      anna.accessToken,
      { name: "Экран", channel_type: "voice" },
    ));
    browser = await launchMediaBrowser();
  });

  afterEach(async () => {
    for (const page of pages.splice(0)) await page.context().close();
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("a shared screen and a camera arrive as moving pictures, and stopping removes them", async () => {
    const [a, b] = [await open(anna), await open(boris)];
    await joinFromHeader(a, "Экран");
    await joinFromHeader(b, "Экран");

    // In a browser the browser's own chooser decides (the fake one takes a screen).
    await a.getByRole("button", { name: "Показать экран" }).click();
    await a.getByRole("button", { name: "Остановить показ экрана" }).waitFor();
    await a.getByRole("button", { name: "Включить камеру" }).click();
    await a.getByRole("button", { name: "Выключить камеру", exact: true }).first().waitFor();

    await expect
      .poll(() => tileCaptions(a), { timeout: 15_000 })
      .toEqual(["Вы транслируете", "Вы транслируете"]);
    await expect.poll(() => tileCaptions(b), { timeout: 20_000 }).toEqual(["anna", "anna"]);
    expect(await tiles(b).nth(0).getAttribute("class")).toContain("media-tile--screen");
    expect(await tiles(b).nth(1).getAttribute("class")).toContain("media-tile--camera");

    // Both videos are decoded on the other side, and keep coming.
    await expect.poll(async () => (await inboundVideo(b)).streams, { timeout: 20_000 }).toBe(2);
    const before = await inboundVideo(b);
    await sleep(1_500);
    expect((await inboundVideo(b)).frames - before.frames).toBeGreaterThan(20);
    for (const i of [0, 1])
      await expect.poll(() => showsPictures(tiles(b).nth(i)), { timeout: 10_000 }).toBe(true);
    const slider = tiles(b).nth(0).getByRole("slider", { name: "Громкость участника" });
    expect(await slider.inputValue()).toBe("100");
    await shoot(b, "share-tiles");

    // The own preview pauses here only; the other side keeps receiving.
    await tiles(a).nth(0).getByRole("button", { name: "Пауза" }).click();
    await tiles(a).nth(0).getByText("На паузе (только у вас)").waitFor();
    const paused = await inboundVideo(b);
    await sleep(1_000);
    expect((await inboundVideo(b)).frames - paused.frames).toBeGreaterThan(10);
    await shoot(a, "share-own-tiles");
    await tiles(a).nth(0).getByRole("button", { name: "Продолжить" }).click();

    // Hiding the streams keeps the camera; showing them brings the screen back.
    await b.getByRole("button", { name: "Скрыть трансляцию" }).click();
    await expect.poll(() => tiles(b).count()).toBe(1);
    expect(await tiles(b).nth(0).getAttribute("class")).toContain("media-tile--camera");
    await b.getByRole("button", { name: "Показать трансляцию" }).click();
    await expect.poll(() => tiles(b).count()).toBe(2);

    await tiles(a).nth(0).getByRole("button", { name: "Остановить показ" }).click();
    await expect.poll(() => tileCaptions(b), { timeout: 15_000 }).toEqual(["anna"]);
    await tiles(a).nth(0).getByRole("button", { name: "Выключить камеру" }).click();
    await expect.poll(() => strip(b).count(), { timeout: 15_000 }).toBe(0);
    await expect.poll(() => strip(a).count()).toBe(0);
    expect(await b.getByRole("button", { name: "Скрыть трансляцию" }).count()).toBe(0);
  });

  it("the desktop host's picker: primary screen first, a window marked around its capture", async () => {
    const a = await open(anna, { userAgent: WINDOWS_UA, initScripts: [FAKE_HOST] });
    await joinFromHeader(a, "Экран");
    await a.getByRole("button", { name: "Показать экран" }).click();
    const picker = a.getByRole("dialog", { name: "Демонстрация экрана" });
    await picker.getByText("Собираю превью источников…").waitFor();
    const primary = picker.getByRole("button", { name: /Экран 1/ });
    await expect.poll(() => primary.getAttribute("aria-pressed")).toBe("true");
    const second = picker.getByRole("button", { name: /Экран 2/ });
    expect(await second.isDisabled()).toBe(true);
    expect(await second.getAttribute("title")).toBe(
      "Выбор дополнительного монитора появится позже",
    );
    await shoot(a, "share-picker");

    await picker.getByRole("tab", { name: "Окна" }).click();
    await picker.getByRole("button", { name: /Отчёт за квартал/ }).click();
    await shoot(a, "share-picker-windows");
    await picker.getByRole("button", { name: "Начать показ" }).click();
    expect(await picker.count()).toBe(0);
    // Unmarked once the share has started (its publishing included).
    await expect
      .poll(() => captureCalls(a), { timeout: 15_000 })
      .toEqual(["list_capture_sources", "mark_capture_window 4242", "unmark_capture_window 4242"]);

    // Chromium's stand-in capture answers the window request, and the share is on.
    await expect.poll(() => tileCaptions(a), { timeout: 15_000 }).toEqual(["Вы транслируете"]);
    await a.getByRole("button", { name: "Остановить показ экрана" }).click();
    await expect.poll(() => strip(a).count(), { timeout: 10_000 }).toBe(0);

    // Closing the picker shares nothing.
    await a.getByRole("button", { name: "Показать экран" }).click();
    await picker.getByRole("button", { name: "Закрыть" }).click();
    expect(await picker.count()).toBe(0);
    expect(await a.getByRole("button", { name: "Остановить показ экрана" }).count()).toBe(0);
  });

  it("the desktop client outside Windows asks before it shows the whole screen", async () => {
    const a = await open(anna, { initScripts: [FAKE_HOST] });
    await joinFromHeader(a, "Экран");
    await a.getByRole("button", { name: "Показать экран" }).click();
    const question = a.getByRole("dialog", { name: "Показать весь экран?" });
    await question.waitFor();
    await shoot(a, "share-confirm");
    await question.getByRole("button", { name: "Отмена" }).click();
    expect(await question.count()).toBe(0);
    await sleep(500);
    expect(await strip(a).count()).toBe(0);
    expect(await a.getByText(/Стрим экрана/).count()).toBe(0);

    await a.getByRole("button", { name: "Показать экран" }).click();
    await question.getByRole("button", { name: "Показать весь экран" }).click();
    await expect.poll(() => tileCaptions(a), { timeout: 15_000 }).toEqual(["Вы транслируете"]);
    // The picker is never involved: the host lists nothing.
    expect(await captureCalls(a)).not.toContain("list_capture_sources");
  });
});
