/**
 * Two users of one server write to each other through the interface: markup, replies,
 * forwards, files, silent messages, the typing line, slow mode, export, and the look of
 * a busy channel in both densities.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { newAccount, type Account } from "./accounts";
import { launchBrowser } from "./browser";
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
  type MessageRecord,
} from "./chat";

const reports = resolve(
  import.meta.dirname,
  "..",
  process.env.ZELVO_BUILD_DIR ?? "build",
  "test-reports",
);

/** A 2×2 red picture. */
const PICTURE = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGM4IacBRAwQCgAgFgQ5YebC6gAAAABJRU5ErkJggg==",
  "base64",
);

describe("messages between two users of one server", () => {
  let browser: Browser;
  let owner: Account;
  let member: Account;
  let serverId: string;
  let general: string;
  let slow: string;
  let busy: string;
  let anna: Page;
  let boris: Page;

  beforeAll(async () => {
    [owner, member] = await Promise.all([
      newAccount(inject("serviceUrl"), "anna"),
      newAccount(inject("serviceUrl"), "boris"),
    ]);
    ({ id: serverId } = await call<{ id: string }>("POST", "/servers", owner.accessToken, {
      name: "Клуб",
    }));
    const channels = await call<{ id: string; channel_type: string }[]>(
      "GET",
      `/servers/${serverId}/channels`,
      owner.accessToken,
    );
    general = channels.find((c) => c.channel_type === "text")!.id;
    ({ id: slow } = await newChannel(owner, serverId, "медленный"));
    ({ id: busy } = await newChannel(owner, serverId, "шумный"));
    await call("PATCH", `/channels/${slow}`, owner.accessToken, { slowmode_seconds: 30 });
    // Authors read by their server name: the nickname, else the account name.
    await call("PATCH", `/servers/${serverId}/members/@me`, owner.accessToken, {
      nickname: "  Аня ",
    });
    const invite = await call<{ code: string }>(
      "POST",
      `/servers/${serverId}/invites`,
      owner.accessToken,
      {},
    );
    await call("POST", `/invites/${encodeURIComponent(invite.code)}/join`, member.accessToken);

    browser = await launchBrowser();
    [{ page: anna }, { page: boris }] = await Promise.all([
      openClient(browser, owner, serverId, general),
      openClient(browser, member, serverId, general),
    ]);
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("draws markup sent by one user for the other", async () => {
    await send(anna, "Смотри: **жирный**, `код` и https://example.com/docs/start.");

    const row = rowWith(boris, "Смотри:");
    await row.waitFor();
    expect(await row.locator(".message-author").textContent()).toBe("Аня");
    expect(await row.locator(".message-content strong").textContent()).toBe("жирный");
    expect(await row.locator(".message-content code.inline-code").textContent()).toBe("код");
    // The link is drawn as a link and gets a card with its host and path, the final
    // full stop left out.
    expect(await row.locator(".message-link").getAttribute("href")).toBe(
      "https://example.com/docs/start",
    );
    const card = row.locator("a.link-card");
    expect(await card.locator("strong").textContent()).toBe("example.com");
    expect(await card.locator(".link-card__path").textContent()).toBe("/docs/start");
    expect(await row.textContent()).not.toContain("**");
    // The sender sees the message once, under the nickname.
    await expect.poll(() => rowWith(anna, "Смотри:").count()).toBe(1);
    expect(await rowWith(anna, "Смотри:").locator(".message-author").textContent()).toBe("Аня");
  });

  it("shows a reply's line and a forward's quote to the other user", async () => {
    await messageMenu(boris, "Смотри:", "Ответить");
    await boris.locator(".composer-target").filter({ hasText: "Ответ: Смотри:" }).waitFor();
    await send(boris, "Согласен");
    expect(await boris.locator(".composer-target").count()).toBe(0);

    const reply = rowWith(anna, "Согласен");
    await reply.waitFor();
    expect(await reply.locator(".message-reply").textContent()).toBe(
      "Ответ на Смотри: **жирный**, `код` и https://example.com/docs/start.",
    );

    await messageMenu(anna, "Согласен", "Переслать");
    await anna.locator(".composer-target").filter({ hasText: "Пересылка: Согласен" }).waitFor();
    await send(anna, "он за");

    const forward = rowWith(boris, "Пересланное сообщение:");
    await forward.waitFor();
    expect(await forward.locator("blockquote.message-quote").textContent()).toBe("Согласен");
    expect(await forward.locator(".message-content").textContent()).toMatch(
      /^Пересланное сообщение:\s*Согласен\s*он за$/,
    );
  });

  it("marks a silent message and drops its prefix", async () => {
    await send(anna, "@SILENT спокойной ночи");
    const row = rowWith(boris, "спокойной ночи");
    await row.waitFor();
    const badge = row.locator(".silent-badge");
    expect(await badge.getAttribute("title")).toBe("Тихое сообщение — без уведомления");
    expect(await badge.textContent()).toBe(" тихо");
    expect(await row.locator(".message-markup").textContent()).toBe("спокойной ночи");
  });

  it("sends files that the other user can open from the service", async () => {
    const notes = Buffer.alloc(1536, "заметка ");
    await boris.locator('[data-testid="composer-files"]').setInputFiles([
      { name: "заметки.txt", mimeType: "text/plain", buffer: notes },
      { name: "точка.png", mimeType: "image/png", buffer: PICTURE },
    ]);
    await boris.getByRole("list", { name: "Вложения" }).getByText("точка.png").waitFor();
    // Files alone: the content names them.
    await composerInput(boris).press("Enter");
    await boris.getByRole("list", { name: "Вложения" }).waitFor({ state: "detached" });

    const row = rowWith(anna, "Файлы: заметки.txt, точка.png");
    await row.waitFor();
    const file = row.locator("a.attachment-file");
    expect(await file.locator(".attachment-name").textContent()).toBe("заметки.txt");
    expect(await file.locator(".attachment-size").textContent()).toBe("1,5 КБ");
    const href = (await file.getAttribute("href")) ?? "";
    expect(href.startsWith(`${inject("serviceUrl")}/`)).toBe(true);
    const fetched = await anna.evaluate(async (url) => {
      const response = await fetch(url);
      return {
        type: response.headers.get("Content-Type"),
        bytes: Array.from(new Uint8Array(await response.arrayBuffer())),
      };
    }, href);
    expect(fetched.type).toMatch(/^text\/plain/);
    expect(Buffer.from(fetched.bytes).equals(notes)).toBe(true);

    // The picture loads in the other user's page and opens in the viewer.
    const picture = row.locator(".attachment-image img");
    await picture.scrollIntoViewIfNeeded();
    await expect
      .poll(() => picture.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth))
      .toBe(2);
    await row.locator(".attachment-image").click();
    const viewer = anna.getByRole("dialog", { name: "точка.png" });
    await viewer.getByRole("img", { name: "точка.png" }).waitFor();
    await viewer.getByRole("button", { name: "Закрыть" }).click();
    await viewer.waitFor({ state: "detached" });

    // The sender's own row shows the service's addresses, not the local files.
    const own = rowWith(boris, "Файлы: заметки.txt, точка.png");
    expect(await own.locator("a.attachment-file").getAttribute("href")).toBe(href);
  });

  it("says why a file over the service's limit is refused and keeps it", async () => {
    // From disk: handing the browser 9 MiB through the driver takes seconds.
    const folder = mkdtempSync(join(tmpdir(), "zelvo-e2e-files-"));
    const big = join(folder, "большой.bin");
    writeFileSync(big, Buffer.alloc(9 << 20, 7));
    await boris.locator('[data-testid="composer-files"]').setInputFiles(big);
    const tray = boris.getByRole("list", { name: "Вложения" });
    await tray.getByText("большой.bin").waitFor();
    await composerInput(boris).press("Enter");
    await boris
      .getByRole("status")
      .filter({ hasText: /^Файл слишком большой/ })
      .waitFor();
    expect(await tray.getByText("большой.bin").count()).toBe(1);
    expect(await rowWith(anna, "большой.bin").count()).toBe(0);
    await tray.getByRole("button", { name: "Убрать файл" }).click();
    await tray.waitFor({ state: "detached" });
    rmSync(folder, { recursive: true });
  });

  it("keeps a draft per channel across a reload and completes emoji names", async () => {
    await composerInput(anna).fill("черновик для общего");
    await openChannel(anna, "шумный");
    expect(await composerInput(anna).inputValue()).toBe("");
    await openChannel(anna, "общий");
    expect(await composerInput(anna).inputValue()).toBe("черновик для общего");
    await anna.reload();
    await anna.getByRole("img", { name: "Realtime", exact: true }).waitFor();
    expect(await composerInput(anna).inputValue()).toBe("черновик для общего");

    await composerInput(anna).fill("Привет :smi");
    const hints = anna.getByRole("listbox", { name: "Подсказки эмодзи" });
    await hints.waitFor();
    await composerInput(anna).press("Tab");
    await hints.waitFor({ state: "detached" });
    const text = await composerInput(anna).inputValue();
    expect(text).toMatch(/^Привет \p{Extended_Pictographic}\uFE0F?$/u);
    await composerInput(anna).press("Enter");
    await rowWith(boris, text).waitFor();
  });

  it("shows the typing line to the other user until 8 s after the notice", async () => {
    const notice = boris.waitForRequest(
      (r) => r.method() === "POST" && r.url().endsWith(`/channels/${general}/typing`),
    );
    await composerInput(boris).fill("пишу ответ");
    await notice;
    const sentAt = Date.now();
    const line = anna.locator(".typing-line");
    await line.getByText("boris печатает…").waitFor();
    // The typer's own line never names the typer.
    expect(await boris.locator(".typing-line").textContent()).not.toContain("boris");

    await line.getByText("boris печатает…").waitFor({ state: "detached", timeout: 15_000 });
    const shownFor = Date.now() - sentAt;
    // 8 s from the event, removed by a sweep that runs every second.
    expect(shownFor).toBeGreaterThan(7_000);
    expect(shownFor).toBeLessThan(11_000);
    expect(await line.getAttribute("class")).toContain("is-idle");
    await composerInput(boris).fill("");
  });

  it("shows the service's slow-mode refusal and keeps the text", async () => {
    await openChannel(boris, "медленный");
    expect(await boris.locator(".chat-header .header-pill").textContent()).toBe("30с");
    await send(boris, "первое");
    await rowWith(boris, "первое").waitFor();

    await composerInput(boris).fill("второе");
    await composerInput(boris).press("Enter");
    await boris
      .getByRole("status")
      .filter({ hasText: /^Медленный режим: следующее сообщение можно отправить через \d+ с$/ })
      .waitFor();
    expect(await composerInput(boris).inputValue()).toBe("второе");
    expect(await rowWith(boris, "второе").count()).toBe(0);
    await composerInput(boris).fill("");
    await openChannel(boris, "общий");
  });

  it("exports the loaded messages of the channel as Markdown", async () => {
    const before = new Date();
    await anna.getByRole("button", { name: "Ещё", exact: true }).click();
    const download = anna.waitForEvent("download");
    await anna.getByRole("menuitem", { name: "Экспорт канала" }).click();
    const file = await download;
    const text = readFileSync(await file.path(), "utf8");
    const after = new Date();

    const stamp = /^Экспортировано из Зельво: (\S+)$/m.exec(text)?.[1] ?? "";
    expect(stamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Date.parse(stamp)).toBeGreaterThanOrEqual(before.getTime());
    expect(Date.parse(stamp)).toBeLessThanOrEqual(after.getTime());
    expect(file.suggestedFilename()).toBe(`zelvo-общий-${stamp.slice(0, 10)}.md`);

    const records = (
      await call<MessageRecord[]>("GET", `/channels/${general}/messages`, owner.accessToken)
    ).reverse();
    expect(records.length).toBeGreaterThan(3);
    const blocks = records.map(
      (m) => `## ${m.author_id === owner.id ? "Аня" : "boris"} - ${m.created_at}\n\n${m.content}\n`,
    );
    expect(text).toBe(`# общий\n\nЭкспортировано из Зельво: ${stamp}\n\n${blocks.join("\n")}`);
  });

  it("draws a busy channel in the cozy and the compact density", async () => {
    const lines = [
      "Доброе утро! Кто сегодня на созвоне?",
      "**Напоминание:** релиз в *пятницу*, ~~четверг~~ отменили.",
      "> Лучшее — враг хорошего\nно сроки никто не отменял",
      "Список на сегодня:\n- собрать сборку\n- прогнать `make test`\n- написать заметки",
      "```ts\nconst answer: number = 42;\nconsole.log(answer);\n```",
      "@silent поздно вечером напишу подробнее",
      "Документация тут: https://docs.example.org/guide/messages",
      "||спойлер: финал хороший|| 🎉",
      "Короткое «да».",
    ];
    const ids: string[] = [];
    for (const [i, content] of lines.entries()) {
      const from = i % 2 === 0 ? owner : member;
      const reply = i === 4 ? { reply_to_message_id: ids[1] } : {};
      ids.push((await post(from, busy, content, reply)).id);
    }
    await post(member, busy, "Файлы: план.pdf", {
      attachments: [
        {
          file_name: "план.pdf",
          content_type: "application/pdf",
          size_bytes: 183_500,
          storage_url: "https://files.example/plan.pdf",
          kind: "file",
        },
      ],
    });

    await openChannel(anna, "шумный");
    await rowWith(anna, "план.pdf").waitFor();
    mkdirSync(reports, { recursive: true });
    await anna.mouse.move(640, 10);
    await anna.screenshot({ path: join(reports, "messages-cozy.png") });
    expect(
      await messageList(anna)
        .and(anna.locator(".is-cozy"))
        .locator(".message-avatar")
        .first()
        .isVisible(),
    ).toBe(true);

    // The list opens at the newest message and stays there when one arrives.
    const list = messageList(anna);
    expect(await list.evaluate((ol) => ol.scrollHeight > ol.clientHeight)).toBe(true);
    expect(await gapBelow(anna)).toBeLessThan(2);
    await post(member, busy, "Ещё одно, в самом низу");
    await rowWith(anna, "в самом низу").waitFor();
    await expect.poll(() => gapBelow(anna)).toBeLessThan(2);

    await anna.evaluate(() => localStorage.setItem("zelvo_message_density", "compact"));
    await anna.reload();
    await rowWith(anna, "план.pdf").waitFor();
    await anna.mouse.move(640, 10);
    await anna.screenshot({ path: join(reports, "messages-compact.png") });
    expect(
      await messageList(anna)
        .and(anna.locator(".is-compact"))
        .locator(".message-avatar")
        .first()
        .isVisible(),
    ).toBe(false);
    await anna.evaluate(() => localStorage.setItem("zelvo_message_density", "cozy"));
  });
});
