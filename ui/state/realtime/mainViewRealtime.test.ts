import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clientStore } from "../store";
import { plugRealtimeEffect } from "./effects";
import { FakeSocket } from "./fakeSocket.fixture";
import { startMainViewRealtime } from "./mainViewRealtime";
import { REALTIME_UNAVAILABLE } from "./realtime";
import { useConnectionState } from "./status";

const send = (socket: FakeSocket, op: string, d: unknown) =>
  socket.receive(JSON.stringify({ op, d }));

beforeEach(() => {
  FakeSocket.opened = [];
  vi.stubGlobal("WebSocket", FakeSocket);
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  clientStore.getState().setSession(null);
});

describe("realtime wired to the client", () => {
  it("follows the session and feeds the store and the plugged unread effects", async () => {
    const marked: string[] = [];
    const unplug = [
      plugRealtimeEffect("markUnread", (id) => marked.push(id)),
      plugRealtimeEffect("refreshMentionCounts", () => marked.push("recount")),
    ];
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
    expect(marked).toEqual(["c2", "recount"]);

    send(socket, "message.pin", {
      pinned_message: { message_id: "m0", channel_id: "c1", author_id: "bob", content: "pinned" },
    });
    send(socket, "presence.online", { user_id: "bob", online: true });
    expect(clientStore.getState().pins.map((p) => p.message_id)).toEqual(["m0"]);
    expect(clientStore.getState().presence).toEqual({ bob: "online" });

    socket.fail();
    expect(clientStore.getState().notice).toBe(REALTIME_UNAVAILABLE);
    expect(useConnectionState.getState().status).toBe("offline");

    state.setSession(null);
    expect(useConnectionState.getState().status).toBe("offline");
    stop();
    state.setSession({ accessToken: "later", refreshToken: "r" });
    expect(FakeSocket.opened).toHaveLength(1);
    unplug.forEach((u) => u());
  });
});
