import { afterEach, describe, expect, it, vi } from "vitest";
import type { DmChannel } from "../api/records";
import { pluggedEffects } from "../state/realtime/effects";
import { handleRealtimeText } from "../state/realtime/handler";
import { createClientStore } from "../state/store";
import { MemoryStorage } from "../test/memoryStorage";
import { direct, me } from "./home.fixture";
import { createHomeView } from "./homeView";
import { startHome } from "./start";

let stop: () => void = () => undefined;
afterEach(() => stop());

function live(dms: DmChannel[] = [direct("d1", "a"), direct("d2", "b"), direct("d3", "c")]) {
  const store = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  store.getState().setSession({ accessToken: "tok", refreshToken: "r" });
  store.getState().setUser(me);
  store.getState().setDmChannels(dms);
  const view = createHomeView();
  const listDms = vi.fn((_token: string) => Promise.resolve<DmChannel[]>([]));
  stop = startHome(store, view, listDms);
  const send = (op: string, d: object) =>
    handleRealtimeText(
      JSON.stringify({ op, d }),
      {
        activeChannelId: () => null,
        userId: () => me.id,
        upsertMessage: () => true,
        updateMessage: () => undefined,
        removeMessage: () => undefined,
      },
      {
        updatePins: () => undefined,
        updatePresence: () => undefined,
        now: () => 0,
        ...pluggedEffects,
      },
    );
  const dmMessage = (id: string, dmId: string, author = "a") =>
    send("dm.message.create", { message: { id, dm_id: dmId, author_id: author, content: id } });
  return { store, view, listDms, send, dmMessage, state: () => store.getState() };
}

describe("live direct messages", () => {
  it("the open conversation shows a message at once, once, and it is not unread", () => {
    const t = live();
    t.state().setActiveZone("home");
    t.state().setOpenDmId("d2");
    t.state().setDmMessages([{ id: "m1", author_id: "me", content: "m1" }]);
    t.dmMessage("m1", "d2", "me");
    t.dmMessage("m2", "d2", "b");
    expect(t.state().dmMessages.map((m) => m.id)).toEqual(["m1", "m2"]);
    expect(t.state().dmUnread).toEqual({});
    expect(t.state().dmChannels.map((d) => d.id)).toEqual(["d2", "d1", "d3"]);
  });

  it("another conversation moves to the top with a count; viewing it clears the count", () => {
    const t = live();
    t.state().setActiveZone("home");
    t.state().setOpenDmId("d1");
    t.dmMessage("m1", "d3");
    t.dmMessage("m2", "d3");
    t.dmMessage("m3", "d2", "me");
    expect(t.state().dmChannels.map((d) => d.id)).toEqual(["d2", "d3", "d1"]);
    expect(t.state().dmUnread).toEqual({ d3: 2 });
    expect(t.state().dmMessages).toEqual([]);

    t.state().setOpenDmId("d3");
    expect(t.state().dmUnread).toEqual({});
  });

  it("the open conversation counts as unread while another zone is shown", () => {
    const t = live();
    t.state().setOpenDmId("d1");
    t.dmMessage("m1", "d1");
    expect(t.state().dmUnread).toEqual({ d1: 1 });
    t.state().setActiveZone("home");
    expect(t.state().dmUnread).toEqual({});
  });

  it("a conversation started by someone else appears first, once", () => {
    const t = live([direct("d1", "a")]);
    const group = { id: "g1", kind: "group", name: "Поход" };
    t.send("dm.create", { dm: group });
    t.send("dm.create", { dm: group });
    t.send("dm.create", { dm: { id: "g2" } });
    expect(t.state().dmChannels.map((d) => d.id)).toEqual(["g1", "d1"]);
  });

  it("a message of an unknown conversation loads the list and puts it first", async () => {
    const t = live([direct("d1", "a")]);
    t.listDms.mockResolvedValueOnce([direct("d1", "a"), direct("d9", "z")]);
    t.dmMessage("m1", "d9", "z");
    await vi.waitFor(() => expect(t.state().dmChannels.map((d) => d.id)).toEqual(["d9", "d1"]));
    expect(t.listDms).toHaveBeenCalledWith("tok");
    expect(t.state().dmUnread).toEqual({ d9: 1 });
  });

  it("ignores DM events without the members they need", () => {
    const t = live();
    t.send("dm.message.create", { message: { id: "m1", author_id: "a", content: "x" } });
    t.send("dm.message.create", { message: { id: "m1", dm_id: "d1", content: "x" } });
    t.send("dm.create", { dm: { kind: "group" } });
    expect(t.state().dmUnread).toEqual({});
    expect(t.state().dmChannels.map((d) => d.id)).toEqual(["d1", "d2", "d3"]);
  });

  it("closing a conversation starts the friends page afresh", () => {
    const t = live();
    t.view.setState({ tab: "blocked", addInput: "x", addNotice: { kind: "error", text: "!" } });
    t.state().setOpenDmId("d1");
    expect(t.view.getState().tab).toBe("blocked");
    t.state().setOpenDmId(null);
    expect(t.view.getState()).toMatchObject({ tab: "online", addInput: "", addNotice: null });
  });

  it("a logout forgets the DM text, the open card and the dialog", () => {
    const t = live();
    t.view.setState({ dmText: "черновик", groupDialogOpen: true, tab: "all" });
    t.state().clearAccount();
    expect(t.view.getState()).toMatchObject({ dmText: "", groupDialogOpen: false, tab: "online" });
  });
});
