/**
 * The interface's speed in Debian's Chromium, measured inside the page:
 * - a channel of 1,000 messages (one answer, served from fixtures): its draw after the
 *   answer arrived when it is opened for the first time, and a switch back to a channel
 *   seen before (with no frame in which the list is empty);
 * - signing in against zelvo-server: from the sign-in answer to the main window painted,
 *   and to the open channel's messages painted, with the requests of each loading wave.
 * Times run from the moment `fetch` hands the answer to the page to the first timer after
 * the frame in which the awaited row is in the page.
 */
import { afterAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "../../e2e/browser";
import { newAccount, serviceCall } from "../../e2e/accounts";
import { startService, type RunningService } from "../../e2e/service";
import { fixtureServer, openFirstChannel } from "../messagesPage";
import { median, round1, writeResults, type ResultRow } from "./results";

const RUNS = Number(process.env.ZELVO_BENCH_RUNS ?? 9);

/** Installed before the page's own code: answer times of every request, and paint marks. */
function instrument() {
  performance.setResourceTimingBufferSize?.(100_000);
  const w = window as unknown as {
    __calls: { path: string; start: number; answered: number }[];
    __marks: Record<string, number>;
    __watch: (selector: string, key: string) => void;
  };
  w.__calls = [];
  w.__marks = {};
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const call = {
      path: new URL(url, location.href).pathname,
      start: performance.now(),
      answered: NaN,
    };
    w.__calls.push(call);
    const answer = await original(input, init);
    call.answered = performance.now();
    return answer;
  };
  // The mark is taken by the first timer after the frame in which `selector` is present.
  w.__watch = (selector, key) => {
    const look = () => {
      if (document.querySelector(selector)) setTimeout(() => (w.__marks[key] = performance.now()));
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  };
}

const mark = (page: Page, key: string) =>
  page
    .waitForFunction(
      (k) => (window as never as { __marks: Record<string, number> }).__marks[k],
      key,
      {
        timeout: 60_000,
        polling: 50,
      },
    )
    .then((h) => h.jsonValue() as Promise<number>);

/** When the last answer of a request whose path ends with `suffix` reached the page. */
const answeredAt = (page: Page, suffix: string) =>
  page.evaluate((s) => {
    const calls = (window as never as { __calls: { path: string; answered: number }[] }).__calls;
    return calls.filter((c) => c.path.endsWith(s)).at(-1)?.answered ?? NaN;
  }, suffix);

let browser: Browser | null = null;
let service: RunningService | null = null;
const rows: ResultRow[] = [];

afterAll(async () => {
  await browser?.close();
  await service?.stop();
  writeResults("interface", rows);
});

const bound = (goal: string, ours: number, limit: number, unit = "ms"): ResultRow => ({
  goal,
  ours: round1(ours),
  peer: null,
  unit,
  ratio: null,
  target: `< ${limit} ${unit}`,
  met: ours < limit,
});

describe("the interface in Chromium", () => {
  it("draws a channel of 1,000 messages and switches back to one seen before", async () => {
    browser ??= await launchBrowser();
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const fixtures = await fixtureServer(1_000);
    await openFirstChannel(page);
    await page.addInitScript(instrument);
    // Watched from the page's start, so a draw before the load event is seen when it happens.
    await page.addInitScript(() =>
      (window as never as { __watch: (s: string, k: string) => void }).__watch(
        '[data-message-id="c1-m999"]',
        "c1",
      ),
    );
    const loads: number[] = [];
    const firstDraws: number[] = [];
    const switches: number[] = [];
    let emptyFrames = 0;
    let drawnRows = 0;
    let nodes = 0;
    for (let run = 0; run <= RUNS; run++) {
      await page.goto(`${fixtures.origin}/`);
      // From the start of the page: the channel opened with the stored selection.
      const loaded = await mark(page, "c1");
      [drawnRows, nodes] = await page.evaluate(() => [
        document.querySelectorAll(".message-row").length,
        document.getElementsByTagName("*").length,
      ]);
      // To the other channel (first visit) and back (seen before), clicked inside the page.
      const timing = await page.evaluate(async () => {
        const frame = () => new Promise((done) => requestAnimationFrame(done));
        const open = async (name: string, last: string) => {
          const row = [...document.querySelectorAll<HTMLElement>(".channel-row__name")].find(
            (n) => n.getAttribute("title") === name,
          )!;
          const start = performance.now();
          row.click();
          // Lists of channels left stay in the page out of sight: only the one in sight counts.
          const shown = ".message-list-frame:not(.is-kept)";
          let empty = 0;
          while (!document.querySelector(`${shown} [data-message-id="${last}"]`)) {
            await frame();
            if (!document.querySelector(`${shown} .message-row`)) empty++;
          }
          await new Promise((done) => setTimeout(done));
          const painted = performance.now();
          return { ms: painted - start, empty, painted };
        };
        const first = await open("random", "c2-m999");
        const back = await open("general", "c1-m999");
        return { ...back, painted: first.painted };
      });
      const draw = timing.painted - (await answeredAt(page, "/channels/c2/messages"));
      if (run === 0) continue; // warm-up
      loads.push(loaded);
      firstDraws.push(draw);
      switches.push(timing.ms);
      emptyFrames += timing.empty;
    }
    await page.close();
    await fixtures.close();
    rows.push(
      bound("channel of 1,000 messages: drawn after its answer (median)", median(firstDraws), 100),
      {
        goal: "page start → stored channel of 1,000 messages drawn (median)",
        ours: round1(median(loads)),
        peer: null,
        unit: "ms",
        ratio: null,
        target: "information",
        met: true,
      },
      bound("switch back to a channel seen before (median)", median(switches), 50),
      {
        goal: "frames with an empty list while switching back",
        ours: emptyFrames,
        peer: null,
        unit: "frames",
        ratio: null,
        target: "0",
        met: emptyFrames === 0,
      },
      {
        goal: "rows in the page for 1,000 messages",
        ours: drawnRows,
        peer: null,
        unit: "rows",
        ratio: null,
        target: "< 60",
        met: drawnRows < 60,
      },
      { ...bound("elements in the page with the channel drawn", nodes, 3_000, "nodes") },
    );
    console.log("page start → drawn (ms):", loads.map(round1).join(" "));
    console.log("first draws (ms):", firstDraws.map(round1).join(" "));
    console.log("switches back (ms):", switches.map(round1).join(" "));
    expect(firstDraws.length).toBe(RUNS);
  });

  it("signs in and paints the main window", async () => {
    browser ??= await launchBrowser();
    const uiDir = process.env.ZELVO_BENCH_UI_DIR;
    service = await startService(["--no-address-limits", ...(uiDir ? ["--ui-dir", uiDir] : [])]);
    const owner = await newAccount(service.url, "anna");
    const call = <T>(method: string, path: string, body?: unknown) =>
      serviceCall<T>(service!.url, method, path, owner.accessToken, body);
    const { id: serverId } = await call<{ id: string }>("POST", "/servers", { name: "Замер" });
    const channels = await call<{ id: string; channel_type: string }[]>(
      "GET",
      `/servers/${serverId}/channels`,
    );
    const general = channels.find((c) => c.channel_type === "text")!.id;
    let last = "";
    for (let i = 0; i < 100; i++) {
      const sent = await call<{ id: string }>("POST", `/channels/${general}/messages`, {
        content:
          i % 7 === 3 ? `**строка** ${i} с \`кодом\` и https://example.org/${i}` : `строка ${i}`,
        client_nonce: crypto.randomUUID(),
      });
      last = sent.id;
    }

    const toMain: number[] = [];
    const toMessages: number[] = [];
    const messagesAsked: number[] = [];
    let waves = "";
    for (let run = 0; run <= RUNS; run++) {
      // A fresh profile each time: nothing stored, as on a first sign-in.
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      await context.addInitScript(instrument);
      const page = await context.newPage();
      await page.goto(service.url);
      await page.locator('input[aria-label="email"]').fill(owner.email);
      await page.locator('input[type="password"]').fill("пароль-надёжный-1");
      // The main window's files are fetched while the user types, as they would be.
      await page.waitForLoadState("networkidle");
      await page.evaluate((lastId) => {
        const w = window as never as { __watch: (s: string, k: string) => void };
        w.__watch(".main-window", "main");
        w.__watch(`[data-message-id="${lastId}"]`, "messages");
      }, last);
      await page.locator('.sign-in__form button[type="submit"]').click();
      const main = await mark(page, "main");
      const messages = await mark(page, "messages");
      const calls = await page.evaluate(
        () =>
          (window as never as { __calls: { path: string; start: number; answered: number }[] })
            .__calls,
      );
      const signedIn = calls.find((c) => c.path.endsWith("/auth/login"))!.answered;
      const asked = calls.find((c) => /\/channels\/[^/]+\/messages$/.test(c.path))!.start;
      await context.close();
      if (run === 0) continue;
      toMain.push(main - signedIn);
      toMessages.push(messages - signedIn);
      messagesAsked.push(asked - signedIn);
      waves = calls
        .filter((c) => c.start >= signedIn && c.start <= messages)
        .map(
          (c) =>
            `${round1(c.start - signedIn)}–${round1(c.answered - signedIn)} ${c.path.replace(/\/api\/v1/, "")}`,
        )
        .join("\n  ");
    }
    rows.push(
      bound("sign-in answer → main window painted (median)", median(toMain), 300),
      bound("sign-in answer → open channel's messages painted (median)", median(toMessages), 300),
      {
        goal: "sign-in answer → messages requested (median)",
        ours: round1(median(messagesAsked)),
        peer: null,
        unit: "ms",
        ratio: null,
        target: "information",
        met: true,
      },
    );
    console.log("to main (ms):", toMain.map(round1).join(" "));
    console.log("to messages (ms):", toMessages.map(round1).join(" "));
    console.log(`requests of the last run (start–answer ms after the sign-in answer):\n  ${waves}`);
    expect(toMain.length).toBe(RUNS);
  });
});
