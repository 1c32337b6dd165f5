import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { json, fakeResponse } from "../../api/fakeFetch";
import { setTransport } from "../../api/request";
import { unreadChannels } from "../../messaging/unread/unreadList";
import { mainViewStore } from "../mainView";
import { clientStore } from "../store";
import { FakeSocket } from "./fakeSocket";
import { startMainViewRealtime } from "./mainViewRealtime";
import { REALTIME_UNAVAILABLE } from "./realtime";
import { useConnectionState } from "./status";

const send = (socket: FakeSocket, op: string, d: unknown) =>
  socket.receive(JSON.stringify({ op, d }));

let restoreTransport: () => void;
const seen: string[] = [];

beforeEach(() => {
  FakeSocket.opened = [];
  seen.length = 0;
  vi.stubGlobal("WebSocket", FakeSocket);
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  restoreTransport = setTransport({
    base: "http://svc/api/v1",
    fetch: async (url) => {
      seen.push(url);
      return fakeResponse(json([{ channel_id: "c2", count: 1 }]));
    },
  });
});
afterEach(() => {
  restoreTransport();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  clientStore.getState().setSession(null);
});

describe("realtime wired to the client", () => {
  it("follows the session and feeds the store, the main view and the unread list", async () => {
    const state = clientStore.getState();
    state.setSession({ accessToken: "tok a/b", refreshToken: "r" });
    state.setActiveChannelId("c1");
    state.setMessages([]);
    const stop = startMainViewRealtime();
    const socket = FakeSocket.last();
    expect(socket.url).toMatch(/\/ws\?token=tok%20a%2Fb$/);
    expect(useConnectionState.getState().status).toBe("connecting");

    socket.open();
    expect(useConnectionState.getState().status).toBe("online");
    send(socket, "message.create", {
      message: { id: "m1", channel_id: "c2", author_id: "bob", content: "hi" },
    });
    expect(unreadChannels.has("c2")).toBe(true);
    expect(localStorage.getItem("zelvo_unread_channels")).toBe('["c2"]');
    await vi.waitFor(() =>
      expect(clientStore.getState().mentionCounts).toEqual([{ channel_id: "c2", count: 1 }]),
    );
    expect(seen).toEqual(["http://svc/api/v1/users/@me/mentions"]);

    send(socket, "message.pin", {
      pinned_message: { message_id: "m0", channel_id: "c1", author_id: "bob", content: "pinned" },
    });
    send(socket, "presence.online", { user_id: "bob", online: true });
    expect(mainViewStore.getState().pins.map((p) => p.message_id)).toEqual(["m0"]);
    expect(mainViewStore.getState().presence).toEqual({ bob: "online" });

    socket.fail();
    expect(mainViewStore.getState().notice).toBe(REALTIME_UNAVAILABLE);
    expect(useConnectionState.getState().status).toBe("offline");

    state.setSession(null);
    expect(useConnectionState.getState().status).toBe("offline");
    stop();
    state.setSession({ accessToken: "later", refreshToken: "r" });
    expect(FakeSocket.opened).toHaveLength(1);
  });
});
