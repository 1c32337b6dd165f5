import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";

const call = <T>(method: string, path: string, token: string, body?: unknown) =>
  serviceCall<T>(inject("serviceUrl"), method, path, token, body);

interface Channel {
  id: string;
  name: string;
  channel_type: string;
}

/** A server of the account with one text channel; returns both ids. */
async function serverWithChannel(account: Account, name: string) {
  const server = await call<{ id: string }>("POST", "/servers", account.accessToken, { name });
  const channels = await call<Channel[]>(
    "GET",
    `/servers/${server.id}/channels`,
    account.accessToken,
  );
  const text =
    channels.find((c) => c.channel_type === "text") ??
    (await call<Channel>("POST", `/servers/${server.id}/channels`, account.accessToken, {
      name: "общий",
      channel_type: "text",
    }));
  return { serverId: server.id, channelId: text.id };
}

/** A page signed in as `account`, its clock under the test's hand when asked. */
async function signedInPage(browser: Browser, account: Account, fakeClock = false) {
  const context: BrowserContext = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  await context.addInitScript((session) => {
    if (!localStorage.getItem("zelvo_session")) localStorage.setItem("zelvo_session", session);
  }, storedSession(account));
  const page = await context.newPage();
  if (fakeClock) await page.clock.install();
  await page.goto(inject("serviceUrl"));
  return page;
}

const storedAccessToken = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("zelvo_session") ?? "{}").accessToken);

describe("interface state across a session", () => {
  let browser: Browser;

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("a token refresh keeps the open dialog and the typed text", async () => {
    const anna = await newAccount(inject("serviceUrl"), "anna");
    await serverWithChannel(anna, "Альфа");
    const page = await signedInPage(browser, anna, true);
    const composer = page.getByRole("textbox", { name: /^Сообщение в #/ });
    await composer.waitFor();
    const before = await storedAccessToken(page);
    await composer.fill("ещё не отправлено");
    await page.getByTitle("Создать текстовый канал").click();
    const dialog = page.getByRole("dialog", { name: "Текстовый канал" });
    await dialog.getByLabel("Название").fill("планы");

    // Forty-five minutes later the session renews its tokens.
    await page.clock.fastForward("45:00");
    await page.waitForFunction(
      (old) => JSON.parse(localStorage.getItem("zelvo_session") ?? "{}").accessToken !== old,
      before,
    );
    // Let the new token's loading run its course behind the window.
    await page.clock.runFor(2_000);
    await shoot(page, "state-after-refresh");
    expect(await page.getByText("Загружаем ваш Зельво...").count()).toBe(0);
    expect(await dialog.getByLabel("Название").inputValue()).toBe("планы");
    await dialog.getByRole("button", { name: "Закрыть" }).click();
    expect(await composer.inputValue()).toBe("ещё не отправлено");
    await page.context().close();
  });

  it("a message in a server that is not open shows that server's unread dot", async () => {
    const anna = await newAccount(inject("serviceUrl"), "anna");
    await serverWithChannel(anna, "Альфа");
    const beta = await serverWithChannel(anna, "Бета");
    const page = await signedInPage(browser, anna);
    await page.getByRole("button", { name: "Альфа" }).click();
    await page.getByRole("heading", { level: 2, name: "Альфа" }).waitFor();
    const betaButton = page.getByRole("button", { name: "Бета" });
    expect(await betaButton.getByRole("img", { name: "Непрочитано" }).count()).toBe(0);

    // Written from another device of the same account: news all the same.
    await call("POST", `/channels/${beta.channelId}/messages`, anna.accessToken, {
      content: "новое в Бете",
      client_nonce: crypto.randomUUID(),
      attachments: [],
    });
    await betaButton.getByRole("img", { name: "Непрочитано" }).waitFor();
    const alphaButton = page.getByRole("button", { name: "Альфа" });
    expect(await alphaButton.getByRole("img", { name: "Непрочитано" }).count()).toBe(0);
    await shoot(page, "state-unread-other-server");
    await page.context().close();
  });
});
