import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, shoot } from "./browser";

describe("signing up, in and out against the service", () => {
  let browser: Browser;
  let page: Page;
  const email = `anna.${Date.now()}@example.com`;

  beforeAll(async () => {
    browser = await launchBrowser();
    page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("shows the sign-in screen in both themes", async () => {
    await page.goto(inject("serviceUrl"));
    await page.getByRole("heading", { name: "Добро пожаловать в Зельво" }).waitFor();
    await page.getByPlaceholder("email").waitFor();
    await shoot(page, "sign-in-light");
    await page.getByRole("button", { name: "Темная тема" }).click();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(
      "rgb(20, 20, 20)",
    );
    await shoot(page, "sign-in-dark");
    await page.getByRole("button", { name: "Регистрация" }).click();
    await shoot(page, "register-dark");
    await page.getByRole("button", { name: "Светлая тема" }).click();
  });

  it("registers, confirms with the development code, loads and lands in the client", async () => {
    await page.getByPlaceholder("username").fill("anna");
    await page.getByPlaceholder("email").fill(email);
    await page.getByPlaceholder("пароль").fill("correct horse battery");
    await page.getByRole("checkbox").check();
    await page.getByRole("button", { name: "Создать аккаунт" }).click();

    const dev = page.getByText(/^Dev-код: /);
    await dev.waitFor();
    const code = (await dev.textContent())!.replace("Dev-код: ", "").trim();
    expect(code).not.toBe("");
    await shoot(page, "verify-light");

    // Hold the profile back a moment so the loading screen can be seen.
    await page.route("**/api/v1/users/@me", async (route) => {
      await new Promise((r) => setTimeout(r, 700));
      await route.continue().catch(() => {
        // The page may have moved on (a reload) before the held answer was let through.
      });
    });
    await page.getByPlaceholder("код подтверждения").fill(code);
    await page.getByRole("button", { name: "Подтвердить" }).click();
    await page.getByText("Загружаем ваш Зельво...").waitFor();
    await shoot(page, "loading-light");
    await page.unroute("**/api/v1/users/@me");

    // A new account has no servers: the welcome screen greets it with its tag.
    await page.getByRole("button", { name: /Перейти в личные сообщения/ }).waitFor();
    expect(await page.getByText(/^anna#\d{4}$/).count()).toBe(1);
    await shoot(page, "welcome-light");
    const stored = await page.evaluate(() => localStorage.getItem("zelvo_session"));
    expect(JSON.parse(stored!)).toHaveProperty("accessToken");
  });

  it("keeps the session over a reload and reaches the home zone", async () => {
    await page.reload();
    await page.getByRole("button", { name: /Перейти в личные сообщения/ }).click();
    await page.getByRole("button", { name: "Домой", pressed: true }).waitFor();
    await page.getByRole("heading", { name: "Друзья" }).waitFor();
  });

  it("shows a server made elsewhere in the main window, with its first text channel", async () => {
    await page.evaluate(async () => {
      const { accessToken } = JSON.parse(localStorage.getItem("zelvo_session")!);
      const res = await fetch("/api/v1/servers", {
        method: "POST",
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${accessToken}` },
        body: JSON.stringify({ name: "Орбита" }),
      });
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
    });
    await page.reload();
    await page.getByRole("button", { name: "Орбита", pressed: true }).waitFor();
    await page.getByRole("heading", { level: 2, name: "общий" }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("zelvo_active_channel_id"))).not.toBe(
      null,
    );
    await shoot(page, "main-light");
    await page.getByRole("button", { name: "Настройки" }).click();
    await page.getByRole("tab", { name: "Профиль" }).click();
    await page.getByRole("button", { name: "Темная тема" }).click();
    await page.getByTitle("Закрыть настройки").click();
    await page.getByRole("dialog", { name: "Настройки" }).waitFor({ state: "detached" });
    await shoot(page, "main-dark");
  });

  it("signs out back to the sign-in screen and in again with the password", async () => {
    await page.getByRole("button", { name: "Выйти" }).click();
    await page.getByRole("button", { name: "Вход", pressed: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("zelvo_session"))).toBeNull();

    await page.getByPlaceholder("email").fill(email);
    await page.getByPlaceholder("пароль").fill("wrong password");
    await page.locator("form button[type=submit]").click();
    const error = page.getByRole("alert");
    await error.waitFor();
    expect((await error.textContent())!.length).toBeGreaterThan(0);
    await shoot(page, "sign-in-error-dark");

    await page.getByPlaceholder("пароль").fill("correct horse battery");
    await page.getByPlaceholder("пароль").press("Enter");
    await page.getByRole("heading", { level: 2, name: "общий" }).waitFor();
  });
});
