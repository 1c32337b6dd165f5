/**
 * Voice in the desktop client: zelvo-client under Xvfb, its web engine given fake
 * devices by Chromium's own switches, joins the channel a Chromium user is in, and sound
 * goes both ways through LiveKit's server.
 */
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { sleep, waitFor } from "./host-client";
import { joinInDesktopClient, shootHost, startHostCall, type HostCall } from "./host-media";
import {
  FAKE_MEDIA_SWITCHES,
  fakeVoiceFile,
  inboundAudio,
  joinFromHeader,
  readInboundAudio,
  RECORD_PEERS,
  type MediaServer,
} from "./media";

describe("voice in the desktop client", () => {
  let call: HostCall | undefined;

  beforeAll(async () => {
    call = await startHostCall({
      media: inject("media") as MediaServer,
      serverName: "Дача",
      // The client hands switches found in this variable on to its web engine.
      clientEnv: {
        QTWEBENGINE_CHROMIUM_FLAGS: [
          ...FAKE_MEDIA_SWITCHES,
          `--use-file-for-fake-audio-capture=${fakeVoiceFile()}`,
        ].join(" "),
      },
      recordPeers: RECORD_PEERS,
    });
  });

  afterAll(async () => {
    await call?.close();
  });

  it("joins the channel a browser user is in, and sound flows both ways", async () => {
    const { client, petr } = call!;
    const { page } = client;
    await joinFromHeader(petr, "Эфир");
    await joinInDesktopClient(page);

    const received = () => page.evaluate(readInboundAudio);
    await waitFor(received, (a) => a.streams === 1, 20_000);
    await waitFor(
      () => inboundAudio(petr),
      (a) => a.streams === 1,
      20_000,
    );
    const [hostBefore, petrBefore] = [await received(), await inboundAudio(petr)];
    await sleep(2_000);
    const [hostAfter, petrAfter] = [await received(), await inboundAudio(petr)];
    expect(hostAfter.bytes - hostBefore.bytes).toBeGreaterThan(2_000);
    expect(hostAfter.energy).toBeGreaterThan(hostBefore.energy);
    expect(petrAfter.bytes - petrBefore.bytes).toBeGreaterThan(2_000);
    expect(petrAfter.energy).toBeGreaterThan(petrBefore.energy);

    // Both see each other in the call.
    const names = await page.$$eval(".voice-people__name", (els) => els.map((e) => e.textContent));
    expect(names.sort()).toEqual(["lena (вы)", "petr"]);
    await shootHost(page, "host-voice");
  });
});
