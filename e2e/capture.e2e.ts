import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Client, Desktop, sleep, waitFor } from "./host-client";

interface CaptureSource {
  id: number;
  kind: "screen" | "window";
  title: string;
  app_name: string;
  thumbnail: string | null;
  is_primary: boolean;
}

interface Picture {
  width: number;
  height: number;
  /** RGB of the middle pixel. */
  middle: number[];
}

const MARKER = "zlvo7f-share";

describe("capture sources and window marking under X11", () => {
  let desktop: Desktop;
  let dataHome: string;
  let client: Client;
  const windows = { notes: 0, plain: 0, iconic: 0 };

  beforeAll(async () => {
    desktop = await Desktop.start();
    dataHome = mkdtempSync(join(tmpdir(), "zelvo-capture-data-"));
    // A desktop entry names the application of one test window.
    mkdirSync(join(dataHome, "applications"));
    writeFileSync(
      join(dataHome, "applications", "zelvo-probe-notes.desktop"),
      "[Desktop Entry]\nType=Application\nName=Probe Notes\nName[ru]=Пробные заметки\n" +
        "StartupWMClass=ZelvoProbeNotes\nExec=true\n",
    );
    // The entry's Russian name is chosen by the language of the client's environment.
    client = await Client.start(desktop, dataHome, { LANGUAGE: "ru_RU" });
    await waitFor(
      () => desktop.probe("find Зельво"),
      (a) => a !== "none",
    );
    const open = async (command: string) => Number((await desktop.probe(command)).split(" ")[1]);
    // Right of the main window (1200 px wide at the left edge), the last one in front.
    windows.iconic = await open("window 33cc33 1 ZelvoProbeIconic 1250 560 Свёрнутое окно");
    windows.notes = await open("window 3366cc 0 ZelvoProbeNotes 1250 40 Заметки пробы");
    windows.plain = await open("window cc3333 0 ZelvoProbePlain 1250 300 Окно без записи");
  });

  afterAll(async () => {
    await client?.kill();
    await desktop?.close();
    if (dataHome) rmSync(dataHome, { recursive: true, force: true });
  });

  function invoke<T>(command: string, args?: object): Promise<T> {
    return client.page.evaluate(
      (c, a) =>
        (
          window as unknown as {
            __zelvoHost: { invoke: (c: string, a?: object) => Promise<unknown> };
          }
        ).__zelvoHost.invoke(c, a) as Promise<never>,
      command,
      args,
    );
  }

  /** Decodes a data URL in the page, as the picker's <img> would. */
  function picture(url: string): Promise<Picture> {
    return client.page.evaluate(
      (src) =>
        new Promise<Picture>((done, fail) => {
          const img = new Image();
          img.onload = () => {
            const canvas = document.createElement("canvas");
            canvas.width = img.naturalWidth;
            canvas.height = img.naturalHeight;
            const context = canvas.getContext("2d")!;
            context.drawImage(img, 0, 0);
            const { data } = context.getImageData(
              img.naturalWidth >> 1,
              img.naturalHeight >> 1,
              1,
              1,
            );
            done({
              width: img.naturalWidth,
              height: img.naturalHeight,
              middle: [...data.slice(0, 3)],
            });
          };
          img.onerror = () => fail(new Error("not a picture"));
          img.src = src;
        }),
      url,
    );
  }

  /** The window's title properties as xprop reads them. */
  async function xprop(id: number): Promise<string> {
    const { stdout } = await promisify(execFile)(
      "xprop",
      ["-display", desktop.display, "-id", String(id), "_NET_WM_NAME", "WM_NAME"],
      { env: { ...process.env, LC_ALL: "C.UTF-8" } },
    );
    return stdout;
  }

  const titled = (title: string) =>
    `_NET_WM_NAME(UTF8_STRING) = "${title}"\nWM_NAME(UTF8_STRING) = "${title}"\n`;

  it("lists the screen and the windows with pictures, without iconified or own windows", async () => {
    const sources = await invoke<CaptureSource[]>("list_capture_sources");
    const screens = sources.filter((s) => s.kind === "screen");
    expect(
      screens.map(({ title, is_primary, app_name }) => ({ title, is_primary, app_name })),
    ).toEqual([{ title: "Весь экран", is_primary: true, app_name: "" }]);
    expect(sources[0]).toBe(screens[0]);
    const screen = await picture(screens[0].thumbnail!);
    expect([screen.width, screen.height]).toEqual([320, 200]);

    const byTitle = new Map(sources.map((s) => [s.title, s]));
    const notes = byTitle.get("Заметки пробы")!;
    const plain = byTitle.get("Окно без записи")!;
    expect(notes).toMatchObject({ id: windows.notes, kind: "window", is_primary: false });
    expect(plain).toMatchObject({ id: windows.plain, kind: "window", is_primary: false });
    expect(notes.app_name).toBe("Пробные заметки");
    expect(plain.app_name).toBe("zelvo_x11_probe");
    // Front to back: the window opened last is in front.
    expect(sources.indexOf(plain)).toBeLessThan(sources.indexOf(notes));

    const thumb = await picture(notes.thumbnail!);
    expect([thumb.width, thumb.height]).toEqual([320, 213]);
    thumb.middle.forEach((v, i) => expect(Math.abs(v - [0x33, 0x66, 0xcc][i])).toBeLessThan(8));

    // The pictures as the picker gets them, to look at.
    const shots = join(process.env.ZELVO_BUILD_DIR ?? "build", "test-reports");
    mkdirSync(shots, { recursive: true });
    for (const [name, source] of [
      ["screen", screens[0]],
      ["window", notes],
    ] as const) {
      const jpeg = Buffer.from(source.thumbnail!.split(",")[1], "base64");
      writeFileSync(join(shots, `capture-${name}.jpg`), jpeg);
    }

    expect(byTitle.has("Свёрнутое окно")).toBe(false);
    expect(byTitle.has("Зельво")).toBe(false);
  });

  it("follows a window manager's stacking list and leaves out other desktops", async () => {
    const windowTitles = async () =>
      (await invoke<CaptureSource[]>("list_capture_sources"))
        .filter((s) => s.kind === "window")
        .map((s) => s.title);
    try {
      // Bottom to top, against the server's own order: the notes window is in front now.
      expect(await desktop.probe(`stacking ${windows.plain} ${windows.notes}`)).toBe("ok");
      expect(await windowTitles()).toEqual(["Заметки пробы", "Окно без записи"]);
      await desktop.probe(`desktop ${windows.plain} 1`);
      expect(await windowTitles()).toEqual(["Заметки пробы"]);
      await desktop.probe(`desktop ${windows.plain} 4294967295`); // on every desktop
      expect(await windowTitles()).toEqual(["Заметки пробы", "Окно без записи"]);
    } finally {
      await desktop.probe("stacking");
    }
    expect(await windowTitles()).toEqual(["Окно без записи", "Заметки пробы"]);
  });

  it("marks the real title once and takes the marker out again", async () => {
    expect(await invoke("mark_capture_window", { id: windows.notes })).toBe(true);
    expect(await xprop(windows.notes)).toBe(titled(`Заметки пробы ${MARKER}`));
    expect(await invoke("mark_capture_window", { id: windows.notes })).toBe(true);
    expect(await xprop(windows.notes)).toBe(titled(`Заметки пробы ${MARKER}`));

    // The marked window is still listed, under its marked title.
    const sources = await invoke<CaptureSource[]>("list_capture_sources");
    expect(sources.some((s) => s.title === `Заметки пробы ${MARKER}`)).toBe(true);

    expect(await invoke("unmark_capture_window", { id: windows.notes })).toBe(true);
    expect(await xprop(windows.notes)).toBe(titled("Заметки пробы"));
    expect(await invoke("unmark_capture_window", { id: windows.notes })).toBe(true);

    // A window that has gone answers false; a malformed id is refused.
    const gone = Number(
      (await desktop.probe("window 999999 0 ZelvoProbeGone 0 0 Скоро закроется")).split(" ")[1],
    );
    expect(await desktop.probe(`destroy ${gone}`)).toBe("ok");
    expect(await invoke("mark_capture_window", { id: gone })).toBe(false);
    expect(await invoke("unmark_capture_window", { id: gone })).toBe(false);
    await expect(invoke("mark_capture_window", { id: -1 })).rejects.toThrow(/id/);
  });

  it("restores a marked title by itself after ten seconds", { timeout: 30_000 }, async () => {
    const started = Date.now();
    expect(await invoke("mark_capture_window", { id: windows.plain })).toBe(true);
    expect(await xprop(windows.plain)).toBe(titled(`Окно без записи ${MARKER}`));
    await sleep(8_000);
    expect(await xprop(windows.plain)).toBe(titled(`Окно без записи ${MARKER}`));
    await waitFor(
      () => xprop(windows.plain),
      (text) => text === titled("Окно без записи"),
      6_000,
    );
    expect(Date.now() - started).toBeGreaterThanOrEqual(9_500);
    // The client is still fine after its restore thread is done.
    expect(await invoke<boolean>("unmark_capture_window", { id: windows.plain })).toBe(true);
  });
});
