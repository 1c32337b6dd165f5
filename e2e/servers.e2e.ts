import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";

/** A page signed in as `account`, as if the client had stored its session earlier. */
async function signedInPage(
  browser: Browser,
  account: Account,
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((session) => {
    if (!localStorage.getItem("zelvo_session")) localStorage.setItem("zelvo_session", session);
  }, storedSession(account));
  const page = await context.newPage();
  await page.goto(inject("serviceUrl"));
  return { context, page };
}

/** Names of the channel rows, top to bottom, as their tooltips give them. */
async function channelNames(page: Page): Promise<string[]> {
  const list = page.getByRole("list", { name: "Каналы" });
  return list
    .locator(".channel-row__name")
    .evaluateAll((names) => names.map((n) => n.getAttribute("title") ?? ""));
}

function row(page: Page, name: string) {
  return page
    .getByRole("list", { name: "Каналы" })
    .getByRole("listitem")
    .filter({
      has: page.locator(`.channel-row__name[title="${name}"]`),
    });
}

async function rowAction(page: Page, name: string, action: string) {
  const target = row(page, name);
  await target.hover();
  await target.getByRole("button", { name: action, exact: true }).click();
}

describe("servers: creating, joining and administering", () => {
  let browser: Browser;
  let anna: { context: BrowserContext; page: Page };
  let boris: { context: BrowserContext; page: Page };
  let annaAccount: Account;
  let inviteCode = "";

  beforeAll(async () => {
    browser = await launchBrowser();
    annaAccount = await newAccount(inject("serviceUrl"), "anna");
    const borisAccount = await newAccount(inject("serviceUrl"), "boris");
    anna = await signedInPage(browser, annaAccount);
    boris = await signedInPage(browser, borisAccount);
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("creates a server from the gaming template on the welcome screen", async () => {
    const page = anna.page;
    await page.getByRole("button", { name: /Перейти в личные сообщения/ }).waitFor();
    await shoot(page, "servers-welcome");
    await page.getByRole("button", { name: /Создать сервер/ }).click();
    await page.getByRole("dialog", { name: "Выберите шаблон" }).waitFor();
    await shoot(page, "servers-templates");
    await page.getByRole("button", { name: /Игровое сообщество/ }).click();
    await page.getByLabel("Название сервера").fill("Клан");
    await page.getByRole("button", { name: "Создать", exact: true }).click();

    const created = page.getByRole("dialog", { name: "Сервер «Клан» создан" });
    await created.waitFor();
    inviteCode = (await created.locator("code").textContent())?.trim() ?? "";
    expect(inviteCode).toMatch(/^[A-Za-z0-9_-]+$/);
    await page.waitForFunction(() => document.querySelectorAll(".channel-row").length === 3);
    expect(await channelNames(page)).toEqual(["общий", "мемы", "Игровая"]);
    await shoot(page, "servers-created");
    await created.getByRole("button", { name: "Перейти в #общий" }).click();
    await created.waitFor({ state: "detached" });
    expect(await page.getByRole("button", { name: "Клан" }).getAttribute("class")).toContain(
      "is-active",
    );
  });

  it("lets a second user join with the code pasted as a link", async () => {
    const page = boris.page;
    await page.getByRole("button", { name: /Вступить по приглашению/ }).click();
    await page
      .getByLabel("Код или ссылка приглашения")
      .fill(`Заходи: https://zelvo.app/invite/${inviteCode} !`);
    await page.getByRole("button", { name: "Вступить", exact: true }).click();
    await page.getByRole("button", { name: "Клан" }).waitFor();
    await page.waitForFunction(() => document.querySelectorAll(".channel-row").length === 3);
    expect(await channelNames(page)).toEqual(["общий", "мемы", "Игровая"]);
    await page.getByRole("region", { name: "Участники" }).getByText("anna").waitFor();
  });

  it("renames, reorders, restricts and deletes, and the other member sees it after reload", async () => {
    const page = anna.page;
    // Roles are not made in this client; the owner has one made through the service.
    const base = inject("serviceUrl");
    const token = annaAccount.accessToken;
    const [server] = await serviceCall<{ id: string }[]>(base, "GET", "/servers", token);
    await serviceCall(base, "POST", `/servers/${server.id}/roles`, token, {
      name: "Ветераны",
      color: "#d9a441",
    });
    await page.reload();
    await page.waitForFunction(() => document.querySelectorAll(".channel-row").length === 3);

    await rowAction(page, "мемы", "Переименовать");
    await page.getByLabel("Название канала").fill("приколы");
    await page.getByRole("button", { name: "Переименовать", exact: true }).click();
    await row(page, "приколы").waitFor();

    await row(page, "Игровая").dragTo(row(page, "общий"));
    expect(await channelNames(page)).toEqual(["Игровая", "общий", "приколы"]);

    await rowAction(page, "приколы", "Ограничить ролью");
    const restrict = page.getByRole("dialog", { name: "Ограничить канал ролью" });
    expect(await restrict.getByLabel("Роль с доступом").inputValue()).not.toBe("");
    await restrict.getByRole("button", { name: "Ограничить" }).click();
    await restrict.waitFor({ state: "detached" });
    await row(page, "приколы").hover();
    await row(page, "приколы").getByRole("button", { name: "Сделать публичным" }).waitFor();

    await page.getByRole("button", { name: "Создать текстовый канал" }).click();
    await page.getByLabel("Название", { exact: true }).fill("временный");
    await page.getByRole("button", { name: "Создать", exact: true }).click();
    await row(page, "временный").waitFor();
    await rowAction(page, "временный", "Удалить");
    await row(page, "временный").waitFor({ state: "detached" });
    await page.mouse.move(900, 400);
    await shoot(page, "servers-layout");

    await page.reload();
    await page.waitForFunction(() => document.querySelectorAll(".channel-row").length === 3);
    expect(await channelNames(page)).toEqual(["Игровая", "общий", "приколы"]);

    await boris.page.reload();
    await boris.page.waitForFunction(() => document.querySelectorAll(".channel-row").length === 2);
    // The restricted channel is hidden from a member without the role.
    expect(await channelNames(boris.page)).toEqual(["Игровая", "общий"]);
    await shoot(boris.page, "servers-member-view");
  });
});
