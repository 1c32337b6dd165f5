import { afterEach, describe, expect, it } from "vitest";
import { hostBridge } from "./hostBridge";
import { checkForUpdate } from "./hostUpdates";

/** The host's global object as the injected page script defines it. */
function installHost() {
  const channels = new Map<number, (message: unknown) => void>();
  const sent: string[] = [];
  let nextId = 5;
  (globalThis as Record<string, unknown>).__zelvoHost = {
    invoke: (command: string, args: unknown) => {
      sent.push(JSON.stringify({ invoke: command, args }));
      return Promise.resolve(null);
    },
    listen: () => Promise.resolve(() => {}),
    channel: (onmessage: (message: unknown) => void) => {
      const id = nextId++;
      channels.set(id, onmessage);
      return { id, close: () => channels.delete(id) };
    },
  };
  return { channels, sent };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__zelvoHost;
});

describe("updater's bridge", () => {
  it("is inside the host only while the host object is present", () => {
    expect(hostBridge.inHost()).toBe(false);
    installHost();
    expect(hostBridge.inHost()).toBe(true);
  });

  it("sends the reply channel by id and settles on its one message", async () => {
    const host = installHost();
    const answer = checkForUpdate(hostBridge);
    await Promise.resolve();
    expect(host.sent).toEqual(['{"invoke":"update_check","args":{"reply":{"__channel":5}}}']);
    host.channels.get(5)!({ ok: null });
    await expect(answer).resolves.toBeNull();
    expect(host.channels.size).toBe(0);
  });
});
