/** Two users' interfaces against one zelvo-server: sign-in, channels, rows and sending. */
import { expect, inject } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { serviceCall, storedSession, type Account } from "./accounts";

export interface MessageRecord {
  id: string;
  author_id: string;
  content: string;
  created_at: string;
}

export const call = <T>(method: string, path: string, token?: string, body?: unknown) =>
  serviceCall<T>(inject("serviceUrl"), method, path, token, body);

export const newChannel = (owner: Account, serverId: string, name: string) =>
  call<{ id: string }>("POST", `/servers/${serverId}/channels`, owner.accessToken, {
    name,
    channel_type: "text",
  });

export const post = (from: Account, channelId: string, content: string, extra: object = {}) =>
  call<MessageRecord>("POST", `/channels/${channelId}/messages`, from.accessToken, {
    content,
    client_nonce: crypto.randomUUID(),
    ...extra,
  });

/** A server of `owner` that `others` joined by invite; its first text channel. */
export async function sharedServer(
  owner: Account,
  others: Account[],
  name: string,
): Promise<{ serverId: string; general: string }> {
  const { id: serverId } = await call<{ id: string }>("POST", "/servers", owner.accessToken, {
    name,
  });
  const channels = await call<{ id: string; channel_type: string }[]>(
    "GET",
    `/servers/${serverId}/channels`,
    owner.accessToken,
  );
  const invite = await call<{ code: string }>(
    "POST",
    `/servers/${serverId}/invites`,
    owner.accessToken,
    {},
  );
  for (const other of others)
    await call("POST", `/invites/${encodeURIComponent(invite.code)}/join`, other.accessToken);
  return { serverId, general: channels.find((c) => c.channel_type === "text")!.id };
}

/** The interface signed in as `account`, with the server and channel open. */
export async function openClient(
  browser: Browser,
  account: Account,
  serverId: string,
  channelId: string,
  options: { theme?: "light" | "dark"; width?: number; height?: number } = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    viewport: { width: options.width ?? 1280, height: options.height ?? 800 },
    acceptDownloads: true,
  });
  await context.addInitScript(
    ({ session, serverId, channelId, theme }) => {
      if (localStorage.getItem("zelvo_session")) return;
      localStorage.setItem("zelvo_session", session);
      localStorage.setItem("zelvo_active_server_id", serverId);
      localStorage.setItem("zelvo_active_channel_id", channelId);
      if (theme) localStorage.setItem("zelvo_theme", theme);
    },
    { session: storedSession(account), serverId, channelId, theme: options.theme ?? null },
  );
  const page = await context.newPage();
  await page.goto(inject("serviceUrl"));
  await page.getByRole("img", { name: "Realtime", exact: true }).waitFor();
  return { context, page };
}

export const messageList = (page: Page) => page.getByRole("list", { name: "Сообщения" });

/** The row of the message whose text contains `text`. */
export const rowWith = (page: Page, text: string) =>
  messageList(page).locator(".message-row").filter({ hasText: text });

export const composerInput = (page: Page) => page.locator(".composer-input");

export async function send(page: Page, text: string) {
  await composerInput(page).fill(text);
  await composerInput(page).press("Enter");
  await expect.poll(() => composerInput(page).inputValue()).toBe("");
}

export async function openChannel(page: Page, name: string) {
  // The row's hover actions cover its right half; a user picks the channel by its name.
  await page
    .getByRole("list", { name: "Каналы" })
    .locator(`.channel-row__name[title="${name}"]`)
    .click();
  await page.locator(`.chat-header__name[title="${name}"]`).waitFor();
}

export async function messageMenu(page: Page, text: string, item: string) {
  await rowWith(page, text).click({ button: "right" });
  await page.getByRole("menuitem", { name: item }).click();
}

/** Pixels between the list's visible bottom and its end. */
export const gapBelow = (page: Page) =>
  messageList(page).evaluate((ol) => ol.scrollHeight - ol.scrollTop - ol.clientHeight);
