import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostBridge } from "./bridge";
import { forgetVoiceChannel, plugWindowClosingVoice, startHostEventListeners } from "./hostEvents";

type Handler = (event: { event: string; id: number; payload: unknown }) => void;

/** A fake host whose listen answers wait until `confirm` is called. */
function installHost() {
  const listeners = new Map<number, { event: string; handler: Handler }>();
  const pending: Array<() => void> = [];
  let nextId = 1;
  const host: Partial<HostBridge> = {
    listen: (event, handler) =>
      new Promise((resolve) => {
        const id = nextId++;
        listeners.set(id, { event, handler });
        pending.push(() => resolve(() => void listeners.delete(id)));
      }),
  };
  (globalThis as Record<string, unknown>).__zelvoHost = host;
  return {
    async confirm() {
      pending.splice(0).forEach((done) => done());
      await Promise.resolve();
      await Promise.resolve();
    },
    emit(event: string, payload: unknown) {
      for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
    },
    count: () => listeners.size,
  };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__zelvoHost;
});

describe("host event listeners", () => {
  it("sets exactly the four statuses and ignores every other payload", async () => {
    const host = installHost();
    const setPresenceStatus = vi.fn();
    startHostEventListeners({ setPresenceStatus, leaveVoice: vi.fn() });
    await host.confirm();
    for (const payload of [
      "online",
      "idle",
      "dnd",
      "offline",
      "ONLINE",
      "busy",
      "",
      null,
      1,
      { status: "dnd" },
      ["idle"],
    ])
      host.emit("zelvo://presence-status", payload);
    expect(setPresenceStatus.mock.calls).toEqual([["online"], ["idle"], ["dnd"], ["offline"]]);
  });

  it("leaves voice when the window closes, and stops when the main view goes", async () => {
    const host = installHost();
    const leaveVoice = vi.fn();
    const stop = startHostEventListeners({ setPresenceStatus: vi.fn(), leaveVoice });
    await host.confirm();
    host.emit("zelvo://window-closing", null);
    expect(leaveVoice).toHaveBeenCalledTimes(1);
    stop();
    expect(host.count()).toBe(0);
    host.emit("zelvo://window-closing", null);
    expect(leaveVoice).toHaveBeenCalledTimes(1);
  });

  it("ends the call of the voice feature that plugged itself in, until it unplugs", async () => {
    const host = installHost();
    const endCall = vi.fn();
    const unplug = plugWindowClosingVoice(endCall);
    const stop = startHostEventListeners({ setPresenceStatus: vi.fn(), leaveVoice: vi.fn() });
    await host.confirm();
    host.emit("zelvo://window-closing", null);
    expect(endCall).toHaveBeenCalledTimes(1);
    unplug();
    host.emit("zelvo://window-closing", null);
    expect(endCall).toHaveBeenCalledTimes(1);
    stop();
  });

  it("undoes registrations the host confirms only after the main view went", async () => {
    const host = installHost();
    const stop = startHostEventListeners({ setPresenceStatus: vi.fn(), leaveVoice: vi.fn() });
    stop();
    expect(host.count()).toBe(2);
    await host.confirm();
    expect(host.count()).toBe(0);
  });

  it("forgets the stored voice channel while there is no voice to leave", () => {
    localStorage.setItem("zelvo_voice_channel_id", "c-1");
    localStorage.setItem("zelvo_voice_muted", "true");
    forgetVoiceChannel();
    expect(localStorage.getItem("zelvo_voice_channel_id")).toBeNull();
    expect(localStorage.getItem("zelvo_voice_muted")).toBe("true");
  });
});
