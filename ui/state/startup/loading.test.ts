import { describe, expect, it, vi } from "vitest";
import type { Channel, Message, Server, User } from "../../api/records";
import { createClientStore } from "../store";
import { fakeCatalogue, flush } from "./fakeCatalogue.fixture";
import {
  followSelection,
  followServerChannelLists,
  runFriendsStep,
  type LoadingDeps,
} from "./loading";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

function setup(stored: Record<string, string> = {}) {
  const fake = fakeCatalogue();
  const store = createClientStore({
    persistent: memoryStorage({
      zelvo_session: JSON.stringify({ accessToken: "tok", refreshToken: "ref" }),
      ...stored,
    }),
    perWindow: memoryStorage(),
  });
  // The main view's lists live in the same store.
  const mainView = store;
  const notice = { showFailure: vi.fn() };
  const deps: LoadingDeps = { api: fake.api, store, notice };
  return { fake, store, mainView, notice, deps };
}

const channel = (id: string, channel_type: Channel["channel_type"]) =>
  ({ id, channel_type, name: id }) as Channel;
const message = (id: string) => ({ id, content: id }) as Message;

/** Answers the three lists of a server step. */
async function answerServer(
  fake: ReturnType<typeof fakeCatalogue>,
  id: string,
  channels: Channel[],
) {
  await fake.answer("listChannels", channels, id);
  await fake.answer("listMembers", [{ user_id: `m-${id}` }], id);
  await fake.answer("listRoles", [{ id: `r-${id}` }], id);
}

describe("friends step", () => {
  it("loads friends and requests, then blocks, then conversations, then the online map", async () => {
    const { fake, mainView, deps } = setup();
    const step = runFriendsStep(deps, "tok");
    expect(fake.calls.map((c) => c.name)).toEqual(["listFriends", "listFriendRequests"]);
    await fake.answer("listFriendRequests", [{ id: "rq" }]);
    await fake.answer("listFriends", [{ id: "f1" }, { id: "f2" }]);
    expect(mainView.getState().friends).toHaveLength(2);
    await fake.answer("listBlocks", [{ id: "b1" }]);
    await fake.answer("listDms", [{ id: "dm1" }]);
    await step;
    mainView.getState().setPresence({ stale: "idle" });
    await fake.answer("listOnlineFriends", ["f2"]);
    expect(mainView.getState().presence).toEqual({ f2: "online" });
    expect(mainView.getState().dmChannels).toEqual([{ id: "dm1" }]);
  });

  it("a failing block list leaves friends and requests, no blocks, no conversations, no message", async () => {
    const { fake, mainView, notice, deps } = setup();
    const step = runFriendsStep(deps, "tok");
    await fake.answer("listFriends", [{ id: "f1" }]);
    await fake.answer("listFriendRequests", [{ id: "rq" }]);
    await fake.fail("listBlocks", "HTTP 500");
    await step;
    const state = mainView.getState();
    expect([state.friends.length, state.friendRequests.length]).toEqual([1, 1]);
    expect([state.blockedUsers, state.dmChannels]).toEqual([[], []]);
    expect(fake.calls.map((c) => c.name)).not.toContain("listDms");
    expect(notice.showFailure).not.toHaveBeenCalled();
  });
  it("drops answers that arrive after the session ended", async () => {
    const { fake, store, mainView, deps } = setup();
    const step = runFriendsStep(deps, "tok");
    store.getState().setSession(null);
    await fake.answer("listFriends", [{ id: "f1" }]);
    await fake.answer("listFriendRequests", [{ id: "rq" }]);
    await step;
    expect(mainView.getState().friends).toEqual([]);
    expect(fake.calls.map((c) => c.name)).not.toContain("listBlocks");
  });
});

describe("server and channel steps", () => {
  it("switching servers twice quickly shows only the second one's channels, whatever the order", async () => {
    const { fake, store, mainView, deps } = setup({ zelvo_active_server_id: "s1" });
    const stop = followSelection(deps);
    await answerServer(fake, "s1", [channel("a1", "text")]);
    store.getState().setActiveServerId("s2");
    store.getState().setActiveServerId("s3");
    // the second switch's answers come first, the first switch's after them
    await answerServer(fake, "s3", [channel("c3", "text")]);
    await answerServer(fake, "s2", [channel("c2", "text")]);
    await fake.answer("serverMemberProfile", { nickname: "s3-nick" }, "s3");
    await fake.answer("serverMemberProfile", { nickname: "s2-nick" }, "s2");
    expect(store.getState().channels.map((c) => c.id)).toEqual(["c3"]);
    expect(mainView.getState().members).toEqual([{ user_id: "m-s3" }]);
    expect(mainView.getState().ownMemberProfile).toEqual({ nickname: "s3-nick" });
    expect(store.getState().activeChannelId).toBe("c3");
    stop();
  });

  it.each([
    [
      "a stored category → the first text channel",
      [channel("cat", "category"), channel("v", "voice"), channel("t", "text")],
      "t",
    ],
    ["a voice-only server → its first voice channel", [channel("v1", "voice")], "v1"],
  ])("%s", async (_, channels, chosen) => {
    const { fake, store, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "cat",
    });
    followSelection(deps);
    await answerServer(fake, "s1", channels);
    expect(store.getState().activeChannelId).toBe(chosen);
    // the chosen channel's messages are loaded and shown oldest first
    await fake.answer("listMessages", [message("m2"), message("m1")], chosen);
    expect(store.getState().messages.map((m) => m.id)).toEqual(["m1", "m2"]);
  });

  it("a server of categories only selects nothing and empties messages and pins at once", async () => {
    const { fake, store, mainView, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "old",
    });
    followSelection(deps);
    // the stored channel's requests go out before the server step has confirmed it
    expect(fake.calls.filter((c) => c.name === "listMessages").map((c) => c.args[1])).toEqual([
      "old",
    ]);
    store.getState().setMessages([message("x")]);
    mainView.getState().setPins([{ message_id: "x" } as never]);
    await answerServer(fake, "s1", [channel("cat1", "category"), channel("cat2", "category")]);
    expect(store.getState().activeChannelId).toBeNull();
    expect(store.getState().messages).toEqual([]);
    expect(mainView.getState().pins).toEqual([]);
    // the old channel's late answer stays dropped
    await fake.answer("listMessages", [message("late")], "old");
    expect(store.getState().messages).toEqual([]);
  });

  it("lands a server's three lists and the channel chosen from them as one change, its requests first", async () => {
    const { fake, store, deps } = setup({ zelvo_active_server_id: "s1" });
    followSelection(deps);
    const seen: { channels: number; members: number; active: string | null; asked: number }[] = [];
    store.subscribe((state) =>
      seen.push({
        channels: state.channels.length,
        members: state.members.length,
        active: state.activeChannelId,
        asked: fake.calls.filter((c) => c.name === "listMessages").length,
      }),
    );
    await fake.answer("listChannels", [channel("c1", "text")], "s1");
    await fake.answer("listMembers", [{ user_id: "m1" }], "s1");
    expect(seen).toEqual([]);
    await fake.answer("listRoles", [{ id: "r1" }], "s1");
    // Told once, with everything in place; the channel's messages were asked for by then.
    expect(seen).toEqual([{ channels: 1, members: 1, active: "c1", asked: 1 }]);
  });

  it("asks for the chosen channel's messages once, as soon as the channel list is in", async () => {
    const { fake, store, deps } = setup({ zelvo_active_server_id: "s1" });
    followSelection(deps);
    const asked = (name: "listMessages" | "listPinnedMessages") =>
      fake.calls.filter((c) => c.name === name).map((c) => c.args[1]);
    await fake.answer("listChannels", [channel("v1", "voice"), channel("c1", "text")], "s1");
    expect([asked("listMessages"), asked("listPinnedMessages")]).toEqual([["c1"], ["c1"]]);
    // Its answer may come before the members and roles: shown once the channel opens.
    await fake.answer("listMessages", [message("m2"), message("m1")], "c1");
    expect(store.getState().messages).toEqual([]);
    await fake.answer("listMembers", [], "s1");
    await fake.answer("listRoles", [], "s1");
    expect(store.getState().activeChannelId).toBe("c1");
    expect(store.getState().messages.map((m) => m.id)).toEqual(["m1", "m2"]);
    expect([asked("listMessages"), asked("listPinnedMessages")]).toEqual([["c1"], ["c1"]]);
  });

  it("lets go of the messages asked for ahead when the server's lists fail", async () => {
    const { fake, store, deps } = setup({ zelvo_active_server_id: "s1" });
    followSelection(deps);
    await fake.answer("listChannels", [channel("c1", "text")], "s1");
    await fake.answer("listMessages", [message("old")], "c1");
    await fake.fail("listRoles", "HTTP 502", "s1");
    expect(store.getState().activeChannelId).toBeNull();
    // Opened later, the channel shows a fresh list, not the answer from back then.
    store.getState().setActiveChannelId("c1");
    expect(fake.calls.filter((c) => c.name === "listMessages")).toHaveLength(2);
    await fake.answer("listMessages", [message("fresh")], "c1");
    expect(store.getState().messages.map((m) => m.id)).toEqual(["fresh"]);
  });

  it("drops the stored channel's answer when the server step picks another channel", async () => {
    const { fake, store, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "gone",
    });
    followSelection(deps);
    await answerServer(fake, "s1", [channel("t1", "text")]);
    await fake.answer("listMessages", [message("t1-m")], "t1");
    await fake.answer("listMessages", [message("gone-m")], "gone");
    expect(store.getState().messages.map((m) => m.id)).toEqual(["t1-m"]);
  });

  it("a failing list shows its text and leaves nothing of the previous server", async () => {
    const { fake, store, notice, deps } = setup({ zelvo_active_server_id: "s1" });
    followSelection(deps);
    await answerServer(fake, "s1", [channel("t1", "text")]);
    expect(store.getState().activeChannelId).toBe("t1");
    store.getState().setActiveServerId("s2");
    await fake.answer("listChannels", [channel("t2", "text")], "s2");
    await fake.answer("listMembers", [], "s2");
    await fake.fail("listRoles", "Нет доступа к серверу", "s2");
    // The header names s2: no channel of s1 may be listed or written to under it.
    expect(store.getState()).toMatchObject({
      channels: [],
      members: [],
      roles: [],
      activeChannelId: null,
      messages: [],
    });
    expect(notice.showFailure).toHaveBeenCalledWith(
      expect.objectContaining({ message: "Нет доступа к серверу" }),
      expect.any(String),
    );
  });

  it("a failing pin or message list shows its text and keeps the messages", async () => {
    const { fake, store, notice, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "t1",
    });
    followSelection(deps);
    store.getState().setMessages([message("kept")]);
    await fake.fail("listMessages", "HTTP 502", "t1");
    await fake.fail("listPinnedMessages", "HTTP 503", "t1");
    expect(store.getState().messages.map((m) => m.id)).toEqual(["kept"]);
    expect(notice.showFailure.mock.calls.map(([e]) => (e as Error).message)).toEqual([
      "HTTP 502",
      "HTTP 503",
    ]);
  });

  it("a new token runs both steps again for the same selection", async () => {
    const { fake, store, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "t1",
    });
    const stop = followSelection(deps);
    store.getState().setSession({ accessToken: "tok2", refreshToken: "ref2" });
    await flush();
    const byToken = (name: string) =>
      fake.calls.filter((c) => c.name === name).map((c) => c.args.join("/"));
    expect(byToken("listChannels")).toEqual(["tok/s1", "tok2/s1"]);
    expect(byToken("listMessages")).toEqual(["tok/t1", "tok2/t1"]);
    stop();
    store.getState().setActiveServerId("s9");
    expect(byToken("listChannels")).toHaveLength(2);
  });

  it("a channel opened again shows its kept list at once, then the fresh one keeping unchanged records", async () => {
    const { fake, store, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "t1",
    });
    followSelection(deps);
    const inT1 = (id: string, content = id) => ({ id, channel_id: "t1", content }) as Message;
    const [a, b] = [inT1("a"), inT1("b")];
    await fake.answer("listMessages", [b, a], "t1");
    store.getState().setActiveChannelId("t2");
    await fake.answer("listMessages", [{ id: "x", channel_id: "t2" }], "t2");
    store.getState().setActiveChannelId("t1");
    // No empty list and no wait: the list as it was left.
    expect(store.getState().messages).toEqual([a, b]);
    const editedB = inT1("b", "b, edited");
    const c = inT1("c");
    await fake.answer("listMessages", [c, editedB, { ...a }], "t1");
    const now = store.getState().messages;
    expect(now.map((m) => m.content)).toEqual(["a", "b, edited", "c"]);
    expect(now[0]).toBe(a);
    expect(now[1]).toBe(editedB);
  });

  it("keeps no list across accounts and none while an older page was shown", async () => {
    const { fake, store, deps } = setup({
      zelvo_active_server_id: "s1",
      zelvo_active_channel_id: "t1",
    });
    followSelection(deps);
    await fake.answer("listMessages", [{ id: "a", channel_id: "t1" }], "t1");
    store.getState().showHistoryPage([{ id: "old", channel_id: "t1" } as Message], true);
    store.getState().setActiveChannelId("t2");
    await fake.answer("listMessages", [{ id: "x", channel_id: "t2" }], "t2");
    store.getState().setActiveChannelId("t1");
    // The page was not the channel's latest list: the fresh one is waited for.
    expect(store.getState().messages.map((m) => m.id)).toEqual(["x"]);

    await fake.answer("listMessages", [{ id: "a", channel_id: "t1" }], "t1");
    store.getState().setActiveChannelId("t2");
    store.getState().setSession(null);
    store.getState().setSession({ accessToken: "other", refreshToken: "r" });
    store.getState().setMessages([]);
    store.getState().setActiveChannelId("t1");
    expect(store.getState().messages).toEqual([]);
  });

  it("asks for nothing without a token", () => {
    const { fake, store, deps } = setup({ zelvo_active_server_id: "s1" });
    store.getState().setSession(null);
    followSelection(deps);
    store.getState().setActiveServerId("s2");
    expect(fake.calls).toEqual([]);
  });
});

describe("every server's channel list", () => {
  const servers = ["s1", "s2", "s3"].map((id) => ({ id }) as Server);
  const signedIn = (store: ReturnType<typeof setup>["store"]) =>
    store.setState({
      user: { id: "u1" } as User,
      servers,
      activeServerId: "s1",
      profileLoading: false,
    });

  it("loads the lists of the other servers once, after the open one's, ignoring failures", async () => {
    const { fake, store, deps } = setup();
    followServerChannelLists(deps);
    expect(fake.calls).toEqual([]);
    signedIn(store);
    await flush();
    // The active server's list comes with its own step, and the others wait for it.
    expect(fake.calls).toEqual([]);
    store.getState().setChannels([channel("g", "text")]);
    await flush();
    expect(fake.calls.map((c) => c.args[1])).toEqual(["s2", "s3"]);
    await fake.answer("listChannels", [{ ...channel("x", "text"), server_id: "s2" }], "s2");
    await fake.fail("listChannels", "HTTP 500", "s3");
    store.setState({ servers: [...servers] });
    await flush();
    expect(store.getState().channelsByServer).toEqual({
      s1: [expect.objectContaining({ id: "g" })],
      s2: [expect.objectContaining({ id: "x" })],
    });
    // Only the failed one is asked again.
    expect(fake.calls.map((c) => c.args[1])).toEqual(["s2", "s3", "s3"]);
  });

  it("asks for the open server's list once on a first sign-in, before the others", async () => {
    const { fake, store, deps } = setup();
    followSelection(deps);
    followServerChannelLists(deps);
    // As the profile load sets them: the user and the servers first, then the active one.
    store.getState().setProfileLoading(true);
    store.getState().setUser({ id: "u1" } as User);
    store.getState().setServers(servers);
    store.getState().setActiveServerId("s1");
    store.getState().setProfileLoading(false);
    await flush();
    const channelCalls = () => fake.calls.filter((c) => c.name === "listChannels");
    expect(channelCalls().map((c) => c.args[1])).toEqual(["s1"]);
    await answerServer(fake, "s1", [channel("g", "text")]);
    expect(channelCalls().map((c) => c.args[1])).toEqual(["s1", "s2", "s3"]);
    // The open channel's messages were asked for before the other servers' lists.
    const order = fake.calls.map((c) => c.name);
    expect(order.indexOf("listMessages")).toBeLessThan(order.lastIndexOf("listChannels"));
  });

  it("drops an answer for a token that is gone", async () => {
    const { fake, store, deps } = setup();
    followServerChannelLists(deps);
    signedIn(store);
    store.getState().setChannels([channel("g", "text")]);
    await flush();
    store.getState().setSession(null);
    await fake.answer("listChannels", [channel("x", "text")], "s2");
    expect(store.getState().channelsByServer).not.toHaveProperty("s2");
  });
});
