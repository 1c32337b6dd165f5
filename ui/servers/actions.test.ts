import { describe, expect, it, vi } from "vitest";
import type { Channel } from "../api/records";
import { MemoryStorage } from "../test/memoryStorage";
import { createClientStore } from "../state/store";
import { createServerActions, type ServerApi } from "./actions";
import { channel, server } from "./records.fixture";
import { SERVER_TEMPLATES } from "./templates";

function setup(api: Partial<ServerApi> = {}) {
  const client = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  const view = client;
  client.setState({
    session: { accessToken: "tok", refreshToken: "ref" },
    servers: [server("s1", "Клуб"), server("s2", "Работа")],
    activeServerId: "s1",
    channels: [channel("a", "text", 0), channel("b", "text", 1), channel("c", "voice", 2)],
    activeChannelId: "b",
  });
  const notice = { show: vi.fn(), showFailure: vi.fn(), clear: vi.fn() };
  const writeClipboard = vi.fn(async () => undefined);
  const actions = createServerActions({
    api: api as ServerApi,
    client: () => client.getState(),
    notice,
    writeClipboard,
    chooseServer: (id, { showServerZone }) => {
      client.getState().setActiveServerId(id);
      if (showServerZone) client.getState().setActiveZone("server");
    },
  });
  return { client, view, notice, actions, writeClipboard };
}

const ids = (list: { id: string }[]) => list.map((c) => c.id);

describe("reordering channels", () => {
  it("shows the new order at once and sends every position in parallel", async () => {
    const pending: (() => void)[] = [];
    const updateChannel = vi.fn(
      (_t: string, id: string, _body: object) =>
        new Promise<Channel>((done) => pending.push(() => done(channel(id)))),
    );
    const { client, actions, notice } = setup({ updateChannel });
    const running = actions.reorder("a", "c");
    expect(ids(client.getState().channels)).toEqual(["b", "c", "a"]);
    // All three are on their way before any has answered.
    expect(updateChannel.mock.calls.map((call) => [call[1], call[2]])).toEqual([
      ["b", { position: 0 }],
      ["c", { position: 1 }],
      ["a", { position: 2 }],
    ]);
    pending.forEach((answer) => answer());
    await running;
    expect(notice.showFailure).not.toHaveBeenCalled();
  });

  it("keeps the local order and shows the failure when one update fails", async () => {
    const updateChannel = vi.fn(async (_t: string, id: string) => {
      if (id === "a") throw new Error("Недостаточно прав");
      return channel(id);
    });
    const { client, actions, notice } = setup({ updateChannel });
    await actions.reorder("c", "a");
    expect(ids(client.getState().channels)).toEqual(["c", "a", "b"]);
    expect(notice.showFailure).toHaveBeenCalledWith(
      new Error("Недостаточно прав"),
      "Не удалось сохранить порядок каналов",
    );
  });

  it("sends nothing for a drop on the dragged row itself", async () => {
    const updateChannel = vi.fn();
    const { actions } = setup({ updateChannel });
    await actions.reorder("b", "b");
    expect(updateChannel).not.toHaveBeenCalled();
  });
});

describe("creating and deleting channels", () => {
  it("adds a category at the end without changing the active channel", async () => {
    const { client, actions } = setup({ createChannel: async () => channel("cat", "category") });
    await actions.createChannel("category", "Разное", null);
    expect(ids(client.getState().channels)).toEqual(["a", "b", "c", "cat"]);
    expect(client.getState().activeChannelId).toBe("b");
  });

  it("activates a new text channel and sends the chosen role only when set", async () => {
    const createChannel = vi.fn(async (_t: string, _s: string, _body: object) => channel("new"));
    const { client, actions } = setup({ createChannel });
    await actions.createChannel("text", "штаб", "r1");
    await actions.createChannel("voice", "эфир", null);
    expect(createChannel.mock.calls.map((call) => call[2])).toEqual([
      { name: "штаб", channel_type: "text", allowed_role_id: "r1" },
      { name: "эфир", channel_type: "voice", allowed_role_id: undefined },
    ]);
    expect(client.getState().activeChannelId).toBe("new");
  });

  it("drops a created channel whose server is no longer active", async () => {
    let answer: (c: Channel) => void = () => undefined;
    const { client, actions } = setup({
      createChannel: () => new Promise((done) => (answer = done)),
    });
    const running = actions.createChannel("text", "x", null);
    client.getState().setActiveServerId("s2");
    answer(channel("late"));
    await running;
    expect(ids(client.getState().channels)).not.toContain("late");
  });

  it("re-selects after deleting the active channel, only then", async () => {
    const { client, actions } = setup({ deleteChannel: async () => undefined });
    client.setState({
      channels: [channel("cat", "category"), channel("v", "voice"), channel("t1"), channel("t2")],
      activeChannelId: "t1",
    });
    await actions.deleteChannel(channel("v", "voice"));
    expect(client.getState().activeChannelId).toBe("t1");
    await actions.deleteChannel(channel("t1"));
    expect(client.getState().activeChannelId).toBe("t2");
    await actions.deleteChannel(channel("t2"));
    expect(ids(client.getState().channels)).toEqual(["cat"]);
    expect(client.getState().activeChannelId).toBe("cat");
  });

  it("changes nothing when the delete fails", async () => {
    const { client, actions } = setup({
      deleteChannel: async () => Promise.reject(new Error("нет")),
    });
    await actions.deleteChannel(channel("b"));
    expect(ids(client.getState().channels)).toEqual(["a", "b", "c"]);
    expect(client.getState().activeChannelId).toBe("b");
  });

  it("replaces an updated channel in place; an empty topic is sent as null", async () => {
    const updateChannel = vi.fn(async (_t: string, id: string, body: object) => ({
      ...channel(id),
      ...body,
    }));
    const { client, actions } = setup({ updateChannel });
    await actions.renameChannel(channel("b"), "новости");
    await actions.setTopic(channel("a"), "");
    await actions.toggleNsfw({ ...channel("c", "voice"), is_nsfw: true });
    expect(updateChannel.mock.calls.map((call) => call[2])).toEqual([
      { name: "новости" },
      { topic: null },
      { is_nsfw: false },
    ]);
    expect(client.getState().channels.map((c) => c.name)).toEqual(["a", "новости", "c"]);
  });
});

describe("servers", () => {
  it("deletes a server, clears its lists and activates the first remaining one", async () => {
    const { client, view, actions } = setup({ deleteServer: async () => undefined });
    view.getState().setMembers([{ user_id: "u" } as never]);
    view.getState().setRoles([{ id: "r", name: "x", color: null }]);
    client.getState().setMessages([{ id: "m" } as never]);
    await actions.deleteServer("s1");
    const state = client.getState();
    expect([ids(state.servers), state.activeServerId, state.activeChannelId]).toEqual([
      ["s2"],
      "s2",
      null,
    ]);
    expect([
      state.channels,
      state.messages,
      view.getState().members,
      view.getState().roles,
    ]).toEqual([[], [], [], []]);
    await actions.deleteServer("s2");
    expect(client.getState().activeServerId).toBeNull();
  });

  it("joins by a pasted link, adds the server once and shows it", async () => {
    const joinInvite = vi.fn(async () => server("s2", "Работа"));
    const { client, actions, notice } = setup({ joinInvite });
    client.getState().setActiveZone("home");
    await actions.join("  https://zelvo.app/invite/k3y-1 приходи");
    expect(joinInvite).toHaveBeenCalledWith("tok", "k3y-1");
    expect(notice.clear).toHaveBeenCalled();
    const state = client.getState();
    expect([ids(state.servers), state.activeServerId, state.activeZone]).toEqual([
      ["s1", "s2"],
      "s2",
      "server",
    ]);
  });

  it("plain creation leaves the zone and makes no invite", async () => {
    const createInvite = vi.fn();
    const { client, actions } = setup({ createServer: async () => server("s3"), createInvite });
    client.getState().setActiveZone("home");
    await actions.createServer("Новый");
    const state = client.getState();
    expect([ids(state.servers), state.activeServerId, state.activeZone]).toEqual([
      ["s1", "s2", "s3"],
      "s3",
      "home",
    ]);
    expect(createInvite).not.toHaveBeenCalled();
  });

  it("creates from a template in order: server, each channel awaited, invite, then shows it", async () => {
    const log: string[] = [];
    const { client, actions } = setup({
      createServer: async (_t, name) => (log.push(`server ${name}`), server("s9", name)),
      createChannel: async (_t, serverId, body) => {
        log.push(`${serverId} ${body.channel_type} ${body.name}`);
        await Promise.resolve();
        log.push("done");
        return channel(body.name);
      },
      createInvite: async () => (log.push("invite"), { code: "abc" }),
    });
    client.getState().setActiveZone("home");
    const gaming = SERVER_TEMPLATES.find((t) => t.id === "gaming")!;
    const created = await actions.createFromTemplate("Клан", gaming);
    expect(log).toEqual([
      "server Клан",
      "s9 text мемы",
      "done",
      "s9 voice Игровая",
      "done",
      "invite",
    ]);
    expect(created?.code).toBe("abc");
    const state = client.getState();
    expect([state.servers.at(-1)?.id, state.activeServerId, state.activeZone]).toEqual([
      "s9",
      "s9",
      "server",
    ]);
  });

  it("stops a template creation at the first failure and shows nothing", async () => {
    const createInvite = vi.fn();
    const { client, actions, notice } = setup({
      createServer: async () => server("s9"),
      createChannel: async () => Promise.reject(new Error("нет")),
      createInvite,
    });
    expect(await actions.createFromTemplate("Клан", SERVER_TEMPLATES[0])).toBeNull();
    expect(createInvite).not.toHaveBeenCalled();
    expect(ids(client.getState().servers)).toEqual(["s1", "s2"]);
    expect(notice.show).not.toHaveBeenCalled();
  });

  it("copies a new invite and says so as a plain notice; a failure shows nothing", async () => {
    const { actions, notice, writeClipboard } = setup({
      createInvite: async () => ({ code: "zz9" }),
    });
    await actions.copyInvite();
    expect(writeClipboard).toHaveBeenCalledWith("zz9");
    expect(notice.show).toHaveBeenCalledWith("Код приглашения скопирован: zz9");
    const failing = setup({ createInvite: async () => Promise.reject(new Error("нет")) });
    await failing.actions.copyInvite();
    expect(failing.notice.show).not.toHaveBeenCalled();
  });

  it("sends the server profile trimmed, emptied fields as empty texts", async () => {
    const updateServer = vi.fn(async () => ({ ...server("s1", "Клуб 2"), description: "о нас" }));
    const { client, actions } = setup({ updateServer });
    await actions.updateServer("s1", {
      name: " Клуб 2 ",
      description: " о нас ",
      iconUrl: "  ",
      bannerUrl: "",
    });
    expect(updateServer).toHaveBeenCalledWith("tok", "s1", {
      name: "Клуб 2",
      description: "о нас",
      icon_url: "",
      banner_url: "",
    });
    expect(client.getState().servers.map((s) => s.name)).toEqual(["Клуб 2", "Работа"]);
  });
});
