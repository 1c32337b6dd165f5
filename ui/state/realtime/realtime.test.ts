import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RealtimeStatus } from "./connection";
import { FakeSocket } from "./fakeSocket.fixture";
import type { RealtimeEffects } from "./handler";
import { REALTIME_UNAVAILABLE, startRealtime } from "./realtime";
import type { Message } from "../../api/records";
import { MemoryStorage } from "../../test/memoryStorage";
import { createClientStore } from "../store";

function harness(initialToken: string | null = "tok-1") {
  let token = initialToken;
  const tokenListeners = new Set<(t: string | null) => void>();
  const network = new EventTarget() as unknown as Window;
  const state = {
    status: "offline" as RealtimeStatus,
    networkOnline: true,
    notice: null as string | null,
    messages: [] as Message[],
    unread: [] as string[],
  };
  const client = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  client.subscribe((s) => (state.messages = s.messages));
  const effects: RealtimeEffects = {
    updatePins: () => {},
    setReactions: () => {},
    updatePresence: () => {},
    updateActivity: () => {},
    updateTyping: () => {},
    markUnread: (id) => state.unread.push(id),
    refreshMentionCounts: () => {},
    notifyNewMessage: () => {},
    now: () => Date.now(),
  };
  const stop = startRealtime({
    accessToken: () => token,
    onTokenChange(listener) {
      tokenListeners.add(listener);
      return () => tokenListeners.delete(listener);
    },
    address: (t) => `ws://svc/ws?token=${encodeURIComponent(t)}`,
    openSocket: (url) => new FakeSocket(url),
    timers: {
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (h) => clearTimeout(h as number),
    },
    log: { info: () => {}, error: () => {} },
    setStatus: (s) => (state.status = s),
    setNetworkOnline: (online) => (state.networkOnline = online),
    network: { target: network, isOnline: () => false },
    notice: {
      current: () => state.notice,
      show: (text) => (state.notice = text),
      clear: () => (state.notice = null),
    },
    store: {
      activeChannelId: () => "c1",
      userId: () => "me",
      upsertMessage: client.getState().upsertMessage,
      updateMessage: client.getState().updateMessage,
      removeMessage: client.getState().removeMessage,
    },
    effects,
    onSessionEnded: async () => false,
  });
  const changeToken = (next: string | null) => {
    token = next;
    for (const l of tokenListeners) l(next);
  };
  return { state, stop, changeToken, network };
}

const create = (id: string, channel_id: string) =>
  JSON.stringify({
    op: "message.create",
    d: { message: { id, channel_id, author_id: "bob", content: "hi" } },
  });

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.opened = [];
});
afterEach(() => vi.useRealTimers());

describe("realtime for the main view", () => {
  it("puts the failure on the notice line and takes it back on the next opening", () => {
    const { state, stop } = harness();
    FakeSocket.last().fail();
    expect(state.notice).toBe(REALTIME_UNAVAILABLE);
    expect(state.status).toBe("offline");
    vi.advanceTimersByTime(1_000);
    FakeSocket.last().open();
    expect(state.notice).toBeNull();
    expect(state.status).toBe("online");
    stop();
  });

  it("leaves another notice that replaced the failure text", () => {
    const { state, stop } = harness();
    FakeSocket.last().fail();
    state.notice = "Не удалось загрузить сообщения";
    vi.advanceTimersByTime(1_000);
    FakeSocket.last().open();
    expect(state.notice).toBe("Не удалось загрузить сообщения");
    stop();
  });

  it("reconnects with each new token, goes offline at logout, and ends with the main view", () => {
    const { state, stop, changeToken } = harness();
    const first = FakeSocket.last();
    first.open();
    changeToken("tok-2");
    expect(FakeSocket.last().url).toContain("token=tok-2");
    expect(first.closeCalls).toBe(1);
    expect(state.status).toBe("connecting");

    changeToken(null);
    expect(state.status).toBe("offline");
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.opened).toHaveLength(2);

    changeToken("tok-3");
    const third = FakeSocket.last();
    third.open();
    stop();
    expect(third.closeCalls).toBe(1);
    changeToken("tok-4");
    expect(FakeSocket.opened).toHaveLength(3);
  });

  it("applies events of the live socket only; the ended one's late events do nothing", () => {
    const { state, stop, changeToken } = harness();
    const old = FakeSocket.last();
    old.open();
    old.receive(create("m1", "c1"));
    changeToken("tok-2");
    FakeSocket.last().open();
    old.receive(create("m2", "c1"));
    old.receive(create("m3", "c9"));
    FakeSocket.last().receive(create("m4", "c1"));
    expect(state.messages.map((m) => m.id)).toEqual(["m1", "m4"]);
    expect(state.unread).toEqual([]);
    stop();
  });

  it("starts offline without a session and follows the network state", () => {
    const { state, stop, network } = harness(null);
    expect(FakeSocket.opened).toHaveLength(0);
    expect(state.networkOnline).toBe(false);
    network.dispatchEvent(new Event("online"));
    expect(state.networkOnline).toBe(true);
    stop();
    network.dispatchEvent(new Event("offline"));
    expect(state.networkOnline).toBe(true);
  });
});
