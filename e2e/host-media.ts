/**
 * A call between the desktop client and a browser user, for the suites that move sound or
 * pictures through the real zelvo-client: a service whose voice tokens point at the media
 * server, "lena" in zelvo-client under Xvfb and "petr" in Chromium, both with the voice
 * channel "Эфир" of a shared server open.
 */
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import type { Page as HostPage } from "puppeteer-core";
import { storedSession } from "./accounts";
import { Client, Desktop } from "./host-client";
import {
  launchMediaBrowser,
  openInDesktopClient,
  openVoiceClient,
  serviceMediaArgs,
  sharedVoiceChannel,
  type MediaServer,
} from "./media";
import { startService } from "./service";

// The interface inside the client talks to the address it was built with.
const BUILT_FOR_PORT = 8787;

export interface HostCall {
  /** zelvo-client, signed in as lena with the voice channel open. */
  client: Client;
  /** Chromium, signed in as petr with the voice channel open. */
  petr: Page;
  /** Stops everything the call started. */
  close(): Promise<void>;
}

/**
 * Starts the call's programs. `clientEnv` goes to zelvo-client's environment, `storage`
 * into its local storage besides the session and the channel to open, and `recordPeers`
 * keeps its peer connections for `readInboundAudio`.
 */
export async function startHostCall(options: {
  media: MediaServer;
  serverName: string;
  clientEnv?: Record<string, string>;
  storage?: Record<string, string>;
  recordPeers?: () => void;
}): Promise<HostCall> {
  // What has started so far, stopped in reverse order by close (also when a step fails).
  const started: (() => Promise<void>)[] = [];
  const close = async () => {
    for (const stop of started.reverse()) await stop();
  };
  try {
    const service = await startService(serviceMediaArgs(options.media), BUILT_FOR_PORT);
    started.push(() => service.stop());
    const { owner, guest, serverId, voiceId } = await sharedVoiceChannel(
      service.url,
      options.serverName,
      ["lena", "petr"],
    );

    const desktop = await Desktop.start();
    started.push(() => desktop.close());
    const dataHome = mkdtempSync(join(tmpdir(), "zelvo-host-media-"));
    started.push(async () => rmSync(dataHome, { recursive: true, force: true }));
    const client = await Client.start(desktop, dataHome, options.clientEnv);
    started.push(() => client.kill());
    if (options.recordPeers) await client.page.evaluateOnNewDocument(options.recordPeers);
    await openInDesktopClient(client.page, {
      zelvo_session: storedSession(owner),
      zelvo_active_server_id: serverId,
      zelvo_active_channel_id: voiceId,
      ...options.storage,
    });

    const browser = await launchMediaBrowser();
    started.push(() => browser.close());
    const petr = await openVoiceClient(
      browser,
      service.url,
      storedSession(guest),
      serverId,
      voiceId,
    );
    return { client, petr, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** Presses the chat header's voice button in the desktop client and waits for the call. */
export async function joinInDesktopClient(page: HostPage): Promise<void> {
  await page.click(".chat-header .voice-pill");
  await page
    .waitForFunction(
      () => document.body.innerText.includes("Вы подключились к голосовому каналу: Эфир"),
      { timeout: 20_000 },
    )
    .catch(async (error: unknown) => {
      // Say what the client showed instead.
      const notice = await page.$eval(".chat-panel", (e) => (e as HTMLElement).innerText);
      throw new Error(`${String(error)}; the chat panel read: ${notice.slice(0, 300)}`);
    });
}

/** Saves a screenshot of the desktop client's page beside the build, for a person to see. */
export async function shootHost(page: HostPage, name: string): Promise<void> {
  const shots = resolve(
    import.meta.dirname,
    "..",
    process.env.ZELVO_BUILD_DIR ?? "build",
    "screenshots",
  );
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) as `${string}.png` });
}
