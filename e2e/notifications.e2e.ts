/**
 * Desktop notifications in the browser against zelvo-server, with a recording
 * Notification API in the page: which messages notify, with what, and what a click does.
 */
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";
import { call, newChannel, openClient, post, sharedServer } from "./chat";
import { inject } from "vitest";

interface Recorded {
  title: string;
  body: string;
  tag: string;
  closed: boolean;
}

/** Replaces the page's Notification with one that records what it is asked to show. */
const recordNotifications = () => {
  const shown: (Recorded & { onclick: ((e: Event) => void) | null })[] = [];
  class RecordingNotification {
    static permission = "granted";
    static requestPermission = () => Promise.resolve("granted");
    onclick: ((e: Event) => void) | null = null;
    closed = false;
    constructor(
      public title: string,
      options: { body: string; tag: string },
    ) {
      Object.assign(this, options);
      shown.push(this as unknown as Recorded & { onclick: null });
    }
    close() {
      this.closed = true;
    }
  }
  Object.assign(window, { Notification: RecordingNotification, __shown: shown });
};

const shown = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __shown: Recorded[] }).__shown.map(({ title, body, tag, closed }) => ({
      title,
      body,
      tag,
      closed,
    })),
  );

const unreadIds = (page: Page) =>
  page.evaluate(
    () => JSON.parse(localStorage.getItem("zelvo_unread_channels") ?? "[]") as string[],
  );

const channelRow = (page: Page, name: string) =>
  page.getByRole("list", { name: "Каналы" }).getByRole("button", { name: new RegExp(`^${name}`) });

/** Waits until the page has been asked to show `count` notifications. */
async function waitForCount(page: Page, count: number) {
  await expect.poll(async () => (await shown(page)).length, { timeout: 10_000 }).toBe(count);
}

describe("desktop notifications", () => {
  let browser: Browser;
  let reader: Account;
  let writer: Account;
  let club: { serverId: string; general: string; games: string };
  let other: { serverId: string; general: string };

  beforeAll(async () => {
    browser = await launchBrowser();
    const base = inject("serviceUrl");
    reader = await newAccount(base, "notifyreader");
    writer = await newAccount(base, "notifywriter");
    const shared = await sharedServer(writer, [reader], "Клуб");
    const games = await newChannel(writer, shared.serverId, "игры");
    club = { ...shared, games: games.id };
    other = await sharedServer(writer, [reader], "Соседи");
  });
  afterAll(async () => {
    await browser?.close();
  });

  /** The reader in a fresh browser, on a session of its own (each client renews its tokens). */
  async function readerPage() {
    const pair = await call<{ access_token: string; refresh_token: string }>(
      "POST",
      "/auth/login",
      undefined,
      { email: reader.email, password: "пароль-надёжный-1" },
    );
    const session = { ...reader, accessToken: pair.access_token, refreshToken: pair.refresh_token };
    const client = await openClient(browser, session, club.serverId, club.general);
    await client.context.addInitScript(recordNotifications);
    await client.page.reload();
    await client.page.getByRole("img", { name: "Realtime", exact: true }).waitFor();
    return client;
  }

  it("notifies a mention in another channel; clicking opens it and clears its mark", async () => {
    const { context, page } = await readerPage();
    await post(writer, club.games, "@everyone без упоминания лично");
    await post(writer, club.games, `Смотри, @${reader.username}, новая карта`);
    await waitForCount(page, 1);
    expect(await shown(page)).toEqual([
      {
        title: "#игры",
        body: `Смотри, @${reader.username}, новая карта`,
        tag: `zelvo:${club.games}`,
        closed: false,
      },
    ]);
    await expect.poll(() => unreadIds(page)).toEqual([club.games]);
    await channelRow(page, "игры").locator(".channel-name-unread").waitFor();

    await page.evaluate(() =>
      (window as unknown as { __shown: { onclick: (e: Event) => void }[] }).__shown[0].onclick(
        new Event("click"),
      ),
    );
    await page.locator('.chat-header__name[title="игры"]').waitFor();
    await expect.poll(() => unreadIds(page)).toEqual([]);
    expect(await channelRow(page, "игры").locator(".channel-name-unread").count()).toBe(0);
    expect((await shown(page))[0].closed).toBe(true);
    await context.close();
  });

  it("notifies @everyone only once suppression is switched off in the settings", async () => {
    const { context, page } = await readerPage();
    await post(writer, club.games, "@everyone сбор в восемь");
    await post(writer, club.games, `<@${reader.id}> ты придёшь?`);
    await waitForCount(page, 1);
    expect((await shown(page))[0].body).toBe(`<@${reader.id}> ты придёшь?`);

    await page.getByRole("button", { name: "Настройки" }).click();
    await page.getByRole("tab", { name: "Уведомления" }).click();
    const suppress = page.getByRole("checkbox", { name: "Подавлять @everyone/@here" });
    expect(await suppress.isChecked()).toBe(true);
    await suppress.uncheck();
    await shoot(page, "notifications-settings-tab");
    await page.getByRole("button", { name: "Закрыть", exact: true }).click();

    await post(writer, club.games, "@everyone сбор переносится");
    await waitForCount(page, 2);
    expect((await shown(page))[1].body).toBe("@everyone сбор переносится");
    await context.close();
  });

  it("keeps a muted server silent while another server is open", async () => {
    const { context, page } = await readerPage();
    // Mute "Соседи" from its own header, then go back to "Клуб".
    await page.getByRole("button", { name: "Соседи" }).click();
    await page.getByRole("button", { name: "Ещё" }).click();
    await page.getByRole("menuitem", { name: "Заглушить сервер…" }).click();
    await page.getByRole("menuitem", { name: "На 1 час" }).click();
    await page.getByRole("button", { name: /^Канал заглушён\s+— нажмите/ }).waitFor();
    await page.getByRole("button", { name: "Клуб" }).click();
    await page.locator('.chat-header__name[title="общий"]').waitFor();

    await post(writer, other.general, `@${reader.username} тут тихо?`);
    // A mention in the open server arrives after it, so the silence above is settled.
    await post(writer, club.games, `@${reader.username} а тут слышно`);
    await waitForCount(page, 1);
    expect((await shown(page)).map((n) => n.tag)).toEqual([`zelvo:${club.games}`]);
    await context.close();
  });

  it("draws the bell, its menu and the muted row", async () => {
    const { context, page } = await readerPage();
    const bell = page.getByRole("button", { name: "Уведомления канала: упоминания" });
    await bell.click();
    await page.getByRole("menuitem", { name: "На 15 минут" }).click();
    const muted = page.getByRole("button", { name: /^Канал заглушён до \d\d:\d\d — нажмите/ });
    await muted.click();
    await page.getByRole("menuitem", { name: /^Снять заглушение \(до \d\d:\d\d\)$/ }).waitFor();
    await shoot(page, "notifications-bell-menu");
    await page.keyboard.press("Escape");
    const row = page.getByRole("list", { name: "Каналы" }).locator(".channel-row.is-muted");
    expect(await row.count()).toBe(1);
    // The mute outlives a reload.
    await page.reload();
    await page.getByRole("button", { name: /^Канал заглушён до/ }).waitFor();
    await context.close();
  });
});
