/**
 * Two users in one server, as a conversation: who wrote what, where the list stands,
 * reactions, pins, edits and deletions seen live, the quick switcher from the keyboard,
 * reading back through a long history and finding an old message.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, type Account } from "./accounts";
import { launchBrowser, shoot } from "./browser";
import {
  call,
  composerInput,
  gapBelow,
  messageList,
  messageMenu,
  newChannel,
  openChannel,
  openClient,
  post,
  rowWith,
  send,
  sharedServer,
} from "./chat";

/** Posts `count` numbered messages, alternating between the two authors. */
async function fill(channelId: string, count: number, prefix: string, a: Account, b: Account) {
  for (let i = 1; i <= count; i++) await post(i % 3 === 0 ? b : a, channelId, `${prefix} ${i}`);
}

/** Whether the row lies inside the visible part of the list. */
async function inView(page: Page, text: string): Promise<boolean> {
  const [row, list] = await Promise.all([
    rowWith(page, text).boundingBox(),
    messageList(page).boundingBox(),
  ]);
  return !!row && !!list && row.y >= list.y - 1 && row.y + row.height <= list.y + list.height + 1;
}

describe("a conversation between two users", () => {
  let browser: Browser;
  let anna: Account;
  let boris: Account;
  let serverId: string;
  let general: string;
  let hundred: string;
  let long: string;
  let pa: Page;
  let pb: Page;

  beforeAll(async () => {
    [anna, boris] = await Promise.all([
      newAccount(inject("serviceUrl"), "anna"),
      newAccount(inject("serviceUrl"), "boris"),
    ]);
    ({ serverId, general } = await sharedServer(anna, [boris], "Клуб"));
    await call("PATCH", `/servers/${serverId}/members/@me`, anna.accessToken, { nickname: "Аня" });
    ({ id: hundred } = await newChannel(anna, serverId, "сотня"));
    ({ id: long } = await newChannel(anna, serverId, "летопись"));
    await fill(hundred, 100, "запись", anna, boris);
    await post(anna, long, "старинная грамота с печатью");
    await fill(long, 299, "строка", anna, boris);
    browser = await launchBrowser();
    [{ page: pa }, { page: pb }] = await Promise.all([
      openClient(browser, anna, serverId, general, { theme: "dark" }),
      openClient(browser, boris, serverId, general, { theme: "light" }),
    ]);
  }, 180_000);

  afterAll(async () => {
    await browser?.close();
  });

  it("each sees the other's name, letter and colour on messages", async () => {
    await send(pa, "Борис, привет! Как выходные?");
    const seenByBoris = rowWith(pb, "Как выходные?");
    await seenByBoris.waitFor();
    expect(await seenByBoris.locator(".message-author").textContent()).toBe("Аня");
    expect(await seenByBoris.locator(".message-avatar").textContent()).toBe("А");

    await send(pb, "Привет! Отлично, ездил за город.");
    const seenByAnna = rowWith(pa, "ездил за город");
    await seenByAnna.waitFor();
    expect(await seenByAnna.locator(".message-author").textContent()).toBe("boris");
    const colour = (page: Page, text: string) =>
      rowWith(page, text)
        .locator(".message-avatar")
        .evaluate((el) => [...el.classList].find((c) => c.startsWith("author-colour-")));
    // One author has one colour in both users' lists.
    expect(await colour(pa, "ездил за город")).toBe(await colour(pb, "ездил за город"));
  });

  it("a sent message shows without scrolling, and a message of the other keeps the bottom", async () => {
    await openChannel(pa, "сотня");
    await rowWith(pa, "запись 100").waitFor();
    await expect.poll(() => gapBelow(pa)).toBeLessThan(2);
    await send(pa, "моё сообщение в конце");
    await rowWith(pa, "моё сообщение в конце").waitFor();
    await expect.poll(() => inView(pa, "моё сообщение в конце")).toBe(true);

    await openChannel(pb, "сотня");
    await send(pb, "а это от Бориса");
    await rowWith(pa, "а это от Бориса").waitFor();
    await expect.poll(() => inView(pa, "а это от Бориса")).toBe(true);
    expect(await gapBelow(pa)).toBeLessThan(2);

    // Scrolled up, the place stays and a button counts what came below.
    await messageList(pa).evaluate((ol) => (ol.scrollTop = ol.scrollHeight / 2));
    // The rows drawn there are measured in the next frames, and the list keeps them still.
    await pa.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );
    const place = await messageList(pa).evaluate((ol) => ol.scrollTop);
    await send(pb, "первое новое");
    await send(pb, "второе новое");
    const button = pa.getByRole("button", { name: "2 новых сообщения" });
    await button.waitFor();
    expect(await messageList(pa).evaluate((ol) => ol.scrollTop)).toBe(place);
    await shoot(pa, "conversation-new-messages");
    await button.click();
    await button.waitFor({ state: "detached" });
    await expect.poll(() => gapBelow(pa)).toBeLessThan(2);

    // Back in the channel after news arrived, a divider marks where they start.
    await openChannel(pa, "общий");
    await post(boris, hundred, "пока тебя не было");
    await openChannel(pa, "сотня");
    await rowWith(pa, "пока тебя не было").waitFor();
    const divider = messageList(pa).locator(".unread-divider");
    expect(await divider.textContent()).toBe("Новые сообщения");
    expect(
      await divider.evaluate((li) => li.nextElementSibling?.textContent?.includes("пока тебя")),
    ).toBe(true);
  });

  it("a reaction added by one appears for the other live, with who reacted", async () => {
    await rowWith(pa, "второе новое").click({ button: "right" });
    await shoot(pa, "conversation-message-menu");
    await pa.getByRole("menuitem", { name: "Добавить реакцию" }).click();
    const picker = pa.getByRole("dialog", { name: "Добавить реакцию" });
    await picker.waitFor();
    await shoot(pa, "conversation-reaction-picker");
    await picker.getByTitle("👍", { exact: true }).click();

    const seen = rowWith(pb, "второе новое").locator(".reaction").filter({ hasText: "👍" });
    await seen.waitFor();
    expect(await seen.textContent()).toBe("👍1");
    await seen.hover();
    await expect.poll(() => seen.getAttribute("title")).toMatch(/^anna#\d{4} — 👍$/);
    await seen.click();
    const own = rowWith(pa, "второе новое").locator(".reaction").filter({ hasText: "👍" });
    await expect.poll(() => own.textContent()).toBe("👍2");
    await own.hover();
    await expect.poll(() => own.getAttribute("title")).toMatch(/anna#\d{4}, boris#\d{4} — 👍/);
    expect(await own.getAttribute("aria-pressed")).toBe("true");
    expect(await seen.getAttribute("aria-pressed")).toBe("true");
  });

  it("pins from the menu, lists the pin and unpins live for the other", async () => {
    await messageMenu(pa, "первое новое", "Закрепить");
    const toggleB = pb.getByRole("button", { name: "Закрепленные сообщения" });
    await expect.poll(() => toggleB.textContent()).toBe("1");
    await toggleB.click();
    const panel = pb.getByRole("region", { name: "Закрепленные сообщения" });
    await panel.getByText("первое новое").waitFor();
    expect(await panel.locator(".pins-panel__author").textContent()).toBe("boris");
    await shoot(pb, "conversation-pins-panel");

    await pa.getByRole("button", { name: "Закрепленные сообщения" }).click();
    await pa
      .getByRole("region", { name: "Закрепленные сообщения" })
      .getByRole("button", { name: "Открепить" })
      .click();
    await panel.getByText("Закрепленных сообщений нет").waitFor();
    await toggleB.click();
  });

  it("edits and deletes an own message, seen live by the other", async () => {
    await send(pa, "встреча в 18:00");
    await rowWith(pb, "встреча в 18:00").waitFor();
    await messageMenu(pa, "встреча в 18:00", "Редактировать");
    const dialog = pa.getByRole("dialog", { name: "Редактировать сообщение" });
    const save = dialog.getByRole("button", { name: "Сохранить" });
    expect(await save.isDisabled()).toBe(true);
    await dialog.getByLabel("Текст сообщения").fill("встреча в 19:00");
    await save.click();
    await dialog.waitFor({ state: "detached" });
    const edited = rowWith(pb, "встреча в 19:00");
    await edited.waitFor();
    expect(await edited.locator(".message-edited").count()).toBe(1);

    // Others' messages offer no edit or delete.
    await rowWith(pb, "встреча в 19:00").click({ button: "right" });
    expect(await pb.getByRole("menuitem", { name: "Удалить" }).count()).toBe(0);
    await pb.keyboard.press("Escape");

    await messageMenu(pa, "встреча в 19:00", "Удалить");
    await edited.waitFor({ state: "detached" });
    expect(await rowWith(pa, "встреча в 19:00").count()).toBe(0);
  });

  it("Ctrl+K opens the quick switcher from the composer without typing, and from home", async () => {
    await composerInput(pa).fill("черновик");
    await composerInput(pa).press("Control+k");
    const switcher = pa.getByRole("dialog", { name: "Быстрый переход" });
    await switcher.waitFor();
    expect(await composerInput(pa).inputValue()).toBe("черновик");
    await pa.keyboard.type("общ");
    await switcher.getByRole("button", { name: /общий/ }).click();
    await pa.locator('.chat-header__name[title="общий"]').waitFor();
    await composerInput(pa).fill("");

    await pa.getByRole("button", { name: "Домой", exact: true }).click();
    await pa.keyboard.press("Control+k");
    await switcher.waitFor();
    await pa.keyboard.type("клуб");
    expect(await switcher.locator(".nav-result").count()).toBe(1);
    await pa.keyboard.press("Escape");
    await switcher.waitFor({ state: "detached" });
    await pa.getByRole("button", { name: "Клуб", exact: true }).click();
  });

  it("scrolling up a channel of 300 messages reaches the first one", async () => {
    await openChannel(pb, "летопись");
    await rowWith(pb, "строка 299").waitFor();
    const start = pb.getByText("Начало канала #летопись");
    for (let i = 0; i < 10 && !(await start.count()); i++) {
      await messageList(pb).evaluate((ol) => (ol.scrollTop = 0));
      await pb.waitForTimeout(400);
    }
    await start.waitFor();
    await rowWith(pb, "старинная грамота").waitFor();
    // All 300 are listed, but only the rows near the visible part are in the page.
    expect(await messageList(pb).locator(".message-row").count()).toBeLessThan(100);
  });

  it("finds a word older than the latest 100 messages and jumps to it", async () => {
    await openChannel(pa, "летопись");
    await rowWith(pa, "строка 299").waitFor();
    expect(await rowWith(pa, "старинная грамота").count()).toBe(0);
    await pa.getByRole("button", { name: "Поиск по сообщениям" }).click();
    const search = pa.getByRole("dialog", { name: "Поиск по сообщениям" });
    await pa.keyboard.type("грамот");
    const result = search.locator(".nav-result").filter({ hasText: "старинная грамота" });
    await result.waitFor();
    await shoot(pa, "conversation-search");
    await result.click();
    await search.waitFor({ state: "detached" });
    await rowWith(pa, "старинная грамота").waitFor();
    await expect.poll(() => inView(pa, "старинная грамота")).toBe(true);
  });

  it("draws a busy conversation in both themes", async () => {
    await openChannel(pa, "общий");
    await openChannel(pb, "общий");
    const lines: [Account, string][] = [
      [anna, "Кто сегодня на созвоне в 19:00?"],
      [boris, "Я буду, только чуть опоздаю"],
      [boris, "Минут на пять"],
      [anna, "Отлично. **Повестка:** релиз, ~~ретро~~, планы на январь"],
      [boris, "@anna глянь ещё ссылку: https://docs.example.org/guide/release"],
      [anna, "```ts\nconst ready = await build();\n```"],
      [boris, "@everyone не забудьте обновиться 🎉"],
    ];
    for (const [from, text] of lines) await post(from, general, text);
    await rowWith(pa, "не забудьте обновиться").waitFor();
    await rowWith(pb, "не забудьте обновиться").waitFor();
    await pa.mouse.move(640, 10);
    await pb.mouse.move(640, 10);
    await shoot(pa, "conversation-dark");
    await shoot(pb, "conversation-light");
    // Mentions of the reader are marked; the reader's own text is not.
    expect(await rowWith(pa, "глянь ещё ссылку").getAttribute("class")).toContain("is-mention");
    expect(await rowWith(pb, "не забудьте обновиться").getAttribute("class")).not.toContain(
      "is-mention",
    );
    // The second line of one author within minutes joins the first one's group.
    expect(await rowWith(pa, "Минут на пять").getAttribute("class")).toContain("is-grouped");
  });
});
