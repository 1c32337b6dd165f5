/**
 * The settings overlay against a private zelvo-server of its own, whose data folder the
 * suite reaches for the staff's reply command and the announcements file.
 */
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newAccount, serviceCall, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";
import { startService, type RunningService } from "./service";

const PASSWORD = "пароль-надёжный-1";
const serverBinary = resolve(
  import.meta.dirname,
  "..",
  process.env.ZELVO_BUILD_DIR ?? "build",
  "server",
  "zelvo-server",
);

let service: RunningService;
let browser: Browser;
const contexts: BrowserContext[] = [];

const call = <T>(method: string, path: string, token?: string, body?: unknown) =>
  serviceCall<T>(service.url, method, path, token, body);

/** A new account that owns a server with a text channel, so the server layout shows. */
async function accountWithServer(name: string): Promise<Account> {
  const account = await newAccount(service.url, name);
  const server = await call<{ id: string }>("POST", "/servers", account.accessToken, {
    name: "Орбита",
  });
  const channels = await call<{ channel_type: string }[]>(
    "GET",
    `/servers/${server.id}/channels`,
    account.accessToken,
  );
  if (!channels.some((c) => c.channel_type === "text")) {
    await call("POST", `/servers/${server.id}/channels`, account.accessToken, {
      name: "общий",
      channel_type: "text",
    });
  }
  return account;
}

/** A fresh browser context; with tokens, its storage holds them as a signed-in client's. */
async function openPage(tokens?: { accessToken: string; refreshToken: string }): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  if (tokens) {
    await context.addInitScript((session) => {
      if (!localStorage.getItem("zelvo_session")) localStorage.setItem("zelvo_session", session);
    }, JSON.stringify(tokens));
  }
  const page = await context.newPage();
  await page.goto(service.url);
  return page;
}

const signedIn = (account: Account) => openPage(account);

async function openSettings(page: Page) {
  await page.getByTitle("Настройки", { exact: true }).click();
  await page.getByRole("dialog", { name: "Настройки" }).waitFor();
}

const tab = (page: Page, name: string) => page.getByRole("tab", { name, exact: true }).click();

const accountBar = (page: Page) => page.locator(".account-bar");

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
});

afterAll(async () => {
  for (const context of contexts) await context.close().catch(() => undefined);
  await browser?.close();
  await service?.stop();
});

describe("settings overlay", () => {
  it("saves a new user name, which the account bar then shows", async () => {
    const anna = await accountWithServer("anna");
    const page = await signedIn(anna);
    await openSettings(page);
    const name = page.getByLabel("Имя пользователя");
    expect(await name.inputValue()).toBe("anna");
    await name.fill("  анна-новая ");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByText("Профиль сохранён").waitFor();
    expect(await name.inputValue()).toBe("анна-новая");
    await page.getByRole("button", { name: "Закрыть" }).click();
    await accountBar(page).getByText("анна-новая", { exact: true }).waitFor();

    // A wrong tag is refused before anything is sent.
    await openSettings(page);
    await page.getByLabel("Ваш ID · тег (4 цифры)").fill("12");
    await page.getByRole("button", { name: "Сохранить" }).click();
    await page.getByRole("alert").getByText("Tag должен состоять из 4 цифр").waitFor();
  });

  it("changes the password, after which the new one signs in and the old one does not", async () => {
    const boris = await accountWithServer("boris");
    const page = await signedIn(boris);
    await openSettings(page);
    const change = page.getByRole("button", { name: "Сменить пароль" });
    await page.getByLabel("Текущий пароль").fill(PASSWORD);
    await page.getByLabel("Новый пароль").fill("1234567");
    expect(await change.isDisabled()).toBe(true);
    await page.getByLabel("Новый пароль").fill("новый-пароль-42");
    await change.click();
    await page.getByText("Пароль изменён").waitFor();
    expect(await page.getByLabel("Текущий пароль").inputValue()).toBe("");

    const fresh = await openPage();
    await fresh.getByPlaceholder("email").fill(boris.email);
    await fresh.getByPlaceholder("пароль").fill(PASSWORD);
    await fresh.locator("button[type=submit]").click();
    await fresh.getByRole("alert").waitFor();
    await fresh.getByPlaceholder("пароль").fill("новый-пароль-42");
    await fresh.locator("button[type=submit]").click();
    await accountBar(fresh).getByText("boris", { exact: true }).waitFor();
  });

  it("lists the sessions and ends the others: the other client is signed out", async () => {
    const vera = await accountWithServer("vera");
    const elsewhere = await call<{ access_token: string; refresh_token: string }>(
      "POST",
      "/auth/login",
      undefined,
      { email: vera.email, password: PASSWORD },
    );
    const other = await openPage({
      accessToken: elsewhere.access_token,
      refreshToken: elsewhere.refresh_token,
    });
    await accountBar(other).getByText("vera", { exact: true }).waitFor();

    const page = await signedIn(vera);
    await openSettings(page);
    await tab(page, "Безопасность");
    const sessions = page.getByRole("region", { name: "Активные сессии" });
    await sessions.getByText("Активных сессий нет").waitFor();
    await page.getByRole("button", { name: "Обновить" }).click();
    const rows = sessions.getByRole("listitem");
    await expect.poll(() => rows.count()).toBe(2);
    expect(await rows.first().textContent()).toMatch(
      /^\d\d\.\d\d, \d\d:\d\dистекает \d\d\.\d\d, \d\d:\d\d/,
    );

    await page.getByRole("button", { name: "Завершить остальные сессии" }).click();
    await expect.poll(() => rows.count()).toBe(1);

    // The other client's stored tokens are refused now: after a reload it signs in anew.
    await other.reload();
    await other.getByRole("heading", { name: "Добро пожаловать в Зельво" }).waitFor();
    expect(await other.evaluate(() => localStorage.getItem("zelvo_session"))).toBeNull();
    // This client goes on.
    await page.getByRole("button", { name: "Обновить" }).click();
    await expect.poll(() => rows.count()).toBe(1);
  });

  it("files a support request and shows the staff's reply as the support's", async () => {
    const gleb = await accountWithServer("gleb");
    const page = await signedIn(gleb);
    await openSettings(page);
    await tab(page, "Поддержка");
    await page.getByRole("combobox", { name: "Категория" }).selectOption({ label: "Аккаунт" });
    await page.getByPlaceholder("Тема обращения").fill("Не приходит код");
    await page.getByPlaceholder("Опишите проблему").fill("Код не пришёл.\nПроверил спам.");
    await shoot(page, "settings-support-form-light");
    await page.getByRole("button", { name: "Создать обращение" }).click();
    await page.getByText("Не приходит код").waitFor();
    const token = await page.evaluate(() => localStorage.getItem("zelvo_support_public_token"));
    expect(token).toBeTruthy();

    execFileSync(serverBinary, [
      "support-reply",
      token!,
      "Здравствуйте!\nКод отправлен ещё раз.",
      "--data-dir",
      service.dataDir,
    ]);
    await page.getByRole("button", { name: "Обновить обращение" }).click();
    const staff = page.locator(".support-message.is-staff");
    await staff.waitFor();
    expect(await staff.locator(".support-message__author").textContent()).toBe("Поддержка");
    expect(await staff.locator("p").innerText()).toBe("Здравствуйте!\nКод отправлен ещё раз.");
    expect(
      await page.locator(".support-message:not(.is-staff) .support-message__author").textContent(),
    ).toBe("Вы");

    await page.getByPlaceholder("Ответить в обращение").fill("Спасибо, пришёл.");
    await page.getByRole("dialog").getByRole("button", { name: "Отправить" }).click();
    await expect.poll(() => page.locator(".support-message").count()).toBe(3);

    // At the next start the stored ticket is read again.
    await page.reload();
    await openSettings(page);
    await tab(page, "Поддержка");
    await expect.poll(() => page.locator(".support-message").count()).toBe(3);
  });

  it("shows an announcement from the bootstrap file after a reload, and keeps it dismissed", async () => {
    const dina = await accountWithServer("dina");
    const page = await signedIn(dina);
    await accountBar(page).waitFor();
    const list = page.getByRole("region", { name: "Объявления Зельво" });
    expect(await list.count()).toBe(0);

    writeFileSync(
      join(service.dataDir, "bootstrap.json"),
      JSON.stringify({
        announcements: [
          {
            id: "maint",
            title: "Плановые работы",
            body: "Ночью чат недоступен.",
            severity: "warning",
          },
          { id: "news", title: "Новая версия", body: "Обновите клиент.", severity: "info" },
        ],
        feature_flags: { e2e: true },
      }),
    );
    await page.reload();
    await list.getByText("Плановые работы").waitFor();
    const border = await list
      .locator("article", { hasText: "Плановые работы" })
      .evaluate((el) => getComputedStyle(el).borderLeftColor);
    expect(border).toBe("rgb(217, 119, 6)");
    await shoot(page, "announcements-light");
    expect(await page.evaluate(() => localStorage.getItem("zelvo_client_feature_flags"))).toBe(
      '{"e2e":true}',
    );

    await list.locator("article", { hasText: "Плановые работы" }).getByTitle("Скрыть").click();
    await list.getByText("Плановые работы").waitFor({ state: "detached" });
    await page.reload();
    await list.getByText("Новая версия").waitFor();
    expect(await list.getByText("Плановые работы").count()).toBe(0);
    writeFileSync(join(service.dataDir, "bootstrap.json"), "{}");
  });

  it("looks finished on every tab in both themes", async () => {
    const zoya = await accountWithServer("zoya");
    const page = await signedIn(zoya);
    await openSettings(page);
    // Something in the lists, so the shots show rows and not only empty states.
    await tab(page, "Безопасность");
    await page.getByRole("button", { name: "Обновить" }).click();
    await page
      .getByRole("region", { name: "Активные сессии" })
      .getByRole("listitem")
      .first()
      .waitFor();
    await tab(page, "Поддержка");
    await page.getByPlaceholder("Тема обращения").fill("Вопрос о тарифе");
    await page.getByPlaceholder("Опишите проблему").fill("Где посмотреть историю платежей?");
    await page.getByRole("button", { name: "Создать обращение" }).click();
    await page.getByText("Вопрос о тарифе").waitFor();

    for (const theme of ["light", "dark"] as const) {
      await tab(page, "Профиль");
      await page
        .getByRole("button", { name: theme === "dark" ? "Темная тема" : "Светлая тема" })
        .click();
      expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
      for (const [name, file] of [
        ["Аккаунт", "account"],
        ["Профиль", "profile"],
        ["Голос и видео", "voice"],
        ["Уведомления", "notifications"],
        ["Безопасность", "security"],
        ["Поддержка", "support"],
      ] as const) {
        await tab(page, name);
        await page.getByRole("tabpanel", { name }).waitFor();
        await shoot(page, `settings-${file}-${theme}`);
      }
    }
    // Outside the host the update button explains itself inside the overlay.
    await tab(page, "Профиль");
    await page.getByRole("button", { name: "Проверить обновления" }).click();
    await page
      .getByRole("dialog")
      .getByText("Проверка обновлений доступна только в установленном клиенте")
      .waitFor();
    await shoot(page, "settings-update-outside-host-dark");
    await page.getByRole("button", { name: "Светлая тема" }).click();
  });
});
