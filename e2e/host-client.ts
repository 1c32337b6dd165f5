/** The real zelvo-client under a private Xvfb, with an X11 probe acting as its tray. */
import { spawn, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { inflateSync } from "node:zlib";
import puppeteer, { type Browser, type Page } from "puppeteer-core";
import { freePort } from "./service";

const root = resolve(import.meta.dirname, "..");
const buildDir = join(root, process.env.ZELVO_BUILD_DIR ?? "build");

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Polls `probe` until it answers something `accept`s, or fails after `ms`. */
export async function waitFor<T>(
  probe: () => Promise<T>,
  accept: (value: T) => boolean,
  ms = 10_000,
): Promise<T> {
  const deadline = Date.now() + ms;
  let last = await probe();
  while (!accept(last)) {
    if (Date.now() > deadline) throw new Error(`timed out; last value ${JSON.stringify(last)}`);
    await sleep(100);
    last = await probe();
  }
  return last;
}

function exited(child: ChildProcess): Promise<number | null> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((done) => child.once("exit", (code) => done(code)));
}

async function stop(child: ChildProcess | undefined) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = exited(child);
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
  await gone;
  clearTimeout(timer);
}

/** One X display with its probe; everything started here is stopped by `close`. */
export class Desktop {
  private constructor(
    readonly display: string,
    private readonly xvfb: ChildProcess,
    private readonly probeProcess: ChildProcess,
    private readonly answers: AsyncIterator<string>,
    readonly dir: string,
  ) {}

  static async start(): Promise<Desktop> {
    let n = 80;
    while (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) n++;
    const display = `:${n}`;
    const xvfb = spawn("Xvfb", [display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
      stdio: "ignore",
    });
    await waitFor(
      async () => existsSync(`/tmp/.X11-unix/X${n}`),
      (up) => up || xvfb.exitCode !== null,
    );
    if (xvfb.exitCode !== null) throw new Error(`Xvfb ${display} did not start`);
    const probe = spawn(join(buildDir, "host", "zelvo_x11_probe"), [], {
      env: { ...process.env, DISPLAY: display },
      stdio: ["pipe", "pipe", "inherit"],
    });
    const answers = createInterface({ input: probe.stdout! })[Symbol.asyncIterator]();
    const ready = await answers.next();
    if (ready.value !== "ready") throw new Error("x11 probe did not start");
    // A stand-in for the system browser that only writes down what it was asked to open.
    const dir = mkdtempSync(join(tmpdir(), "zelvo-host-e2e-"));
    writeFileSync(join(dir, "xdg-open"), `#!/bin/sh\necho "$1" >> "${dir}/opened"\n`);
    chmodSync(join(dir, "xdg-open"), 0o755);
    return new Desktop(display, xvfb, probe, answers, dir);
  }

  /** One probe command (see host/tests/x11_probe.cpp) and its answer. */
  async probe(command: string): Promise<string> {
    this.probeProcess.stdin!.write(`${command}\n`);
    const answer = await this.answers.next();
    if (answer.done) throw new Error("x11 probe ended");
    return answer.value;
  }

  /** The main window's size and whether it is on screen. */
  async geometry(window: string) {
    const [, w, h, mapped] = (await this.probe(`geometry ${window}`)).split(" ");
    return { width: Number(w), height: Number(h), shown: mapped === "1" };
  }

  async close() {
    this.probeProcess.stdin!.end();
    await stop(this.probeProcess);
    await stop(this.xvfb);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

/**
 * Starts zelvo-client on `desktop` with its data under `dataHome`, no session bus, and
 * the desktop's stand-in for the system browser first on its PATH.
 */
function spawnClient(desktop: Desktop, dataHome: string, env: Record<string, string> = {}) {
  return spawn(join(buildDir, "host", "zelvo-client"), [], {
    env: {
      ...process.env,
      DISPLAY: desktop.display,
      XDG_DATA_HOME: dataHome,
      XDG_RUNTIME_DIR: desktop.dir,
      DBUS_SESSION_BUS_ADDRESS: "disabled:",
      PATH: `${desktop.dir}:${process.env.PATH}`,
      ...env,
    },
    stdio: ["ignore", "ignore", process.env.ZELVO_E2E_LOG ? "inherit" : "ignore"],
  });
}

/** One run of zelvo-client with the page attached over remote debugging. */
export class Client {
  private constructor(
    readonly process: ChildProcess,
    readonly browser: Browser,
    readonly page: Page,
    readonly exitCode: Promise<number | null>,
  ) {}

  static async start(
    desktop: Desktop,
    dataHome: string,
    env: Record<string, string> = {},
  ): Promise<Client> {
    const port = await freePort();
    const child = spawnClient(desktop, dataHome, {
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      ...env,
    });
    const exitCode = exited(child);
    try {
      const browserURL = `http://127.0.0.1:${port}`;
      await waitFor(
        () =>
          fetch(`${browserURL}/json/version`).then(
            (r) => r.ok,
            () => false,
          ),
        (up) => up || child.exitCode !== null,
        20_000,
      );
      if (child.exitCode !== null) throw new Error(`zelvo-client exited with ${child.exitCode}`);
      const browser = await puppeteer.connect({ browserURL, defaultViewport: null });
      const [page] = await waitFor(
        () => browser.pages(),
        (pages) => pages.some((p) => p.url().startsWith("zelvo://localhost/")),
      );
      await page.waitForFunction(() => document.readyState === "complete");
      return new Client(child, browser, page, exitCode);
    } catch (error) {
      await stop(child);
      throw error;
    }
  }

  alive() {
    return this.process.exitCode === null && this.process.signalCode === null;
  }

  async kill() {
    this.browser.disconnect();
    await stop(this.process);
  }
}

/**
 * Starts zelvo-client once more beside a running one, as a user would from the menu, and
 * answers its exit code (null when it is still running after `ms`: it did not hand over).
 */
export async function startAgain(
  desktop: Desktop,
  dataHome: string,
  ms = 15_000,
): Promise<number | null> {
  const child = spawnClient(desktop, dataHome);
  const code = exited(child);
  const late = sleep(ms).then(() => "late" as const);
  const outcome = await Promise.race([code, late]);
  if (outcome === "late") {
    await stop(child);
    return null;
  }
  return outcome;
}

/** The pixels of a PNG as the screenshots of the suites write it (8-bit, not interlaced). */
export function decodePng(png: Buffer): { width: number; height: number; rgba: Uint8Array } {
  let at = 8;
  let width = 0;
  let height = 0;
  let colourType = 0;
  const data: Buffer[] = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("only 8-bit, non-interlaced PNG");
      colourType = body[9];
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!channels) throw new Error(`PNG colour type ${colourType} not read here`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = new Uint8Array(width * height * 4);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 3; c++) out[(y * width + x) * 4 + c] = line[x * channels + c];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, rgba: out };
}

/** How many pixels are clearly coloured (not grey): their channels differ by more than 60. */
export function colouredPixels(image: { rgba: Uint8Array }): number {
  let count = 0;
  for (let i = 0; i < image.rgba.length; i += 4) {
    const [r, g, b] = [image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]];
    if (Math.max(r, g, b) - Math.min(r, g, b) > 60) count++;
  }
  return count;
}
