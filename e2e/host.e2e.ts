import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { newAccount, serviceCall, storedSession } from "./accounts";
import {
  Client,
  colouredPixels,
  decodePng,
  Desktop,
  sleep,
  startAgain,
  waitFor,
} from "./host-client";
import { startService, type RunningService } from "./service";

interface Received {
  event: string;
  payload: unknown;
}

declare global {
  interface Window {
    received: Received[];
  }
}

describe("desktop client under X11", () => {
  let desktop: Desktop;
  let dataHome: string;
  let client: Client | undefined;
  let mainWindow = "";

  beforeAll(async () => {
    desktop = await Desktop.start();
    dataHome = mkdtempSync(join(tmpdir(), "zelvo-host-data-"));
    await desktop.probe("tray"); // nothing docked yet; the probe owns the tray selection
  });

  afterAll(async () => {
    await client?.kill();
    await desktop?.close();
    if (dataHome) rmSync(dataHome, { recursive: true, force: true });
  });

  /** Opens the tray menu with the right button and picks a row by keyboard. */
  async function pickTrayItem(keys: string[]) {
    // A synthetic press now and then reaches Qt before the icon is ready for it; a
    // person would click again, and so does the test.
    let menu = "none";
    for (let attempt = 0; attempt < 3 && menu === "none"; attempt++) {
      expect(await desktop.probe("click 3")).toBe("ok");
      menu = await desktop.probe("menu");
    }
    expect(menu).toBe("menu");
    // Off the menu, so no row is picked by hovering.
    await desktop.probe("pointer 700 990");
    for (const key of keys) expect(await desktop.probe(`key ${key}`)).toBe("ok");
  }

  it("opens the titled window at its size on the embedded interface", async () => {
    client = await Client.start(desktop, dataHome);
    mainWindow = (
      await waitFor(
        () => desktop.probe("find Зельво"),
        (a) => a !== "none",
      )
    ).split(" ")[1];
    expect(
      await waitFor(
        () => desktop.geometry(mainWindow),
        (g) => g.shown,
      ),
    ).toEqual({
      width: 1200,
      height: 800,
      shown: true,
    });

    const { page } = client;
    expect(page.url()).toBe("zelvo://localhost/index.html");
    expect(await page.title()).toBe("Зельво");
    await page.waitForFunction(() => document.getElementById("root")!.childElementCount > 0);
    await page.waitForFunction(() =>
      [...document.querySelectorAll("h1")].some(
        (h) => h.textContent === "Добро пожаловать в Зельво",
      ),
    );
    // The style sheet and the background picture came from the embedded table.
    expect(await page.evaluate(() => getComputedStyle(document.body).minWidth)).toBe("1180px");
    const hero = await page.evaluate(
      () =>
        new Promise<number>((done) => {
          const img = new Image();
          img.onload = () => done(img.naturalWidth);
          img.onerror = () => done(0);
          img.src = "/assets/hero-zelvo.png";
        }),
    );
    expect(hero).toBeGreaterThan(0);

    const shots = resolve(process.env.ZELVO_BUILD_DIR ?? "build", "test-reports");
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "host-client.png") as `${string}.png` });
  });

  it("keeps its minimum size when something shrinks it", async () => {
    await desktop.probe(`resize ${mainWindow} 400 300`);
    const g = await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => g.width >= 1180 && g.height >= 600,
    );
    expect(g.width).toBeGreaterThanOrEqual(1180);
    expect(g.height).toBeGreaterThanOrEqual(600);
    await desktop.probe(`resize ${mainWindow} 1200 800`);
  });

  it("answers commands through the bridge and refuses what it does not know", async () => {
    const { page } = client!;
    const outcome = await page.evaluate(async () => {
      const host = (
        window as unknown as {
          __zelvoHost: { invoke: (c: string, a?: object) => Promise<unknown> };
        }
      ).__zelvoHost;
      try {
        return { ok: await host.invoke("list_everything", { id: 1 }) };
      } catch (error) {
        return { error: (error as Error).message };
      }
    });
    expect(outcome).toEqual({ error: "unknown command `list_everything`" });
    // The bridge object cannot be replaced by page code.
    expect(
      await page.evaluate(() => {
        (window as unknown as Record<string, unknown>).__zelvoHost = null;
        return typeof (window as unknown as Record<string, unknown>).__zelvoHost;
      }),
    ).toBe("object");
  });

  it("lists running programs by their lower-cased executable names", async () => {
    const { page } = client!;
    // A program whose file name has capitals, Cyrillic ones among them.
    const exe = join(desktop.dir, "ZELVO-Ёлка.EXE");
    copyFileSync("/bin/sleep", exe);
    const copies = [spawn(exe, ["60"]), spawn(exe, ["60"])];
    try {
      await waitFor(
        async () => copies.every((c) => c.pid !== undefined),
        (up) => up,
      );
      const names = await page.evaluate(() =>
        (
          window as unknown as { __zelvoHost: { invoke: (c: string) => Promise<string[]> } }
        ).__zelvoHost.invoke("list_running_processes"),
      );
      expect(names.filter((n) => n === "zelvo-ёлка.exe")).toHaveLength(1);
      expect(names).toContain("zelvo-client");
      expect([...names].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)))).toEqual(
        names,
      );
      expect(names.every((n) => n.length > 0 && n === n.toLowerCase())).toBe(true);
    } finally {
      copies.forEach((c) => c.kill("SIGKILL"));
    }
  });

  it("keeps pages of other origins away from the bridge and the window", async () => {
    const { page } = client!;
    const serviceUrl = inject("serviceUrl");
    // A frame of another origin gets no bridge object, and its own requests are refused.
    await page.evaluate((src) => {
      const frame = document.createElement("iframe");
      frame.src = src;
      document.body.append(frame);
    }, `${serviceUrl}/terms.html`);
    const frame = await waitFor(
      async () => page.frames().find((f) => f.url().startsWith(serviceUrl)),
      (f) => f !== undefined,
    );
    await frame!.waitForFunction(() => document.readyState === "complete");
    const seen = await frame!.evaluate(
      () =>
        new Promise<{ global: string; answer: string }>((done) => {
          const global = typeof (window as unknown as Record<string, unknown>).__zelvoHost;
          const xhr = new XMLHttpRequest();
          const message = encodeURIComponent(
            JSON.stringify({ listen: "zelvo://window-closing", id: 9, doc: "x" }),
          );
          xhr.open("POST", `zelvo://localhost/.bridge?${message}`);
          xhr.onload = () => done({ global, answer: xhr.responseText });
          xhr.onerror = () => done({ global, answer: "network error" });
          xhr.send();
        }),
    );
    expect(seen.global).toBe("undefined");
    expect(seen.answer).not.toMatch(/"ok"/);

    // The main frame does not follow a link away; the system browser gets it.
    await page.evaluate((href) => {
      const a = document.createElement("a");
      a.href = href;
      document.body.append(a);
      a.click();
    }, `${serviceUrl}/privacy.html`);
    const opened = await waitFor(
      async () => {
        try {
          return readFileSync(join(desktop.dir, "opened"), "utf8");
        } catch {
          return "";
        }
      },
      (text) => text.length > 0,
    );
    expect(opened.trim()).toBe(`${serviceUrl}/privacy.html`);
    expect(page.url()).toBe("zelvo://localhost/index.html");
    expect(
      await page.evaluate(() => typeof (window as unknown as Record<string, unknown>).__zelvoHost),
    ).toBe("object");
  });

  it("hides to the tray on close, telling the page first, and comes back from the tray", async () => {
    const { page } = client!;
    await page.evaluate(async () => {
      window.received = [];
      const host = (
        window as unknown as {
          __zelvoHost: {
            listen: (e: string, h: (e: Received) => void) => Promise<() => void>;
          };
        }
      ).__zelvoHost;
      for (const name of ["zelvo://window-closing", "zelvo://presence-status"]) {
        await host.listen(name, (e) =>
          window.received.push({ event: e.event, payload: e.payload }),
        );
      }
    });

    await desktop.probe(`close ${mainWindow}`);
    await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => !g.shown,
    );
    expect(client!.alive()).toBe(true);
    expect(await page.evaluate(() => window.received)).toEqual([
      { event: "zelvo://window-closing", payload: null },
    ]);

    expect(await desktop.probe("tray")).toMatch(/^tray \d+$/);
    expect(await desktop.probe("click 1")).toBe("ok");
    await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => g.shown,
    );

    // A status picked in the tray menu reaches the page and shows the hidden window.
    await desktop.probe(`close ${mainWindow}`);
    await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => !g.shown,
    );
    await pickTrayItem(["Down", "Down", "Down", "Down", "Return"]);
    await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => g.shown,
    );
    expect(await page.evaluate(() => window.received)).toEqual([
      { event: "zelvo://window-closing", payload: null },
      { event: "zelvo://window-closing", payload: null },
      { event: "zelvo://presence-status", payload: "dnd" },
    ]);
  });

  it("a second start brings the hidden window back and ends", async () => {
    await desktop.probe(`close ${mainWindow}`);
    await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => !g.shown,
    );
    expect(await startAgain(desktop, dataHome)).toBe(0);
    await waitFor(
      () => desktop.geometry(mainWindow),
      (g) => g.shown,
    );
    // Still the one client, with its page.
    expect(client!.alive()).toBe(true);
    expect(await client!.page.evaluate(() => document.readyState)).toBe("complete");
  });

  it("speaks Russian in the web view's own texts and opens the text-field menu", async () => {
    const { page } = client!;
    const box = await page.evaluate(() => {
      const input = document.createElement("input");
      input.required = true;
      input.id = "e2e-field";
      input.style.cssText =
        "position:fixed;left:300px;top:300px;width:200px;height:30px;z-index:99999";
      document.body.append(input);
      return input.validationMessage;
    });
    // The engine's own check text follows the host's language.
    expect(box).toMatch(/[а-яё]/i);
    await page.focus("#e2e-field");
    await page.keyboard.type("текст");
    await page.mouse.click(400, 315, { button: "right" });
    expect(await desktop.probe("menu")).toBe("menu");
    await desktop.probe("key Escape");
    await page.evaluate(() => document.getElementById("e2e-field")?.remove());
  });

  it("writes local storage that the next run reads, and quits from the tray with code 0", async () => {
    await client!.page.evaluate(() => localStorage.setItem("zelvo_host_e2e", "kept"));
    await pickTrayItem(["Up", "Return"]);
    expect(await client!.exitCode).toBe(0);
    client!.browser.disconnect();

    client = await Client.start(desktop, dataHome);
    expect(await client.page.evaluate(() => localStorage.getItem("zelvo_host_e2e"))).toBe("kept");
    await pickTrayItem(["Up", "Return"]);
    expect(await client.exitCode).toBe(0);
    client.browser.disconnect();
    client = undefined;
  });

  describe("signed in to the service the client is built for", () => {
    // The interface inside the client talks to the address it was built with.
    const BUILT_FOR_PORT = 8787;
    let service: RunningService;
    let home: string;
    let general = "";

    beforeAll(async () => {
      service = await startService([], BUILT_FOR_PORT).catch((error: unknown) => {
        throw new Error(`port ${BUILT_FOR_PORT} must be free for this suite: ${String(error)}`);
      });
      const account = await newAccount(service.url, "lena");
      const call = <T>(method: string, path: string, body?: unknown) =>
        serviceCall<T>(service.url, method, path, account.accessToken, body);
      const { id: serverId } = await call<{ id: string }>("POST", "/servers", { name: "Дача" });
      general = (await call<{ id: string }[]>("GET", `/servers/${serverId}/channels`))[0].id;
      for (const content of ["Просто текст без картинок", "Смайлы: 😀🎉🍀❤️"])
        await call("POST", `/channels/${general}/messages`, {
          content,
          client_nonce: crypto.randomUUID(),
        });

      // A home of its own, so the save dialog opens in a known download folder.
      home = mkdtempSync(join(tmpdir(), "zelvo-host-home-"));
      mkdirSync(join(home, "Downloads"));
      client = await Client.start(desktop, dataHome, {
        HOME: home,
        XDG_CONFIG_HOME: join(home, ".config"),
      });
      await client.page.evaluate(
        ({ session, serverId, channelId }) => {
          localStorage.setItem("zelvo_session", session);
          localStorage.setItem("zelvo_active_server_id", serverId);
          localStorage.setItem("zelvo_active_channel_id", channelId);
        },
        { session: storedSession(account), serverId, channelId: general },
      );
      await client.page.reload();
      await client.page.waitForSelector(".message-row", { timeout: 20_000 });
    });

    afterAll(async () => {
      await client?.kill();
      client = undefined;
      await service?.stop();
      if (home) rmSync(home, { recursive: true, force: true });
    });

    const contentOf = async (text: string) => {
      const rows = await client!.page.$$(".message-row");
      for (const row of rows) {
        if ((await row.evaluate((r) => r.textContent ?? "")).includes(text))
          return (await row.$(".message-content"))!;
      }
      throw new Error(`no message with ${text}`);
    };

    it("draws emoji in colour in a message, as browsers do", async () => {
      const shots = resolve(process.env.ZELVO_BUILD_DIR ?? "build", "test-reports");
      mkdirSync(shots, { recursive: true });
      const plain = await (await contentOf("Просто текст")).screenshot();
      const emoji = await (
        await contentOf("Смайлы:")
      ).screenshot({
        path: join(shots, "host-emoji.png") as `${string}.png`,
      });
      // Text alone stays in the theme's near-grey colours; the emoji bring colour.
      expect(colouredPixels(decodePng(Buffer.from(plain)))).toBeLessThan(20);
      expect(colouredPixels(decodePng(Buffer.from(emoji)))).toBeGreaterThan(150);
    });

    it("saves the channel export where the save dialog says", async () => {
      const { page } = client!;
      await page.click('button[title="Ещё"]');
      await page.waitForSelector('[role="menuitem"]');
      // Not awaited: the click opens a modal dialog in the host.
      void page
        .evaluate(() => {
          const items = [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')];
          items.find((e) => e.textContent?.includes("Экспорт канала"))?.click();
        })
        .catch(() => undefined);

      // The host's own dialog, in Russian, opened in the download folder with the name.
      const dialog = await waitFor(
        async () => {
          for (const title of ["Сохранить файл — Зельво", "Сохранить файл"]) {
            const found = await desktop.probe(`find ${title}`);
            if (found !== "none") return found.split(" ")[1];
          }
          return "";
        },
        (id) => id !== "",
        15_000,
      );
      await desktop.probe(`focus ${dialog}`);
      await sleep(300);
      // A name of the user's own: "my-" before the one offered.
      for (const key of ["Home", "m", "y", "minus", "Return"]) {
        expect(await desktop.probe(`key ${key}`)).toBe("ok");
        await sleep(50);
      }
      const folder = join(home, "Downloads");
      // The engine writes to a temporary name first and renames when done.
      const done = /^my-zelvo-.+-\d{4}-\d{2}-\d{2}\.md$/;
      const saved = await waitFor(
        async () => readdirSync(folder),
        (names) => names.some((n) => done.test(n)),
        15_000,
      );
      const name = saved.find((n) => done.test(n))!;
      expect(name.normalize()).toMatch(/^my-zelvo-общий-/);
      expect(readFileSync(join(folder, name), "utf8")).toContain("Смайлы: 😀🎉🍀❤️");
      expect(readFileSync(join(folder, name), "utf8")).toContain("Просто текст без картинок");
    });

    it("remembers the interface's theme for the window's first frame", async () => {
      const file = join(dataHome, "app.zelvo.client", "window-theme");
      const remembered = () => {
        try {
          return readFileSync(file, "utf8");
        } catch {
          return "";
        }
      };
      expect(
        await waitFor(
          async () => remembered(),
          (t) => t === "light",
        ),
      ).toBe("light");
      // What the interface sends when its theme changes.
      await client!.page.evaluate(() =>
        (
          window as unknown as {
            __zelvoHost: { invoke: (c: string, a: object) => Promise<unknown> };
          }
        ).__zelvoHost.invoke("set_window_theme", { mode: "dark" }),
      );
      expect(
        await waitFor(
          async () => remembered(),
          (t) => t === "dark",
        ),
      ).toBe("dark");
    });
  });
});
