import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser } from "./browser";

describe("served interface", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("greets at the root and at an inner path, in the light theme by default", async () => {
    const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
    for (const path of ["/", "/some/inner/path"]) {
      await page.goto(`${inject("serviceUrl")}${path}`);
      await page.getByRole("heading", { name: "Добро пожаловать в Зельво" }).waitFor();
      expect(await page.title()).toBe("Зельво");
    }
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("light");
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe("rgb(243, 230, 198)");
    await page.close();
  });

  it("serves the account documents linked from registration", async () => {
    const page = await browser.newPage();
    for (const path of ["/terms.html", "/privacy.html", "/rules.html"]) {
      const response = await page.goto(`${inject("serviceUrl")}${path}`);
      expect(response?.status()).toBe(200);
      expect(await page.locator("h1").count()).toBe(1);
    }
    await page.close();
  });
});
