/**
 * A long channel in the virtualised list, against the service: only the rows near the
 * view are in the page, yet the list stays at the newest message as messages arrive,
 * an older page comes in above without moving what is read, and a jump to a loaded
 * message far above draws it in the middle of the view, highlighted for a while. The
 * reactions of an older page arrive with it.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";
import {
  call,
  gapBelow,
  messageList,
  newChannel,
  openChannel,
  openClient,
  post,
  rowWith,
  sharedServer,
} from "./chat";

const line = (i: number) => `запись ${String(i).padStart(3, "0")}`;

/** The row's top relative to the list's top, px; null while the row is not in the page. */
const placeOf = (page: Page, text: string) =>
  rowWith(page, text)
    .first()
    .evaluate((row) => {
      const list = row.closest(".message-list")!;
      return row.getBoundingClientRect().top - list.getBoundingClientRect().top;
    })
    .catch(() => null);

describe("a long channel in the virtualised list", () => {
  let browser: Browser;
  let anna: Account;
  let boris: Account;
  let page: Page;

  beforeAll(async () => {
    [anna, boris] = await Promise.all([
      newAccount(inject("serviceUrl"), "anna"),
      newAccount(inject("serviceUrl"), "boris"),
    ]);
    const { serverId, general } = await sharedServer(anna, [boris], "Архив");
    // Long enough for three pages; some rows are tall, so heights vary.
    for (let i = 1; i <= 260; i++) {
      const text = i % 10 === 0 ? `${line(i)}\n> цитата\n- пункт\n- пункт` : line(i);
      const sent = await post(i % 4 === 0 ? boris : anna, general, text);
      // A reaction in the page before the latest: each message's reactions are asked
      // for separately, a few at a time, and land together when the page comes in.
      if (i === 160)
        await call(
          "PUT",
          `/channels/${general}/messages/${sent.id}/reactions/${encodeURIComponent("👍")}`,
          boris.accessToken,
        );
    }
    browser = await launchBrowser();
    ({ page } = await openClient(browser, anna, serverId, general));
  }, 180_000);

  afterAll(async () => {
    await browser?.close();
  });

  it("opens at the newest message with only the rows near the view in the page", async () => {
    await rowWith(page, line(260)).waitFor();
    await expect.poll(() => gapBelow(page)).toBeLessThan(2);
    const drawn = await messageList(page).locator(".message-row").count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(60);
    expect(await rowWith(page, line(170)).count()).toBe(0);
  });

  it("stays at the newest message while messages arrive", async () => {
    await post(boris, await channelOf(page), "новое снизу");
    await rowWith(page, "новое снизу").waitFor();
    await expect.poll(() => gapBelow(page)).toBeLessThan(2);
  });

  it("lands exactly at its end when a reaction row comes to the last row as a message arrives", async () => {
    const channelId = await channelOf(page);
    // The opened list's own reactions (one request per message) have all landed first:
    // their answers land together and replace what came live meanwhile.
    await page.waitForLoadState("networkidle");
    for (let k = 0; k < 4; k++) {
      const last = await post(anna, channelId, `с реакцией ${k}`);
      await rowWith(page, `с реакцией ${k}`).waitFor();
      // The last row grows (its reaction row comes live) while the next message arrives.
      await Promise.all([
        call(
          "PUT",
          `/channels/${channelId}/messages/${last.id}/reactions/${encodeURIComponent("🔥")}`,
          boris.accessToken,
        ),
        post(boris, channelId, `следом ${k}`),
      ]);
      await rowWith(page, `следом ${k}`).waitFor();
      await rowWith(page, `с реакцией ${k}`).locator(".reaction").first().waitFor();
      // Not a pixel or two short of the end, and it stays there.
      await expect.poll(() => gapBelow(page)).toBeLessThan(0.5);
      await page.waitForTimeout(200);
      expect(await gapBelow(page)).toBeLessThan(0.5);
    }
  });

  it("jumps to a loaded message far above: drawn in the middle, highlighted for a while", async () => {
    await page.getByRole("button", { name: "Поиск по сообщениям" }).click();
    const search = page.getByRole("dialog", { name: "Поиск по сообщениям" });
    await page.keyboard.type(line(175));
    const result = search.locator(".nav-result").filter({ hasText: line(175) });
    await result.waitFor();
    await result.click();
    const row = rowWith(page, line(175));
    await expect.poll(() => row.getAttribute("class")).toContain("is-highlighted");
    const box = async () => {
      const [r, l] = await Promise.all([row.boundingBox(), messageList(page).boundingBox()]);
      return r && l ? Math.abs(r.y + r.height / 2 - (l.y + l.height / 2)) : Infinity;
    };
    await expect.poll(box).toBeLessThan(60);
    await shoot(page, "long-channel-jump");
    // The highlight goes after 1,800 ms; the row stays where it was put.
    await expect
      .poll(() => row.getAttribute("class"), { timeout: 4_000 })
      .not.toContain("is-highlighted");
    expect(await rowWith(page, line(260)).count()).toBe(0);
  });

  it("brings older pages in above without moving the rows being read", async () => {
    const list = messageList(page);
    // The older page is held back a little, so the place before it came is seen.
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await page.route(/\/messages\?before=/, async (route) => {
      await held;
      await route.continue();
    });
    await list.evaluate((ol) => (ol.scrollTop = 0));
    await rowWith(page, line(163)).waitFor();
    await page.waitForTimeout(200);
    const before = await placeOf(page, line(163));
    release();
    await rowWith(page, line(160)).waitFor();
    await page.waitForTimeout(300);
    expect(before).not.toBeNull();
    expect(Math.abs((await placeOf(page, line(163)))! - before!)).toBeLessThan(2);
    await expect
      .poll(() => rowWith(page, line(160)).locator(".reaction").first().textContent())
      .toBe("👍1");
    await page.unroute(/\/messages\?before=/);
    for (let i = 0; i < 10 && !(await page.getByText("Начало канала #общий").count()); i++) {
      await list.evaluate((ol) => (ol.scrollTop = 0));
      await page.waitForTimeout(300);
    }
    await rowWith(page, line(1)).waitFor();
  });
});

describe("a channel opened again", () => {
  let browser: Browser;

  afterAll(async () => {
    await browser?.close();
  });

  it("shows its list at once where it was left, then the fresh list with what changed meanwhile", async () => {
    const [anna, boris] = await Promise.all([
      newAccount(inject("serviceUrl"), "anna"),
      newAccount(inject("serviceUrl"), "boris"),
    ]);
    const { serverId, general } = await sharedServer(anna, [boris], "Возврат");
    const other = await newChannel(anna, serverId, "второй");
    const sent = [];
    for (let i = 1; i <= 80; i++) sent.push(await post(i % 3 ? anna : boris, general, line(i)));
    await post(boris, other.id, "во втором канале");
    await call(
      "PUT",
      `/channels/${general}/messages/${sent[77].id}/reactions/${encodeURIComponent("🔥")}`,
      boris.accessToken,
    );
    browser = await launchBrowser();
    const { page } = await openClient(browser, anna, serverId, general);
    await rowWith(page, line(80)).waitFor();
    await expect.poll(() => gapBelow(page)).toBeLessThan(2);
    await expect
      .poll(() => rowWith(page, line(78)).locator(".reaction", { hasText: "🔥" }).count())
      .toBe(1);
    const row = await rowWith(page, line(79)).elementHandle();

    await openChannel(page, "второй");
    await rowWith(page, "во втором канале").waitFor();
    expect(await rowWith(page, line(79)).count()).toBe(0);
    // Meanwhile the channel left changes: one message edited, one deleted, one new.
    await call("PATCH", `/messages/${sent[78].id}`, anna.accessToken, { content: "исправлено" });
    await call("DELETE", `/messages/${sent[76].id}`, anna.accessToken);
    await post(boris, general, "пока вас не было");
    // The service's answer is held back, so what is shown before it is seen.
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await page.route(/\/channels\/[^/]+\/messages$/, async (route) => {
      await held;
      await route.continue();
    });

    // Opened again: the rows kept from the visit, with their reactions, at the bottom.
    await openChannel(page, "общий");
    const kept = await rowWith(page, line(80)).elementHandle();
    expect(await kept.isVisible()).toBe(true);
    expect(await row!.evaluate((r) => r.isConnected && r.checkVisibility())).toBe(true);
    expect(await rowWith(page, line(78)).locator(".reaction", { hasText: "🔥" }).count()).toBe(1);
    expect(await gapBelow(page)).toBeLessThan(2);
    expect(await messageList(page).locator(".message-row").count()).toBeGreaterThan(5);

    release();
    await rowWith(page, "пока вас не было").waitFor();
    await expect.poll(() => rowWith(page, "исправлено").count()).toBe(1);
    expect(await rowWith(page, line(79)).count()).toBe(0);
    expect(await rowWith(page, line(77)).count()).toBe(0);
    await expect.poll(() => gapBelow(page)).toBeLessThan(2);
    // The list is one: nothing of the kept rows stays behind it.
    expect(await page.locator(`[data-message-id="${sent[78].id}"]`).count()).toBe(1);
    await shoot(page, "channel-opened-again");
    await page.unroute(/\/channels\/[^/]+\/messages$/);
  }, 120_000);
});

/** The active channel's id, as the page stored it. */
async function channelOf(page: Page): Promise<string> {
  return page.evaluate(() => localStorage.getItem("zelvo_active_channel_id")!);
}
