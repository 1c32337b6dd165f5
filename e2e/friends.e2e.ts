/**
 * Two users become friends and talk through the home zone: a request by name#tag and
 * its acceptance, the online tab following presence, a conversation opened from the
 * profile card with messages arriving live both ways, a group conversation, the
 * invisible status, and blocking.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";

const call = <T>(method: string, path: string, token?: string, body?: unknown) =>
  serviceCall<T>(inject("serviceUrl"), method, path, token, body);

/** The interface signed in as `account` on the server `serverId`, connected live. */
async function openClient(browser: Browser, account: Account, serverId: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(
    ({ session, serverId }) => {
      if (localStorage.getItem("zelvo_session")) return;
      localStorage.setItem("zelvo_session", session);
      localStorage.setItem("zelvo_active_server_id", serverId);
    },
    { session: storedSession(account), serverId },
  );
  const page = await context.newPage();
  await page.goto(inject("serviceUrl"));
  await connected(page);
  return page;
}

/** The realtime connection is open (the chat header's dot says so). */
const connected = (page: Page) =>
  page.getByRole("img", { name: "Realtime", exact: true }).waitFor();

const goHome = (page: Page) => page.getByRole("button", { name: "Домой" }).click();

const friendsTab = async (page: Page, name: string) => {
  await page.getByRole("tab", { name: new RegExp(`^${name}`) }).click();
};

/** The rows of the friends page's section whose heading starts with `heading`. */
const section = (page: Page, heading: string) =>
  page.getByRole("region", { name: new RegExp(`^${heading}`) });

const conversations = (page: Page) => page.getByRole("list", { name: "Диалоги" });
const bubbles = (page: Page) => page.getByRole("list", { name: "Сообщения диалога" });

async function sendDm(page: Page, text: string) {
  const input = page.getByPlaceholder("Сообщение", { exact: true });
  await input.fill(text);
  await input.press("Enter");
  await expect.poll(() => input.inputValue()).toBe("");
}

describe("friends and direct messages between two users", () => {
  let browser: Browser;
  let sonya: Account;
  let timur: Account;
  let timurTag = "";
  let sonyaPage: Page;
  let timurPage: Page;

  beforeAll(async () => {
    [sonya, timur] = await Promise.all([
      newAccount(inject("serviceUrl"), "sonya"),
      newAccount(inject("serviceUrl"), "timur"),
    ]);
    const me = await call<{ discriminator: string }>("GET", "/users/@me", timur.accessToken);
    timurTag = `timur#${me.discriminator}`;
    // A shared server, so each finds the other in its member list.
    const server = await call<{ id: string }>("POST", "/servers", sonya.accessToken, {
      name: "Двор",
    });
    const invite = await call<{ code: string }>(
      "POST",
      `/servers/${server.id}/invites`,
      sonya.accessToken,
      {},
    );
    await call("POST", `/invites/${encodeURIComponent(invite.code)}/join`, timur.accessToken);
    browser = await launchBrowser();
    [sonyaPage, timurPage] = await Promise.all([
      openClient(browser, sonya, server.id),
      openClient(browser, timur, server.id),
    ]);
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("sends a request by name#tag that the other accepts; both see each other on Все", async () => {
    await goHome(sonyaPage);
    await friendsTab(sonyaPage, "Добавить в друзья");
    await sonyaPage.getByPlaceholder("имя#0000 или email").fill(timurTag);
    await sonyaPage.getByRole("button", { name: "Отправить заявку" }).click();
    await sonyaPage.getByText(`Заявка отправлена: ${timurTag}`).waitFor();
    await friendsTab(sonyaPage, "Ожидание");
    await section(sonyaPage, "Отправленные — 1").getByText("Ожидает ответа").waitFor();

    // Requests are not pushed live: the other side sees it on its next load.
    await timurPage.reload();
    await connected(timurPage);
    await goHome(timurPage);
    await timurPage.getByRole("button", { name: /^Друзья\s*1$/ }).waitFor();
    await friendsTab(timurPage, "Ожидание");
    const incoming = section(timurPage, "Входящие — 1");
    await incoming.getByText("Хочет добавить вас в друзья").waitFor();
    await incoming.getByRole("button", { name: "Принять" }).click();
    await friendsTab(timurPage, "Все");
    await section(timurPage, "Все друзья — 1").getByText("sonya").waitFor();

    await sonyaPage.reload();
    await connected(sonyaPage);
    await goHome(sonyaPage);
    await friendsTab(sonyaPage, "Все");
    await section(sonyaPage, "Все друзья — 1").getByText("timur").waitFor();
  });

  it("the online tab follows the friend's presence: dnd counts, offline removes", async () => {
    await friendsTab(sonyaPage, "В сети");
    const online = section(sonyaPage, "В сети — 1");
    await online.getByText("В сети", { exact: true }).waitFor();

    await call("POST", "/users/@me/presence", timur.accessToken, {
      status: "dnd",
      activity_name: null,
      streaming: false,
    });
    await online.getByText("Не беспокоить").waitFor();
    await shoot(sonyaPage, "home-friends-online");

    await call("POST", "/users/@me/presence", timur.accessToken, { status: "offline" });
    await sonyaPage.getByText("Сейчас никого нет в сети.").waitFor();
    await call("POST", "/users/@me/presence", timur.accessToken, { status: "online" });
    await section(sonyaPage, "В сети — 1").getByText("timur").waitFor();
  });

  it("opens a conversation from the profile card and exchanges messages live both ways", async () => {
    // The member list of the shared server opens the card.
    await sonyaPage.getByRole("button", { name: "Двор", exact: true }).click();
    await connected(sonyaPage);
    await sonyaPage
      .getByRole("region", { name: "Участники" })
      .locator(".member-row")
      .filter({ hasText: "timur" })
      .click();
    const card = sonyaPage.getByRole("dialog", { name: "Профиль timur" });
    await card.getByText("1 сервер").waitFor();
    await card.getByText("В друзьях").waitFor();
    await shoot(sonyaPage, "home-profile-card");
    await card.getByRole("button", { name: "Написать сообщение" }).click();
    await card.waitFor({ state: "detached" });
    await sonyaPage.getByRole("heading", { name: timurTag }).waitFor();

    await sendDm(sonyaPage, "Привет, Тимур!");
    await bubbles(sonyaPage).getByText("Привет, Тимур!").waitFor();

    // The other side is on its friends page: the conversation appears with a count.
    const row = conversations(timurPage).getByRole("button", { name: /sonya/ });
    await row.getByText("1", { exact: true }).waitFor();
    await row.click();
    await bubbles(timurPage).getByText("Привет, Тимур!").waitFor();

    await sendDm(timurPage, "Привет! Как дела?");
    await bubbles(sonyaPage).getByText("Привет! Как дела?").waitFor();
    await sendDm(sonyaPage, "Отлично, пошли гулять");
    await bubbles(timurPage).getByText("Отлично, пошли гулять").waitFor();
    // Each message shows once on each side, the own ones on the right.
    expect(await bubbles(sonyaPage).getByRole("listitem").count()).toBe(3);
    expect(await bubbles(timurPage).locator(".dm-bubble--own").allTextContents()).toEqual([
      "Привет! Как дела?",
    ]);
    await shoot(sonyaPage, "home-conversation");
  });

  it("creates a group conversation that the friend sees at once", async () => {
    await sonyaPage.getByRole("button", { name: "Групповой DM" }).click();
    const dialog = sonyaPage.getByRole("dialog", { name: "Групповой DM" });
    await dialog.getByLabel("Название группового DM").fill("Прогулка");
    await dialog.getByLabel("Друзья", { exact: true }).fill("nobody");
    await dialog.getByRole("button", { name: "Создать" }).click();
    await dialog.getByText("Не найдены друзья для группового DM").waitFor();
    await dialog.getByLabel("Друзья", { exact: true }).fill(` ${timurTag.toUpperCase()} , timur`);
    await dialog.getByRole("button", { name: "Создать" }).click();
    await dialog.waitFor({ state: "detached" });
    await sonyaPage.getByRole("heading", { name: "Прогулка" }).waitFor();
    await conversations(timurPage)
      .getByRole("button", { name: /Прогулка/ })
      .waitFor();

    await sendDm(sonyaPage, "Сбор в шесть");
    const group = conversations(timurPage).getByRole("button", { name: /Прогулка/ });
    await group.getByText("1", { exact: true }).waitFor();
  });

  it("the invisible status greys the own dot and shows the user offline to the friend", async () => {
    await timurPage.getByRole("button", { name: "Двор", exact: true }).click();
    await connected(timurPage);
    await timurPage.getByRole("button", { name: "Настройки" }).click();
    await timurPage.getByRole("tab", { name: "Профиль", exact: true }).click();
    await timurPage
      .getByRole("group", { name: "Статус пользователя" })
      .getByRole("button", { name: "Невидимый" })
      .click();
    await timurPage.getByTitle("Закрыть настройки").click();
    await timurPage.locator(".account-bar .status-dot--offline").waitFor();

    await sonyaPage.getByRole("button", { name: "Друзья", exact: true }).click();
    await sonyaPage.getByText("Сейчас никого нет в сети.").waitFor();
    await friendsTab(sonyaPage, "Все");
    await section(sonyaPage, "Все друзья — 1").getByText("Не в сети").waitFor();
  });

  it("blocking removes the friend", async () => {
    await sonyaPage.getByRole("button", { name: "Друзья", exact: true }).click();
    await friendsTab(sonyaPage, "Все");
    await section(sonyaPage, "Все друзья — 1")
      .getByRole("button", { name: "Заблокировать" })
      .click();
    await sonyaPage.getByText("У вас пока нет друзей. Добавьте кого-нибудь!").waitFor();
    await friendsTab(sonyaPage, "Заблокированные");
    await section(sonyaPage, "Заблокированные — 1")
      .getByText("Заблокирован", { exact: true })
      .waitFor();
    await shoot(sonyaPage, "home-blocked");
  });
});
