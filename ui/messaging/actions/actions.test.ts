import { describe, expect, it, vi } from "vitest";
import type { Message, PinnedMessage, ReactionSummary } from "../../api/records";
import { createClientStore } from "../../state/store";
import { handleRealtimeText, type RealtimeEffects } from "../../state/realtime/handler";
import { MemoryStorage } from "../../test/memoryStorage";
import {
  createActionsStore,
  createMessageActions,
  menuItems,
  pickerPlace,
  REACTION_REQUESTS_AT_ONCE,
  reactionTooltip,
  reactorKey,
  shownReactions,
  type ActionsDeps,
} from "./messageActions";

const message = (
  id: string,
  channel_id = "c1",
  author_id = "u-b",
  content = `text ${id}`,
): Message => ({
  id,
  channel_id,
  author_id,
  content,
  reply_to_message_id: null,
  attachments: [],
  created_at: "2026-12-16T10:00:00Z",
  updated_at: null,
  deleted_at: null,
});

const pin = (message_id: string, content = `text ${message_id}`): PinnedMessage => ({
  message_id,
  channel_id: "c1",
  author_id: "u-b",
  reply_to_message_id: null,
  content,
  created_at: "2026-12-16T10:00:00Z",
  updated_at: null,
});

const sum = (emoji_name: string, count: number, reacted_by_me = false): ReactionSummary => ({
  emoji_name,
  count,
  reacted_by_me,
});

/** A signed-in client with channel c1 open, and fakes for every service call. */
function setup(messages: Message[] = [message("m1"), message("m2")]) {
  const client = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  client.setState({
    session: { accessToken: "t", refreshToken: "r" },
    activeChannelId: "c1",
    user: { id: "u-me" } as never,
  });
  client.getState().setMessages(messages);
  const state = createActionsStore();
  const api = {
    listReactions: vi.fn(),
    listReactionUsers: vi.fn(),
    addReaction: vi.fn(),
    removeReaction: vi.fn(),
    pinMessage: vi.fn(),
    unpinMessage: vi.fn(),
    updateMessage: vi.fn(),
    deleteMessage: vi.fn(),
  };
  const showFailure = vi.fn();
  const writeClipboard = vi.fn();
  const deps: ActionsDeps = { client, state, api: api as never, showFailure, writeClipboard };
  return { client, state, api, showFailure, writeClipboard, actions: createMessageActions(deps) };
}

/** Promises that the test settles by hand, in any order. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("reaction row", () => {
  const nine = ["a#1", "b#2", "c#3", "d#4", "e#5", "f#6", "g#7", "h#8", "i#9"];
  it.each<[string, number, string[] | undefined, string]>([
    ["names not loaded", 2, undefined, "👍 — наведите, чтобы увидеть кто"],
    ["loaded and empty", 1, [], "👍"],
    [
      "three names",
      3,
      ["anna#0001", "boris#0002", "vera#0003"],
      "anna#0001, boris#0002, vera#0003 — 👍",
    ],
    ["nine names of twelve", 12, nine, `${nine.slice(0, 8).join(", ")} и ещё 4 — 👍`],
  ])("tooltip: %s", (_case, count, names, text) => {
    expect(reactionTooltip("👍", count, names)).toBe(text);
  });

  it("shows only reactions with a count above 0", () => {
    expect(shownReactions([sum("🔥", 0), sum("👍", 2)]).map((r) => r.emoji_name)).toEqual(["👍"]);
    expect(shownReactions(undefined)).toEqual([]);
  });
});

describe("reaction picker placement", () => {
  const window = { innerWidth: 1000, innerHeight: 700 };
  it.each([
    ["away from the edges", 100, 100, { left: 100, top: 100 }],
    ["near the right edge", 950, 100, { left: 688, top: 100 }],
    ["near the bottom edge", 100, 690, { left: 100, top: 432 }],
    ["in the bottom right corner", 999, 699, { left: 688, top: 432 }],
    ["at the top left corner", 0, 0, { left: 0, top: 0 }],
  ])("%s", (_case, x, y, place) => {
    expect(pickerPlace(x, y, window)).toEqual(place);
  });
});

describe("message menu", () => {
  it.each<[string, boolean, boolean, boolean, string[]]>([
    [
      "another's message",
      false,
      false,
      false,
      ["reply", "forward", "react", "copy", "bookmark", "pin"],
    ],
    [
      "own message, bookmarked and pinned",
      true,
      true,
      true,
      ["reply", "forward", "react", "copy", "unbookmark", "unpin", "separator", "edit", "delete"],
    ],
  ])("%s", (_case, own, bookmarked, pinned, items) => {
    expect(menuItems(own, bookmarked, pinned)).toEqual(items);
  });
});

describe("reactions", () => {
  it("asks once per message and replaces the map only when every answer is in", async () => {
    const { api, state, actions } = setup();
    state.setState({ reactions: { old: [sum("😀", 1)] } });
    const answers = [deferred<ReactionSummary[]>(), deferred<ReactionSummary[]>()];
    api.listReactions.mockImplementation(
      (_t: string, _c: string, id: string) => answers[id === "m1" ? 0 : 1].promise,
    );
    const loading = actions.loadReactions("c1", [message("m1"), message("m2")], true);
    expect(api.listReactions).toHaveBeenCalledTimes(2);
    answers[1].resolve([sum("👍", 2)]);
    await Promise.resolve();
    expect(state.getState().reactions).toEqual({ old: [sum("😀", 1)] });
    answers[0].resolve([]);
    await loading;
    expect(state.getState().reactions).toEqual({ m1: [], m2: [sum("👍", 2)] });
  });

  it("keeps a live change that came while the load was under way, newer than its answer", async () => {
    const { api, state, actions } = setup();
    const answers = [deferred<ReactionSummary[]>(), deferred<ReactionSummary[]>()];
    api.listReactions.mockImplementation(
      (_t: string, _c: string, id: string) => answers[id === "m1" ? 0 : 1].promise,
    );
    const loading = actions.loadReactions("c1", [message("m1"), message("m2")], true);
    actions.setReactions("m1", [sum("🎉", 1)]);
    answers[0].resolve([]);
    answers[1].resolve([sum("👍", 2)]);
    await loading;
    expect(state.getState().reactions).toEqual({ m1: [sum("🎉", 1)], m2: [sum("👍", 2)] });

    // Once no load is under way, a live change is no longer weighed against the next one.
    api.listReactions.mockResolvedValue([sum("👀", 1)]);
    await actions.loadReactions("c1", [message("m1")], true);
    expect(state.getState().reactions.m1).toEqual([sum("👀", 1)]);
  });

  it("asks for every message of a long list, a few at a time, and stops once the channel is left", async () => {
    const thirty = Array.from({ length: 30 }, (_, i) => message(`m${i}`));
    const { api, client, state, actions } = setup(thirty);
    let open = 0;
    let most = 0;
    api.listReactions.mockImplementation(async (_t: string, _c: string, id: string) => {
      most = Math.max(most, ++open);
      await new Promise((done) => setTimeout(done));
      open--;
      return id === "m29" ? [sum("🔥", 3)] : [];
    });
    await actions.loadReactions("c1", thirty, true);
    expect(api.listReactions).toHaveBeenCalledTimes(30);
    expect(most).toBe(REACTION_REQUESTS_AT_ONCE);
    expect(Object.keys(state.getState().reactions)).toHaveLength(30);
    expect(state.getState().reactions.m29).toEqual([sum("🔥", 3)]);

    api.listReactions.mockClear();
    const loading = actions.loadReactions("c1", thirty, true);
    client.getState().setActiveChannelId("c2");
    await loading;
    expect(api.listReactions).toHaveBeenCalledTimes(REACTION_REQUESTS_AT_ONCE);
  });

  it("drops the answers when the channel changed, and keeps the map when one fails", async () => {
    const { api, client, state, actions } = setup();
    api.listReactions.mockResolvedValue([sum("👍", 1)]);
    const late = actions.loadReactions("c1", [message("m1")], true);
    client.getState().setActiveChannelId("c2");
    await late;
    expect(state.getState().reactions).toEqual({});

    client.getState().setActiveChannelId("c1");
    api.listReactions.mockRejectedValueOnce(new Error("HTTP 500"));
    await actions.loadReactions("c1", [message("m1"), message("m2")], true);
    expect(state.getState().reactions).toEqual({});
  });

  it("keeps the last channels' reactions when another channel's replace the map", async () => {
    const { api, client, state, actions } = setup();
    api.listReactions.mockImplementation(async (_t: string, channel: string, id: string) =>
      id === "m1" ? [sum("👍", 1)] : [sum("🔥", Number(channel.slice(1)))],
    );
    await actions.loadReactions("c1", [message("m1"), message("m2")], true);
    const open = async (channel: string) => {
      client.getState().setActiveChannelId(channel);
      await actions.loadReactions(channel, [message(`${channel}-m`, channel)], true);
    };
    await open("c2");
    // The list of c1 is still drawn out of sight: its reactions are there for it.
    expect(state.getState().reactions).toEqual({
      m1: [sum("👍", 1)],
      m2: [sum("🔥", 1)],
      "c2-m": [sum("🔥", 2)],
    });

    // Back in c1, whose m2 is gone meanwhile: the fresh answers replace its own entries.
    client.getState().setActiveChannelId("c1");
    await actions.loadReactions("c1", [message("m1")], true);
    expect(Object.keys(state.getState().reactions).sort()).toEqual(["c2-m", "m1"]);

    // Only the last few channels stay.
    for (const channel of ["c3", "c4", "c5", "c6"]) await open(channel);
    expect(Object.keys(state.getState().reactions).sort()).toEqual([
      "c3-m",
      "c4-m",
      "c5-m",
      "c6-m",
    ]);
  });

  it("toggles: removes the own reaction, adds otherwise, and forgets who reacted", async () => {
    const { api, state, actions } = setup();
    const m1 = message("m1");
    state.setState({
      reactions: { m1: [sum("👍", 2, true), sum("🔥", 1)] },
      reactorNames: { [reactorKey("m1", "👍")]: ["a#1", "b#2"], [reactorKey("m1", "🔥")]: ["c#3"] },
    });
    api.removeReaction.mockResolvedValue([sum("👍", 1), sum("🔥", 1)]);
    await actions.toggleReaction(m1, "👍");
    expect(api.removeReaction).toHaveBeenCalledWith("t", "c1", "m1", "👍");
    expect(state.getState().reactions.m1).toEqual([sum("👍", 1), sum("🔥", 1)]);
    expect(state.getState().reactorNames).toEqual({ [reactorKey("m1", "🔥")]: ["c#3"] });

    api.addReaction.mockResolvedValue([sum("👍", 1), sum("🔥", 2, true)]);
    await actions.toggleReaction(m1, "🔥");
    expect(api.addReaction).toHaveBeenCalledWith("t", "c1", "m1", "🔥");
  });

  it("shows the service's refusal on the notice line and changes nothing", async () => {
    const { api, state, showFailure, actions } = setup();
    const refusal = new Error("Нет доступа к каналу");
    api.addReaction.mockRejectedValue(refusal);
    await actions.toggleReaction(message("m1"), "👍");
    expect(showFailure).toHaveBeenCalledWith(refusal, expect.any(String));
    expect(state.getState().reactions).toEqual({});
  });

  it("fetches who reacted once, and again after a failure", async () => {
    const { api, state, actions } = setup();
    api.listReactionUsers.mockRejectedValueOnce(new Error("x"));
    await actions.loadReactors(message("m1"), "👍");
    expect(state.getState().reactorNames).toEqual({});
    api.listReactionUsers.mockResolvedValue([{ username: "anna", discriminator: "0001" }]);
    await actions.loadReactors(message("m1"), "👍");
    await actions.loadReactors(message("m1"), "👍");
    expect(api.listReactionUsers).toHaveBeenCalledTimes(2);
    expect(state.getState().reactorNames).toEqual({ [reactorKey("m1", "👍")]: ["anna#0001"] });
  });
});

describe("live reactions", () => {
  const deliver = (active: string, d: unknown) => {
    const setReactions = vi.fn();
    const effects = { setReactions } as unknown as RealtimeEffects;
    const store = {
      activeChannelId: () => active,
      userId: () => "u-me",
      upsertMessage: () => false,
      updateMessage: () => undefined,
      removeMessage: () => undefined,
    };
    handleRealtimeText(JSON.stringify({ op: "message.reactions", d }), store, effects);
    return setReactions;
  };
  const d = {
    channel_id: "c1",
    message_id: "m1",
    reactions: [sum("👍", 3, true), { emoji_name: "bad" }],
  };

  it("applies the reader's reactions to the open channel's message", () => {
    expect(deliver("c1", d)).toHaveBeenCalledWith("m1", [sum("👍", 3, true)]);
  });

  it.each([
    ["for another channel", "c2", d],
    ["without a reaction list", "c1", { channel_id: "c1", message_id: "m1" }],
  ])("ignores the event %s", (_case, active, data) => {
    expect(deliver(active, data)).not.toHaveBeenCalled();
  });

  it("replaces the list and forgets the names that may have changed", () => {
    const { state, actions } = setup();
    state.setState({
      reactorNames: { [reactorKey("m1", "👍")]: ["a#1"], [reactorKey("m2", "👍")]: ["b#2"] },
    });
    actions.setReactions("m1", [sum("👍", 2)]);
    expect(state.getState().reactions.m1).toEqual([sum("👍", 2)]);
    expect(Object.keys(state.getState().reactorNames)).toEqual([reactorKey("m2", "👍")]);
  });
});

describe("pins, edit, delete and copy", () => {
  it("pins first in place of an older entry, and unpins by message id", async () => {
    const { api, client, actions } = setup();
    client.getState().setPins([pin("m2"), pin("m1", "old")]);
    api.unpinMessage.mockResolvedValue(undefined);
    await actions.togglePin({ id: "m2", channel_id: "c1" });
    expect(client.getState().pins.map((p) => p.message_id)).toEqual(["m1"]);

    client.getState().setPins([pin("m2")]);
    api.pinMessage.mockResolvedValue(pin("m1", "new"));
    await actions.togglePin(message("m1"));
    expect(client.getState().pins).toEqual([pin("m1", "new"), pin("m2")]);
  });

  it("a refused pin shows the service's text and keeps the list", async () => {
    const { api, client, showFailure, actions } = setup();
    api.pinMessage.mockRejectedValue(new Error("Слишком много закрепленных"));
    await actions.togglePin(message("m1"));
    expect(showFailure).toHaveBeenCalledOnce();
    expect(client.getState().pins).toEqual([]);
  });

  it("an edit replaces the message and its pin; a failure is thrown to the dialog", async () => {
    const { api, client, actions } = setup();
    client.getState().setPins([pin("m1")]);
    const edited = { ...message("m1"), content: "новый", updated_at: "2026-12-16T11:00:00Z" };
    api.updateMessage.mockResolvedValue(edited);
    await actions.saveEdit(message("m1"), "новый");
    expect(api.updateMessage).toHaveBeenCalledWith("t", "m1", "новый");
    expect(client.getState().messages[0]).toEqual(edited);
    expect(client.getState().pins[0]).toMatchObject({
      content: "новый",
      updated_at: edited.updated_at,
    });

    api.updateMessage.mockRejectedValue(new Error("Сообщение слишком длинное"));
    await expect(actions.saveEdit(message("m1"), "x")).rejects.toThrow("Сообщение слишком длинное");
  });

  it("deletes on the service, then from the list and the pins; a refusal keeps both", async () => {
    const { api, client, showFailure, actions } = setup();
    client.getState().setPins([pin("m1")]);
    api.deleteMessage.mockRejectedValueOnce(new Error("Нет прав"));
    await actions.deleteMessage(message("m1"));
    expect(showFailure).toHaveBeenCalledOnce();
    expect(client.getState().messages).toHaveLength(2);

    api.deleteMessage.mockResolvedValue(undefined);
    await actions.deleteMessage(message("m1"));
    expect(client.getState().messages.map((m) => m.id)).toEqual(["m2"]);
    expect(client.getState().pins).toEqual([]);
  });

  it("copies the raw content with the silent prefix", () => {
    const { writeClipboard, actions } = setup();
    actions.copy(message("m1", "c1", "u-b", "@silent **тихо**"));
    expect(writeClipboard).toHaveBeenCalledWith("@silent **тихо**");
  });
});
