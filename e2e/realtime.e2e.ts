import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { launchBrowser } from "./browser";
import { startService, type RunningService } from "./service";

interface Community {
  owner: Account;
  member: Account;
  serverId: string;
  general: string;
  second: string;
}

/** Two users of one server with two text channels. */
async function community(base: string): Promise<Community> {
  const owner = await newAccount(base, "alice");
  const member = await newAccount(base, "bob");
  const server = await serviceCall<{ id: string }>(base, "POST", "/servers", owner.accessToken, {
    name: "Клуб",
  });
  const channels = await serviceCall<{ id: string; channel_type: string }[]>(
    base,
    "GET",
    `/servers/${server.id}/channels`,
    owner.accessToken,
  );
  const general = channels.find((c) => c.channel_type === "text");
  if (!general) throw new Error("a new server has no text channel");
  const second = await serviceCall<{ id: string }>(
    base,
    "POST",
    `/servers/${server.id}/channels`,
    owner.accessToken,
    {
      name: "второй",
      channel_type: "text",
    },
  );
  const invite = await serviceCall<{ code: string }>(
    base,
    "POST",
    `/servers/${server.id}/invites`,
    owner.accessToken,
    {},
  );
  await serviceCall(
    base,
    "POST",
    `/invites/${encodeURIComponent(invite.code)}/join`,
    member.accessToken,
  );
  return { owner, member, serverId: server.id, general: general.id, second: second.id };
}

function post(base: string, from: Account, channelId: string, content: string) {
  return serviceCall(base, "POST", `/channels/${channelId}/messages`, from.accessToken, {
    content,
    client_nonce: crypto.randomUUID(),
  });
}

interface Client {
  context: BrowserContext;
  page: Page;
  /** How many realtime sockets the page has opened. */
  sockets(): number;
  consoleLines: string[];
}

/** Opens the interface signed in as `account` with the given server and channel active. */
async function openClient(
  browser: Browser,
  base: string,
  account: Account,
  serverId: string,
  channelId: string,
): Promise<Client> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const consoleLines: string[] = [];
  let sockets = 0;
  page.on("console", (message) => consoleLines.push(message.text()));
  page.on("websocket", (socket) => {
    if (!socket.url().includes("/ws?token=")) return;
    sockets += 1;
  });
  await page.goto(base);
  await page.evaluate(
    ({ session, serverId, channelId }) => {
      localStorage.setItem("zelvo_session", session);
      localStorage.setItem("zelvo_active_server_id", serverId);
      localStorage.setItem("zelvo_active_channel_id", channelId);
    },
    {
      session: storedSession(account),
      serverId,
      channelId,
    },
  );
  await page.reload();
  return { context, page, sockets: () => sockets, consoleLines };
}

const unreadIds = (page: Page) =>
  page.evaluate(
    () => JSON.parse(localStorage.getItem("zelvo_unread_channels") ?? "[]") as string[],
  );

/** The channel row's button in the channel list. */
const channelRow = (page: Page, name: string) =>
  page.getByRole("list", { name: "Каналы" }).getByRole("button", { name: new RegExp(`^${name}`) });

describe("realtime between two signed-in users", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("shows a message live in the open channel and marks another channel unread", async () => {
    const base = inject("serviceUrl");
    const c = await community(base);
    const bob = await openClient(browser, base, c.member, c.serverId, c.general);
    const { page } = bob;
    await page.getByRole("img", { name: "Realtime", exact: true }).waitFor();

    await post(base, c.owner, c.general, "Привет всем");
    const messages = page.getByRole("list", { name: "Сообщения" });
    await messages.getByText("Привет всем").waitFor();
    expect(await page.locator(".unread-mark, .rail-unread-dot").count()).toBe(0);

    await post(base, c.owner, c.second, "Загляни во второй");
    await channelRow(page, "второй").locator(".unread-mark").waitFor();
    await expect.poll(() => unreadIds(page)).toEqual([c.second]);
    expect(await channelRow(page, "второй").locator(".channel-name-unread").count()).toBe(1);
    expect(
      await page.getByRole("button", { name: "Клуб" }).locator(".rail-unread-dot").count(),
    ).toBe(1);
    expect(await messages.getByText("Загляни во второй").count()).toBe(0);

    // Opening the channel takes the marks away.
    // The row's hover actions sit over its right half; a user picks the channel by its name.
    await channelRow(page, "второй").click({ position: { x: 16, y: 8 } });
    await expect.poll(() => page.locator(".unread-mark, .rail-unread-dot").count()).toBe(0);
    await expect.poll(() => unreadIds(page)).toEqual([]);

    // Each attempt (one more after the token refresh at start) is logged with the token
    // masked, and none of the client's own lines carries the token.
    const connecting = bob.consoleLines.filter((l) => l.startsWith("[realtime] connecting to"));
    expect(connecting.length).toBeGreaterThan(0);
    for (const line of connecting) expect(line).toMatch(/\/ws\?token=\*\*\*$/);
    for (const line of bob.consoleLines.filter((l) => l.startsWith("[realtime]"))) {
      expect(line).not.toContain(c.member.accessToken);
      expect(line).not.toContain(encodeURIComponent(c.member.accessToken));
    }
    await bob.context.close();
  });

  describe("when the service goes away", () => {
    let service: RunningService;
    beforeAll(async () => {
      service = await startService();
    });
    afterAll(async () => {
      await service?.stop();
    });

    it("shows the offline dot and reconnects by itself when it is back, without a reload", async () => {
      const c = await community(service.url);
      const bob = await openClient(browser, service.url, c.member, c.serverId, c.general);
      const { page } = bob;
      await page.getByRole("img", { name: "Realtime", exact: true }).waitFor();
      await page.evaluate(
        () => ((window as unknown as { sameDocument: boolean }).sameDocument = true),
      );

      await service.kill();
      await page.getByRole("img", { name: "Нет realtime", exact: true }).waitFor();
      await page
        .getByRole("status")
        .filter({ hasText: "Realtime-соединение недоступно" })
        .waitFor();

      await service.restart();
      await page.getByRole("img", { name: "Realtime", exact: true }).waitFor({ timeout: 20_000 });
      expect(await page.getByText("Realtime-соединение недоступно").count()).toBe(0);
      expect(bob.sockets()).toBeGreaterThan(1);

      await post(service.url, c.owner, c.general, "Снова на связи");
      await page.getByRole("list", { name: "Сообщения" }).getByText("Снова на связи").waitFor();
      expect(
        await page.evaluate(() => (window as unknown as { sameDocument?: boolean }).sameDocument),
      ).toBe(true);
      await bob.context.close();
    });
  });
});
