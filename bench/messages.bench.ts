/**
 * Message view in Chromium: drawing a channel of 100 and of 1,000 messages with mixed
 * markup, and switching between two such channels.
 */
import { afterAll, beforeAll, bench, describe } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { ORIGIN, serveFixtures } from "./messagesPage";

for (const size of [100, 1_000]) {
  describe(`channel of ${size} messages`, () => {
    let browser: Browser;
    let page: Page;

    beforeAll(async () => {
      browser = await launchBrowser();
      page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      await serveFixtures(page, size);
      await page.goto(`${ORIGIN}/`);
      await page
        .locator(".message-row")
        .nth(size - 1)
        .waitFor({ state: "attached" });
    }, 60_000);

    afterAll(() => browser?.close());

    // Each switch waits until the other channel's last row is drawn.
    bench(
      "switch between two channels",
      async () => {
        for (const target of ["random", "general"]) {
          await page.getByRole("button", { name: target, exact: false }).first().click();
          await page
            .locator(`[data-message-id="${target === "random" ? "c2" : "c1"}-m${size - 1}"]`)
            .waitFor({ state: "attached" });
        }
      },
      { iterations: 5, warmupIterations: 1, time: 0 },
    );

    bench(
      "first draw after load",
      async () => {
        await page.reload();
        await page
          .locator(".message-row")
          .nth(size - 1)
          .waitFor({ state: "attached" });
      },
      { iterations: 3, warmupIterations: 1, time: 0 },
    );
  });
}
