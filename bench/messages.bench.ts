/**
 * Message view in Chromium: drawing a channel of 100 and of 1,000 messages with mixed
 * markup, and switching between two such channels.
 *
 * Vitest's benchmark runner calls no beforeAll/afterAll hooks, so each benchmark opens
 * its page in its own setup (before the warm-up) and closes it after the measured run.
 */
import { bench, describe } from "vitest";
import type { BenchOptions } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { ORIGIN, serveFixtures } from "./messagesPage";

const SIZES = [100, 1_000];

// One browser for the file; each benchmark gets a fresh page.
let browser: Promise<Browser> | null = null;
let benchesLeft = SIZES.length * 2;

// The list draws only the rows near its visible part: the newest one is there once the
// channel is drawn (it opens at the bottom).
const lastRow = (page: Page, size: number) =>
  page
    .locator(`[data-message-id="c1-m${size - 1}"]`)
    .waitFor({ state: "attached", timeout: 60_000 });

/** A page showing the first of two channels of `size` messages, for one benchmark. */
function channelPage(size: number, iterations: number) {
  let page: Page | null = null;
  const options: BenchOptions = {
    iterations,
    warmupIterations: 1,
    warmupTime: 0,
    time: 0,
    async setup(_task, mode) {
      if (mode !== "warmup") return;
      browser ??= launchBrowser();
      page = await (await browser).newPage({ viewport: { width: 1280, height: 800 } });
      await serveFixtures(page, size);
      await page.goto(`${ORIGIN}/`);
      await lastRow(page, size);
    },
    // Not awaited by the runner: the page and, after the last benchmark, the browser
    // close while the next one starts.
    teardown(_task, mode) {
      if (mode !== "run") return;
      void page?.close();
      benchesLeft -= 1;
      if (benchesLeft === 0) void browser?.then((b) => b.close());
    },
  };
  return { options, page: () => page! };
}

for (const size of SIZES) {
  describe(`channel of ${size} messages`, () => {
    const first = channelPage(size, 5);
    bench(
      "first draw after load",
      async () => {
        const page = first.page();
        await page.reload();
        await lastRow(page, size);
      },
      first.options,
    );

    // Each switch clicks the channel's row and waits, inside the page, for the frame
    // after the other channel's last row is in place: no driver round trips are timed.
    const switching = channelPage(size, 10);
    bench(
      "switch to the other channel and back",
      async () => {
        await switching.page().evaluate(async (last) => {
          const frame = () => new Promise((done) => requestAnimationFrame(done));
          for (const [name, id] of [
            ["random", "c2"],
            ["general", "c1"],
          ]) {
            const row = [...document.querySelectorAll<HTMLElement>(".channel-row__name")].find(
              (n) => n.getAttribute("title") === name,
            );
            if (!row) throw new Error(`no channel row ${name}`);
            row.click();
            while (!document.querySelector(`[data-message-id="${id}-m${last}"]`)) await frame();
            await frame();
          }
        }, size - 1);
      },
      switching.options,
    );
  });
}
