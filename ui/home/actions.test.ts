import { describe, expect, it } from "vitest";
import type { DmMessage, UserProfile } from "../api/records";
import { NO_CONNECTION, NO_GROUP_FRIENDS, ONLY_FRIENDS } from "./actions";
import { direct, friend, homeWorld, request } from "./home.fixture";

const message = (id: string, author = "me", content = id): DmMessage => ({
  id,
  author_id: author,
  content,
});

describe("friend requests, friends and blocks", () => {
  it("the add form sends a tag or an e-mail, puts the answer first and reports in the form", async () => {
    const w = homeWorld();
    w.state().setFriendRequests([request("r1", "me", "x"), request("r2", "y", "me")]);
    w.actions.setAddInput("  vera#4242 ");
    const sending = w.actions.sendFriendRequest();
    expect(w.view.getState().addBusy).toBe(true);
    await w.answer("addFriendByUsername", request("r2", "me", "vera"));
    await sending;
    expect(w.calls).toEqual([["addFriendByUsername", "tok", "vera#4242"]]);
    expect(w.state().friendRequests.map((r) => [r.id, r.recipient_id])).toEqual([
      ["r2", "vera"],
      ["r1", "x"],
    ]);
    expect(w.view.getState()).toMatchObject({
      addInput: "",
      addBusy: false,
      addNotice: { kind: "success", text: "Заявка отправлена: vera#4242" },
    });

    w.actions.setAddInput("vera@example");
    expect(w.view.getState().addNotice).toBeNull();
    const again = w.actions.sendFriendRequest();
    await w.fail("createFriendRequest", new Error("Пользователь не найден"));
    await again;
    expect(w.view.getState()).toMatchObject({
      addInput: "vera@example",
      addNotice: { kind: "error", text: "Пользователь не найден" },
    });
  });

  it("accepting replaces the friends, drops the request and learns who is online without losing dnd", async () => {
    const w = homeWorld();
    w.state().setFriendRequests([request("r1", "b", "me"), request("r2", "me", "c")]);
    w.state().setPresence({ a: "dnd" });
    const accepting = w.actions.accept(w.state().friendRequests[0]);
    await w.answer("acceptFriendRequest", [friend("a"), friend("b")]);
    await accepting;
    expect(w.state().friends.map((f) => f.id)).toEqual(["a", "b"]);
    expect(w.state().friendRequests.map((r) => r.id)).toEqual(["r2"]);
    await w.answer("listOnlineFriends", ["a", "b"]);
    expect(w.state().presence).toEqual({ a: "dnd", b: "online" });
  });

  it("removing or blocking the friend of the open conversation closes it; other friends leave it open", async () => {
    const w = homeWorld();
    w.state().setFriends([friend("a"), friend("b")]);
    w.state().setDmChannels([direct("d1", "a")]);
    w.state().setOpenDmId("d1");
    w.state().setDmMessages([message("m1")]);

    const removingOther = w.actions.removeFriend(friend("b"));
    await w.answer("deleteFriend", [friend("a")]);
    await removingOther;
    expect(w.state().openDmId).toBe("d1");

    const removing = w.actions.removeFriend(friend("a"));
    await w.answer("deleteFriend", []);
    await removing;
    expect(w.state()).toMatchObject({ friends: [], openDmId: null, dmMessages: [] });

    w.state().setFriends([friend("a"), friend("b")]);
    w.state().setOpenDmId("d1");
    const blocking = w.actions.block("a");
    await w.answer("blockUser", [{ id: "a", username: "usera", discriminator: "0002" }]);
    await blocking;
    expect(w.state().friends.map((f) => f.id)).toEqual(["b"]);
    expect(w.state().blockedUsers.map((u) => u.id)).toEqual(["a"]);
    expect(w.state().openDmId).toBeNull();
  });

  it.each([
    ["accept", "acceptFriendRequest"],
    ["decline", "deleteFriendRequest"],
    ["remove", "deleteFriend"],
    ["block", "blockUser"],
    ["unblock", "unblockUser"],
    ["open", "openDm"],
  ] as const)("a failed %s changes nothing and shows the service's text", async (what, call) => {
    const w = homeWorld();
    w.state().setFriends([friend("a")]);
    w.state().setFriendRequests([request("r1", "a", "me")]);
    w.state().setBlockedUsers([{ id: "z", username: "z", discriminator: "0009" }]);
    const before = { ...w.state() };
    const running = {
      accept: () => w.actions.accept(before.friendRequests[0]),
      decline: () => w.actions.dropRequest(before.friendRequests[0], "Не удалось отклонить заявку"),
      remove: () => w.actions.removeFriend(friend("a")),
      block: () => w.actions.block("a"),
      unblock: () => w.actions.unblock("z"),
      open: () => w.actions.openDmWith("a"),
    }[what]();
    await w.fail(call, new Error("Отказано"));
    expect(await running).toBe(false);
    expect(w.notice.showFailure).toHaveBeenCalledWith(expect.any(Error), expect.any(String));
    expect((w.notice.showFailure.mock.calls[0][0] as Error).message).toBe("Отказано");
    const after = w.state();
    expect([after.friends, after.friendRequests, after.blockedUsers, after.openDmId]).toEqual([
      before.friends,
      before.friendRequests,
      before.blockedUsers,
      null,
    ]);
  });
});

describe("direct conversations", () => {
  it("opening puts the conversation first and active, shows its messages oldest first", async () => {
    const w = homeWorld();
    w.state().setDmChannels([direct("d0", "x"), direct("d1", "a", "old name")]);
    const opening = w.actions.openDmWith("a");
    await w.answer("openDm", direct("d1", "a"));
    await opening;
    expect(w.state().openDmId).toBe("d1");
    expect(w.state().dmChannels.map((d) => [d.id, d.friend_username])).toEqual([
      ["d1", "usera"],
      ["d0", "userx"],
    ]);
    await w.answer("listDmMessages", [message("m3"), message("m2"), message("m1")]);
    expect(w.state().dmMessages.map((m) => m.id)).toEqual(["m1", "m2", "m3"]);
  });

  it("drops the messages of a conversation that is no longer active", async () => {
    const w = homeWorld();
    w.actions.openConversation(direct("d1", "a"));
    w.actions.openConversation(direct("d2", "b"));
    await w.answer("listDmMessages", [message("late")]);
    expect(w.state().dmMessages).toEqual([]);
    await w.answer("listDmMessages", [message("fresh")]);
    expect(w.state().dmMessages.map((m) => m.id)).toEqual(["fresh"]);

    w.actions.openConversation(direct("d1", "a"));
    w.actions.showFriends();
    await w.answer("listDmMessages", [message("after close")]);
    expect(w.state()).toMatchObject({ openDmId: null, dmMessages: [] });
  });

  it("sends the cleaned text once, appends the answer and clears the input; a failure keeps the text", async () => {
    const w = homeWorld();
    w.actions.openConversation(direct("d1", "a"));
    await w.answer("listDmMessages", []);

    w.actions.setDmText(" \u200b ");
    await w.actions.sendDm();
    expect(w.pending("sendDmMessage")).toBe(0);

    w.actions.setDmText("  **привет**\u200b ");
    const sending = w.actions.sendDm();
    expect(w.calls.at(-1)).toEqual(["sendDmMessage", "tok", "d1", "**привет**"]);
    await w.answer("sendDmMessage", message("m1", "me", "**привет**"));
    await sending;
    expect(w.state().dmMessages.map((m) => m.content)).toEqual(["**привет**"]);
    expect(w.view.getState().dmText).toBe("");

    w.actions.setDmText("ещё");
    const failing = w.actions.sendDm();
    await w.fail("sendDmMessage", new Error("Пользователь заблокирован"));
    await failing;
    expect(w.view.getState().dmText).toBe("ещё");
    expect(w.notice.showFailure).toHaveBeenCalledTimes(1);
  });

  it("a group needs named friends, then starts empty, active and first", async () => {
    const w = homeWorld();
    w.actions.openGroupDialog();
    expect(w.view.getState().groupDialogOpen).toBe(false);
    w.state().setFriends([friend("a", "Anna"), friend("b", "Boris")]);
    w.actions.openGroupDialog();
    expect(await w.actions.createGroup("Поход", "nobody")).toBe(NO_GROUP_FRIENDS);
    expect(w.pending("createGroupDm")).toBe(0);

    const creating = w.actions.createGroup("  Поход ", "boris, ANNA, anna#0002");
    expect(w.calls.at(-1)).toEqual(["createGroupDm", "tok", "Поход", ["a", "b"]]);
    await w.answer("createGroupDm", { id: "g1", kind: "group", name: "Поход" });
    expect(await creating).toBeNull();
    expect(w.state()).toMatchObject({ openDmId: "g1", dmMessages: [] });
    expect(w.state().dmChannels[0].id).toBe("g1");
    expect(w.view.getState().groupDialogOpen).toBe(false);
    expect(w.pending("listDmMessages")).toBe(0);

    w.actions.openGroupDialog();
    const failing = w.actions.createGroup("Ещё", "anna");
    await w.fail("createGroupDm", new Error("HTTP 500"));
    expect(await failing).toBe("HTTP 500");
    expect(w.view.getState().groupDialogOpen).toBe(true);
  });
});

describe("the profile card", () => {
  const profile = (id: string): UserProfile => ({
    id,
    username: `user${id}`,
    discriminator: "0002",
    avatar_url: null,
    banner_url: null,
    bio: null,
    created_at: "2024-01-01T00:00:00Z",
    server_count: 1,
    status: "dnd",
  });

  it("shows the last profile asked for, whatever order the answers come in", async () => {
    const w = homeWorld();
    void w.actions.openProfile("a");
    void w.actions.openProfile("b");
    await w.answer("userProfile", profile("a"));
    expect(w.view.getState().profile).toBeNull();
    await w.answer("userProfile", profile("b"));
    expect(w.view.getState().profile?.id).toBe("b");
    void w.actions.openProfile("c");
    await w.fail("userProfile", new Error(""));
    expect(w.notice.showFailure).toHaveBeenCalledWith(
      expect.any(Error),
      "Не удалось открыть профиль",
    );
  });

  it("writing opens the conversation at home and closes the card", async () => {
    const w = homeWorld();
    w.view.setState({ profile: profile("a") });
    const writing = w.actions.writeFromProfile("a");
    await w.answer("openDm", direct("d1", "a"));
    await writing;
    expect(w.state()).toMatchObject({ activeZone: "home", openDmId: "d1" });
    expect(w.view.getState().profile).toBeNull();
  });

  it.each([
    ["the service refuses", new Error("Можно писать только друзьям"), ONLY_FRIENDS],
    ["the network fails", new TypeError("Failed to fetch"), NO_CONNECTION],
  ])("writing when %s says why for 4 s", async (_case, failure, text) => {
    const w = homeWorld();
    const writing = w.actions.writeFromProfile("a");
    await w.fail("openDm", failure);
    await writing;
    expect(w.notice.showTransient).toHaveBeenCalledWith(text, 4_000);
    expect(w.state().activeZone).toBe("server");
  });

  it("adding sends a request by id, first in the requests, with a transient notice", async () => {
    const w = homeWorld();
    w.state().setFriendRequests([request("r1", "x", "me")]);
    const adding = w.actions.addFromProfile("a");
    await w.answer("addFriendById", request("r2", "me", "a"));
    await adding;
    expect(w.state().friendRequests.map((r) => r.id)).toEqual(["r2", "r1"]);
    expect(w.notice.showTransient).toHaveBeenCalledWith("Заявка в друзья отправлена", 4_000);
    const failing = w.actions.addFromProfile("a");
    await w.fail("addFriendById", new Error(""));
    await failing;
    expect(w.notice.showTransient).toHaveBeenLastCalledWith("Не удалось отправить заявку", 4_000);
  });
});
