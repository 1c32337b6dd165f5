/**
 * What a new user meets in the first hour, in two browsers: the owner's tools only for
 * the owner, a code block typed over several lines, a reply and a forward that take the
 * composer, and a mention that is read once its channel is open.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";

const call = <T>(method: string, path: string, token?: string, body?: unknown) =>
  serviceCall<T>(inject("serviceUrl"), method, path, token, body);

async function openClient(browser: Browser, account: Account, serverId: string, channelId: string) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(
    ({ session, serverId, channelId }) => {
      if (localStorage.getItem("zelvo_session")) return;
      localStorage.setItem("zelvo_session", session);
      localStorage.setItem("zelvo_active_server_id", serverId);
      localStorage.setItem("zelvo_active_channel_id", channelId);
    },
    { session: storedSession(account), serverId, channelId },
  );
  const page = await context.newPage();
  await page.goto(inject("serviceUrl"));
  await page.getByRole("img", { name: "Realtime", exact: true }).waitFor();
  return page;
}

const composer = (page: Page) => page.locator(".composer-input");
const messageList = (page: Page) => page.getByRole("list", { name: "Сообщения" });
const rowWith = (page: Page, text: string) =>
  messageList(page).locator(".message-row").filter({ hasText: text });
const channelRow = (page: Page, name: string) =>
  page
    .getByRole("list", { name: "Каналы" })
    .locator("li")
    .filter({
      has: page.locator(`.channel-row__name[title="${name}"]`),
    });

async function openChannel(page: Page, name: string) {
  await page
    .getByRole("list", { name: "Каналы" })
    .locator(`.channel-row__name[title="${name}"]`)
    .click();
  await page.locator(`.chat-header__name[title="${name}"]`).waitFor();
}

describe("a newcomer's first hour", () => {
  let serverId = "";
  let browser: Browser;
  let owner: Account;
  let member: Account;
  let general: string;
  let anna: Page;
  let boris: Page;

  beforeAll(async () => {
    [owner, member] = await Promise.all([
      newAccount(inject("serviceUrl"), "anna"),
      newAccount(inject("serviceUrl"), "boris"),
    ]);
    ({ id: serverId } = await call<{ id: string }>("POST", "/servers", owner.accessToken, {
      name: "Кружок",
    }));
    const channels = await call<{ id: string; channel_type: string }[]>(
      "GET",
      `/servers/${serverId}/channels`,
      owner.accessToken,
    );
    general = channels.find((c) => c.channel_type === "text")!.id;
    for (const name of ["второй", "третий"])
      await call("POST", `/servers/${serverId}/channels`, owner.accessToken, {
        name,
        channel_type: "text",
      });
    const invite = await call<{ code: string }>(
      "POST",
      `/servers/${serverId}/invites`,
      owner.accessToken,
      {},
    );
    await call("POST", `/invites/${encodeURIComponent(invite.code)}/join`, member.accessToken);
    browser = await launchBrowser();
    [anna, boris] = await Promise.all([
      openClient(browser, owner, serverId, general),
      openClient(browser, member, serverId, general),
    ]);
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("shows the owner's tools to the owner only", async () => {
    const ownerOnly = [
      "Удалить сервер",
      "Профиль сервера",
      "Создать текстовый канал",
      "Создать голосовой канал",
      "Создать категорию",
    ];
    await channelRow(anna, "второй").hover();
    await channelRow(boris, "второй").hover();
    for (const name of [...ownerOnly, "Переименовать", "Slow mode"]) {
      expect(await anna.getByRole("button", { name, exact: true }).count()).toBeGreaterThan(0);
      expect(await boris.getByRole("button", { name, exact: true }).count()).toBe(0);
    }
    // Inviting and joining stay with everyone.
    for (const name of ["Создать приглашение", "Вступить по приглашению"])
      expect(await boris.getByRole("button", { name, exact: true }).count()).toBe(1);
    expect(await channelRow(boris, "второй").getAttribute("draggable")).toBe("false");
    await shoot(boris, "newcomer-member-tools");
  });

  it("sends a code block typed with Shift+Enter, and Enter alone sends", async () => {
    const field = composer(anna);
    await field.click();
    const oneLine = (await field.boundingBox())!.height;
    await field.type("```");
    for (const line of ["const a = 1;", "const b = a + 1;", "```"]) {
      await field.press("Shift+Enter");
      await field.type(line);
    }
    expect(await field.inputValue()).toBe("```\nconst a = 1;\nconst b = a + 1;\n```");
    // The field grows with its lines.
    expect((await field.boundingBox())!.height).toBeGreaterThan(oneLine * 2);
    await shoot(anna, "newcomer-code-block-typed");
    await field.press("Enter");
    await expect.poll(() => field.inputValue()).toBe("");

    const block = rowWith(boris, "const b = a + 1;").locator(".code-block");
    await block.waitFor();
    expect(await block.textContent()).toContain("const a = 1;\nconst b = a + 1;");
    // Sent, the field is one line again.
    expect((await field.boundingBox())!.height).toBeLessThan(oneLine + 4);
  });

  it("a reply takes the composer, so what is typed next answers", async () => {
    await rowWith(boris, "const a = 1;").click({ button: "right" });
    await boris.getByRole("menuitem", { name: "Ответить" }).click();
    await expect
      .poll(() => boris.evaluate(() => document.activeElement?.className ?? ""))
      .toContain("composer-input");
    await boris.keyboard.type("Красиво!");
    await boris.keyboard.press("Enter");
    const reply = rowWith(anna, "Красиво!");
    await reply.waitFor();
    expect(await reply.textContent()).toContain("const a = 1;");
  });

  it("forwards a message into another channel", async () => {
    await rowWith(anna, "Красиво!").click({ button: "right" });
    await anna.getByRole("menuitem", { name: "Переслать" }).click();
    await expect
      .poll(() => anna.evaluate(() => document.activeElement?.className ?? ""))
      .toContain("composer-input");
    await openChannel(anna, "второй");
    expect(await anna.locator(".composer-target").textContent()).toBe("Пересылка: Красиво!");
    await composer(anna).press("Enter");
    const forwarded = rowWith(anna, "Пересланное сообщение:");
    await forwarded.waitFor();
    expect(await forwarded.locator(".message-quote").textContent()).toContain("Красиво!");
    expect(await anna.locator(".composer-target").count()).toBe(0);
  });

  it("a mention is read once its channel is open", async () => {
    await openChannel(boris, "третий");
    await composer(boris).fill(`@${owner.username} загляни сюда`);
    await composer(boris).press("Enter");
    const count = channelRow(anna, "третий").locator(".mention-count");
    await expect.poll(() => count.textContent(), { timeout: 10_000 }).toBe("1");
    await openChannel(anna, "третий");
    await rowWith(anna, "загляни сюда").waitFor();
    await expect.poll(() => count.count()).toBe(0);
    expect(await channelRow(anna, "третий").getAttribute("class")).not.toContain("is-unread");
    // Another mention while the channel is open is read on the spot.
    await composer(boris).fill(`@${owner.username} и ещё раз`);
    await composer(boris).press("Enter");
    await rowWith(anna, "и ещё раз").waitFor();
    await anna.waitForTimeout(500);
    expect(await count.count()).toBe(0);
    // And stays read after leaving the channel, when the counts are fetched again.
    await openChannel(anna, "второй");
    const channels = await call<{ id: string; name: string }[]>(
      "GET",
      `/servers/${serverId}/channels`,
      member.accessToken,
    );
    await call(
      "POST",
      `/channels/${channels.find((c) => c.name === "второй")!.id}/messages`,
      member.accessToken,
      {
        content: "без упоминаний",
        client_nonce: crypto.randomUUID(),
      },
    );
    await rowWith(anna, "без упоминаний").waitFor();
    await anna.waitForTimeout(500);
    expect(await count.count()).toBe(0);
  });
});
