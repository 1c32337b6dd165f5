/**
 * The voice and video settings in Chromium with fake capture devices: the devices it
 * lists, the microphone test's meter on the fake tone, and the input profile choices
 * stored for the next call.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { newAccount, serviceCall, storedSession } from "./accounts";
import { shoot } from "./browser";
import { launchMediaBrowser } from "./media";

/** A signed-in page with the settings overlay open on the voice and video tab. */
async function openVoiceSettings(browser: Browser, session: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript((stored) => {
    if (!localStorage.getItem("zelvo_session")) localStorage.setItem("zelvo_session", stored);
  }, session);
  const page = await context.newPage();
  await page.goto(inject("serviceUrl"));
  await page.getByTitle("Настройки", { exact: true }).click();
  await page.getByRole("dialog", { name: "Настройки" }).waitFor();
  await page.getByRole("tab", { name: "Голос и видео", exact: true }).click();
  return page;
}

const options = (page: Page, label: string) =>
  page.getByLabel(label, { exact: true }).locator("option").allTextContents();

const stored = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("zelvo_voice_prefs") ?? "null"));

describe("voice and video settings with fake devices", () => {
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    browser = await launchMediaBrowser();
    const account = await newAccount(inject("serviceUrl"), "tonmeister");
    // With a server of its own the account opens on the server layout and its account bar.
    await serviceCall(inject("serviceUrl"), "POST", "/servers", account.accessToken, {
      name: "Студия звука",
    });
    page = await openVoiceSettings(browser, storedSession(account));
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("lists the fake microphones and speakers by their labels", async () => {
    await expect
      .poll(() => options(page, "Микрофон"), { timeout: 15_000 })
      .toEqual(expect.arrayContaining(["По умолчанию", expect.stringMatching(/^Fake/)]));
    const inputs = await options(page, "Микрофон");
    const outputs = await options(page, "Динамик");
    expect(inputs[0]).toBe("По умолчанию");
    expect(outputs[0]).toBe("По умолчанию");
    // With access granted every device has its label, none its id.
    for (const label of [...inputs.slice(1), ...outputs.slice(1)])
      expect(label).not.toMatch(/^(Микрофон|Динамик) /);
    expect(inputs.length).toBeGreaterThan(2);
    expect(await page.getByRole("alert").count()).toBe(0);
  });

  it("the microphone test on the chosen microphone moves the bar with the fake tone", async () => {
    const inputs = await options(page, "Микрофон");
    await page.getByLabel("Микрофон", { exact: true }).selectOption({ label: inputs[2] });
    const meter = page.locator('[role="meter"]');
    const fill = meter.locator(".voice-meter__fill");
    await page.getByRole("button", { name: "Проверка микрофона" }).click();
    await page.getByRole("button", { name: "Остановить проверку" }).waitFor();
    await expect
      .poll(async () => Number(await meter.getAttribute("aria-valuenow")), { timeout: 10_000 })
      .toBeGreaterThan(20);
    await expect.poll(async () => (await fill.boundingBox())?.width ?? 0).toBeGreaterThan(20);
    await shoot(page, "voice-settings");

    await page.getByRole("button", { name: "Остановить проверку" }).click();
    await page.getByRole("button", { name: "Проверка микрофона" }).waitFor();
    expect(await meter.getAttribute("aria-valuenow")).toBe("0");
    await expect.poll(async () => (await fill.boundingBox())?.width ?? 0).toBe(0);
    expect(await page.getByRole("alert").count()).toBe(0);
  });

  it("Студия then Пользовательский ticks only noise suppression, stored for the next call", async () => {
    const profile = (name: string) => page.getByRole("radio", { name: new RegExp(`^${name}`) });
    expect(await profile("Изоляция голоса").isChecked()).toBe(true);
    expect(await page.getByRole("checkbox", { name: "Шумоподавление" }).count()).toBe(0);

    await profile("Студия").click();
    expect(await profile("Студия").isChecked()).toBe(true);
    expect(await stored(page)).toMatchObject({
      noiseSuppression: false,
      echoCancellation: false,
      autoGainControl: false,
    });

    await profile("Пользовательский").click();
    expect(await profile("Пользовательский").isChecked()).toBe(true);
    const ticked = async (name: string) =>
      page.getByRole("checkbox", { name, exact: true }).isChecked();
    expect([
      await ticked("Шумоподавление"),
      await ticked("Подавление эха"),
      await ticked("Авто-громкость (AGC)"),
    ]).toEqual([true, false, false]);
    expect(await stored(page)).toMatchObject({ noiseSuppression: true, echoCancellation: false });
    await page
      .locator(".settings-panel__content")
      .evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await shoot(page, "voice-settings-profile");

    // Reopened, the tab reads the stored filters back.
    await page.getByRole("button", { name: "Закрыть" }).click();
    await page.getByTitle("Настройки", { exact: true }).click();
    await page.getByRole("tab", { name: "Голос и видео", exact: true }).click();
    expect(await profile("Пользовательский").isChecked()).toBe(true);
    expect(await ticked("Шумоподавление")).toBe(true);
  });
});
