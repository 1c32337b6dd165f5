/**
 * Voice between people in Chromium against zelvo-server and LiveKit's server: joining,
 * hearing each other, the people under the channel row with their speaking marks, mute,
 * leaving, a late joiner, and what the media server accepts as a token.
 */
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { shoot } from "./browser";
import { sharedServer } from "./chat";
import {
  channelRowNames,
  channelRowPeople,
  inboundAudio,
  joinFromHeader,
  launchMediaBrowser,
  openVoiceClient,
  roomParticipants,
  signMediaToken,
  tokenClaims,
  validateToken,
  type MediaServer,
} from "./media";
import { startService } from "./service";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe("voice channels with a media server", () => {
  let browser: Browser;
  let anna: Account;
  let boris: Account;
  let vera: Account;
  let serverId: string;
  let staff: string;
  let games: string;
  // Each account's page, opened by the first test and used again by the later ones.
  const pages = new Map<string, Page>();
  const serviceUrl = inject("serviceUrl");
  const media = inject("media") as Pick<MediaServer, "url" | "key" | "secret">;
  const call = <T>(method: string, path: string, token: string, body?: unknown) =>
    serviceCall<T>(serviceUrl, method, path, token, body);

  const open = async (account: Account, channel = staff) => {
    const page = await openVoiceClient(
      browser,
      serviceUrl,
      storedSession(account),
      serverId,
      channel,
    );
    pages.set(account.id, page);
    return page;
  };

  beforeAll(async () => {
    [anna, boris, vera] = await Promise.all(
      ["anna", "boris", "vera"].map((name) => newAccount(serviceUrl, name)),
    );
    ({ serverId } = await sharedServer(anna, [boris, vera], "Голосовой клуб"));
    ({ id: staff } = await call<{ id: string }>(
      "POST",
      `/servers/${serverId}/channels`,
      anna.accessToken,
      {
        name: "Штаб",
        channel_type: "voice",
      },
    ));
    ({ id: games } = await call<{ id: string }>(
      "POST",
      `/servers/${serverId}/channels`,
      anna.accessToken,
      {
        name: "Игровая",
        channel_type: "voice",
      },
    ));
    browser = await launchMediaBrowser();
  });

  // Whoever a test left in the call leaves it, so the next test starts from nobody.
  afterEach(async () => {
    for (const page of pages.values()) {
      const hangUp = page.getByRole("button", { name: "Завершить" });
      if (await hangUp.count()) await hangUp.click();
    }
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("two people hear each other, see each other under the row, and see mute and leave", async () => {
    const [a, b] = await Promise.all([open(anna), open(boris)]);
    await joinFromHeader(a, "Штаб");
    await joinFromHeader(b, "Штаб");

    for (const [page, other] of [
      [a, "boris"],
      [b, "anna"],
    ] as const) {
      await expect.poll(() => channelRowNames(page), { timeout: 15_000 }).toContain(other);
      await expect
        .poll(async () => (await inboundAudio(page)).streams, { timeout: 15_000 })
        .toBe(1);
      const before = await inboundAudio(page);
      await sleep(1_500);
      const after = await inboundAudio(page);
      // The other side's fake microphone arrives and carries sound, not silence.
      expect(after.bytes - before.bytes).toBeGreaterThan(2_000);
      expect(after.energy).toBeGreaterThan(before.energy);
    }

    // The media server's speaker detection reaches the row: Anna's fake tone rings her avatar.
    const annaOnB = channelRowPeople(b).filter({ hasText: "anna" });
    await expect
      .poll(() => annaOnB.locator("[data-speaking='true']").count(), { timeout: 15_000 })
      .toBe(1);
    await shoot(a, "voice-bar");
    await shoot(b, "voice-channel-people");

    await a.getByRole("button", { name: "Выключить микрофон" }).click();
    await expect
      .poll(() => annaOnB.getByLabel("Микрофон выключен").count(), { timeout: 10_000 })
      .toBe(1);
    // Silent now, so no longer marked as speaking.
    await expect
      .poll(() => annaOnB.locator("[data-speaking='true']").count(), { timeout: 15_000 })
      .toBe(0);
    await a.getByRole("button", { name: "Включить микрофон" }).click();
    await expect
      .poll(() => annaOnB.getByLabel("Микрофон выключен").count(), { timeout: 10_000 })
      .toBe(0);

    await a.getByRole("button", { name: "Завершить" }).click();
    await a.getByText("Вы вышли из голосового канала: Штаб").waitFor();
    expect(await a.getByRole("region", { name: "Голосовой штаб" }).count()).toBe(0);
    expect(await channelRowPeople(a).count()).toBe(0);
    await expect.poll(() => channelRowNames(b), { timeout: 15_000 }).toEqual(["boris (вы)"]);
    await b.getByRole("button", { name: "Отключиться" }).click();
    await expect.poll(() => roomParticipants(media as MediaServer, `channel-${staff}`)).toEqual([]);
  });

  it("someone joining late receives the tracks of those already talking", async () => {
    const [a, b] = [pages.get(anna.id)!, pages.get(boris.id)!];
    await joinFromHeader(a, "Штаб");
    await joinFromHeader(b, "Штаб");
    const c = await open(vera);
    await joinFromHeader(c, "Штаб");
    await expect.poll(async () => (await inboundAudio(c)).streams, { timeout: 20_000 }).toBe(2);
    const before = await inboundAudio(c);
    await sleep(1_500);
    expect((await inboundAudio(c)).bytes - before.bytes).toBeGreaterThan(4_000);
    await expect
      .poll(() => roomParticipants(media as MediaServer, `channel-${staff}`))
      .toEqual([anna.id, boris.id, vera.id].sort());
    for (const page of [a, b, c]) await page.getByRole("button", { name: "Завершить" }).click();
  });

  it("another server on screen hides the voice bar while the call goes on", async () => {
    const [a, b] = [pages.get(anna.id)!, pages.get(boris.id)!];
    await call("POST", "/servers", anna.accessToken, { name: "Второй" });
    await a.reload();
    await a.getByRole("img", { name: "Realtime", exact: true }).waitFor();
    await joinFromHeader(a, "Штаб");
    await joinFromHeader(b, "Штаб");
    await expect.poll(async () => (await inboundAudio(a)).streams, { timeout: 15_000 }).toBe(1);

    await a.getByRole("button", { name: "Второй", exact: true }).click();
    await a.locator(".server-panel__server-name", { hasText: "Второй" }).waitFor();
    expect(await a.getByRole("region", { name: "Голосовой штаб" }).count()).toBe(0);
    expect(await a.getByRole("button", { name: "Отключиться" }).count()).toBe(0);
    const before = await inboundAudio(a);
    await sleep(1_500);
    expect((await inboundAudio(a)).bytes - before.bytes).toBeGreaterThan(2_000);
    expect(await channelRowNames(b)).toEqual(["boris (вы)", "anna"]);

    await a.getByRole("button", { name: "Голосовой клуб", exact: true }).click();
    await a.getByRole("region", { name: "Голосовой штаб" }).waitFor();
    expect(await channelRowNames(a)).toEqual(["anna (вы)", "boris"]);
  });

  it("a token opens only its own channel's room, and not after it expired", async () => {
    const { token } = await call<{ url: string; token: string }>(
      "POST",
      `/channels/${staff}/voice-token`,
      boris.accessToken,
    );
    const claims = tokenClaims(token);
    expect(claims).toMatchObject({
      sub: boris.id,
      video: { room: `channel-${staff}`, roomJoin: true },
    });
    const server = media as MediaServer;
    expect(await validateToken(server, token)).toBe(200);

    // The same signature over another channel's room is refused.
    const [header, , signature] = token.split(".");
    const otherRoom = Buffer.from(
      JSON.stringify({
        ...claims,
        video: { ...(claims.video as object), room: `channel-${games}` },
      }),
    ).toString("base64url");
    expect(await validateToken(server, `${header}.${otherRoom}.${signature}`)).toBe(401);

    // Signed with the right key but expired: refused; the same claims still valid: accepted.
    const now = Math.floor(Date.now() / 1000);
    const signed = (exp: number) =>
      signMediaToken(media.secret, { ...claims, nbf: now - 7_200, exp });
    expect(await validateToken(server, signed(now - 60))).toBe(401);
    expect(await validateToken(server, signed(now + 600))).toBe(200);

    // In the interface: joined to one channel, the person is in that room only.
    const b = pages.get(boris.id)!;
    await joinFromHeader(b, "Штаб");
    await expect.poll(() => roomParticipants(server, `channel-${staff}`)).toEqual([boris.id]);
    expect(await roomParticipants(server, `channel-${games}`)).toEqual([]);
    await b.getByRole("button", { name: "Завершить" }).click();
  });

  it("without a media server the join says why and leaves no voice bar", async () => {
    const bare = await startService();
    try {
      const carl = await newAccount(bare.url, "carl");
      const { id: sid } = await serviceCall<{ id: string }>(
        bare.url,
        "POST",
        "/servers",
        carl.accessToken,
        { name: "Без голоса" },
      );
      const { id: voiceId } = await serviceCall<{ id: string }>(
        bare.url,
        "POST",
        `/servers/${sid}/channels`,
        carl.accessToken,
        { name: "Эфир", channel_type: "voice" },
      );
      const page = await openVoiceClient(browser, bare.url, storedSession(carl), sid, voiceId);
      await page.locator(`.chat-header__name[title="Эфир"]`).waitFor();
      await page.locator(".chat-header").getByRole("button", { name: "Войти в голос" }).click();
      await page
        .getByText("Не удалось подключиться к голосу: Голосовой сервер не настроен")
        .waitFor();
      expect(await page.getByRole("region", { name: "Голосовой штаб" }).count()).toBe(0);
      expect(await page.getByRole("button", { name: "Отключиться" }).count()).toBe(0);
      await page.context().close();
    } finally {
      await bare.stop();
    }
  });
});
