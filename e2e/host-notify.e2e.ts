/**
 * The real zelvo-client with a private session bus and a recording notification service:
 * a mention from another user reaches the desktop, activating it brings the hidden window
 * back on that channel, and a running game's executable shows as the user's activity.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newAccount, serviceCall, storedSession, type Account } from "./accounts";
import { Client, Desktop, sleep, waitFor } from "./host-client";
import { startService, type RunningService } from "./service";

/** A private dbus-daemon; its address is the session bus of everything started with it. */
async function startBus(): Promise<{ address: string; process: ChildProcess }> {
  // Its complaint about the descriptor limit (not raised for a normal user) is noise here.
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const lines = createInterface({ input: bus.stdout! })[Symbol.asyncIterator]();
  const first = await lines.next();
  if (first.done || !first.value.startsWith("unix:")) throw new Error("dbus-daemon did not start");
  return { address: first.value, process: bus };
}

interface Call {
  call: string;
  id: number;
  app_name?: string;
  summary?: string;
  body?: string;
  actions?: string[];
  desktop_entry?: string;
  replaces_id?: number;
}

/** The recording notification service (e2e/notification-recorder.py) on `address`. */
class Recorder {
  readonly calls: Call[] = [];
  private constructor(readonly process: ChildProcess) {}

  static async start(address: string): Promise<Recorder> {
    const child = spawn(
      "/usr/bin/python3",
      [join(import.meta.dirname, "notification-recorder.py")],
      {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
        stdio: ["pipe", "pipe", "inherit"],
      },
    );
    const recorder = new Recorder(child);
    let ready: () => void = () => undefined;
    const up = new Promise<void>((done) => (ready = done));
    createInterface({ input: child.stdout! }).on("line", (line) => {
      const entry = JSON.parse(line) as Call | string;
      if (entry === "ready") ready();
      else if (typeof entry === "object" && "call" in entry) recorder.calls.push(entry);
    });
    await Promise.race([
      up,
      sleep(10_000).then(() => Promise.reject(new Error("recorder did not start"))),
    ]);
    return recorder;
  }

  send(line: string) {
    this.process.stdin!.write(`${line}\n`);
  }

  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    const gone = new Promise((done) => this.process.once("exit", done));
    this.process.stdin!.end();
    this.process.kill("SIGTERM");
    await gone;
  }
}

// The client under Xvfb is slow when the machine is busy: each step gets room.
describe(
  "desktop notifications and game activity of the desktop client",
  { timeout: 90_000 },
  () => {
    // The interface inside the client talks to the address it was built with.
    const BUILT_FOR_PORT = 8787;
    let service: RunningService;
    let desktop: Desktop;
    let bus: { address: string; process: ChildProcess };
    let recorder: Recorder;
    let client: Client;
    let game: ChildProcess;
    let dataHome: string;
    let gameDir: string;
    let reader: Account;
    let writer: Account;
    let general = "";
    let second = "";
    let mainWindow = "";

    // A service, a desktop, a bus and the client's first load: slow on a busy machine.
    beforeAll(async () => {
      service = await startService([], BUILT_FOR_PORT).catch((error: unknown) => {
        throw new Error(`port ${BUILT_FOR_PORT} must be free for this suite: ${String(error)}`);
      });
      reader = await newAccount(service.url, "desktopreader");
      writer = await newAccount(service.url, "desktopwriter");
      const call = <T>(who: Account, method: string, path: string, body?: unknown) =>
        serviceCall<T>(service.url, method, path, who.accessToken, body);
      const { id: serverId } = await call<{ id: string }>(writer, "POST", "/servers", {
        name: "Дача",
      });
      general = (await call<{ id: string }[]>(writer, "GET", `/servers/${serverId}/channels`))[0]
        .id;
      second = (
        await call<{ id: string }>(writer, "POST", `/servers/${serverId}/channels`, {
          name: "новости",
          channel_type: "text",
        })
      ).id;
      const invite = await call<{ code: string }>(
        writer,
        "POST",
        `/servers/${serverId}/invites`,
        {},
      );
      await call(reader, "POST", `/invites/${encodeURIComponent(invite.code)}/join`);

      // A program named like a game's executable, running before the client starts.
      gameDir = mkdtempSync(join(tmpdir(), "zelvo-game-"));
      copyFileSync("/bin/sleep", join(gameDir, "csgo.exe"));
      game = spawn(join(gameDir, "csgo.exe"), ["300"], { stdio: "ignore" });

      desktop = await Desktop.start();
      await desktop.probe("tray");
      bus = await startBus();
      recorder = await Recorder.start(bus.address);
      dataHome = mkdtempSync(join(tmpdir(), "zelvo-host-notify-"));
      client = await Client.start(desktop, dataHome, { DBUS_SESSION_BUS_ADDRESS: bus.address });
      await client.page.evaluate(
        ({ session, serverId, channelId }) => {
          localStorage.setItem("zelvo_session", session);
          localStorage.setItem("zelvo_active_server_id", serverId);
          localStorage.setItem("zelvo_active_channel_id", channelId);
        },
        { session: storedSession(reader), serverId, channelId: general },
      );
      await client.page.reload();
      await client.page.waitForSelector(".chat-header__name", { timeout: 20_000 });
      mainWindow = (
        await waitFor(
          () => desktop.probe("find Зельво"),
          (a) => a !== "none",
        )
      ).split(" ")[1];
    }, 120_000);

    afterAll(async () => {
      await client?.kill();
      await recorder?.stop();
      bus?.process.kill();
      game?.kill();
      await desktop?.close();
      await service?.stop();
      for (const dir of [dataHome, gameDir]) if (dir) rmSync(dir, { recursive: true, force: true });
    });

    it("shows a running game's title as the user's activity", async () => {
      const line = await client.page.waitForSelector(".account-line--game", { timeout: 40_000 });
      const title = "Играет Counter-Strike: Global Offensive";
      expect(await line!.evaluate((e) => e.getAttribute("title"))).toBe(title);
      // Far wider than the account bar: it scrolls, two copies in a row.
      await client.page.waitForSelector(".account-line--game .marquee.is-scrolling", {
        timeout: 40_000,
      });
      expect(
        await line!.evaluate((e) =>
          [...e.querySelectorAll(".marquee__track > span")].map((s) => s.textContent),
        ),
      ).toEqual([title, title]);
      const shots = resolve(process.env.ZELVO_BUILD_DIR ?? "build", "test-reports");
      mkdirSync(shots, { recursive: true });
      const bar = await client.page.$(".account-bar");
      await bar!.screenshot({ path: join(shots, "host-account-game.png") as `${string}.png` });
    });

    it("puts a mention on the desktop and brings the hidden window back on its channel", async () => {
      await desktop.probe(`close ${mainWindow}`);
      await waitFor(
        () => desktop.geometry(mainWindow),
        (g) => !g.shown,
      );
      await serviceCall(service.url, "POST", `/channels/${second}/messages`, writer.accessToken, {
        content: `@${reader.username} свежие новости`,
        client_nonce: crypto.randomUUID(),
      });
      const shown = await waitFor(
        async () => recorder.calls.filter((c) => c.call === "Notify"),
        (calls) => calls.length === 1,
        20_000,
      );
      expect(shown[0]).toMatchObject({
        app_name: "Зельво",
        summary: "#новости",
        body: `@${reader.username} свежие новости`,
        desktop_entry: "app.zelvo.client",
        replaces_id: 0,
      });
      expect(shown[0].actions).toContain("default");

      recorder.send(`invoke ${shown[0].id} default`);
      await waitFor(
        () => desktop.geometry(mainWindow),
        (g) => g.shown,
      );
      await client.page.waitForFunction(
        () => document.querySelector(".chat-header__name")?.getAttribute("title") === "новости",
      );
      // The page closed it after the click, and the desktop was told.
      await waitFor(
        async () => recorder.calls.filter((c) => c.call === "CloseNotification").map((c) => c.id),
        (ids) => ids.includes(shown[0].id),
      );
      expect(
        await client.page.evaluate(() => localStorage.getItem("zelvo_unread_channels") ?? "[]"),
      ).not.toContain(second);
    });

    it("keeps running when no notification service is on the bus", async () => {
      await recorder.stop();
      await client.page.evaluate(() =>
        document.querySelector<HTMLElement>('.channel-row__name[title="общий"]')?.click(),
      );
      await serviceCall(service.url, "POST", `/channels/${second}/messages`, writer.accessToken, {
        content: `@${reader.username} а теперь?`,
        client_nonce: crypto.randomUUID(),
      });
      await client.page.waitForFunction(
        (id) => (localStorage.getItem("zelvo_unread_channels") ?? "").includes(id),
        {},
        second,
      );
      await sleep(1_000);
      expect(client.alive()).toBe(true);
      expect(await client.page.evaluate(() => document.readyState)).toBe("complete");
    });
  },
);
