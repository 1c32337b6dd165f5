import { describe, expect, it, vi } from "vitest";
import type { Message } from "../../api/records";
import { createClientStore } from "../../state/store";
import { MemoryStorage } from "../../test/memoryStorage";
import { compareIds, createHistory, oldestFirst } from "./history";
import { HISTORY_PAGE } from "./historyApi";

const message = (id: number, author_id = "u-b"): Message => ({
  id: String(id),
  channel_id: "c1",
  author_id,
  content: `text ${id}`,
  reply_to_message_id: null,
  attachments: [],
  created_at: "2026-12-16T10:00:00Z",
  updated_at: null,
  deleted_at: null,
});
const range = (from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => message(from + i));

function setup(listed: Message[]) {
  const store = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  store.setState({
    session: { accessToken: "t", refreshToken: "r" },
    activeChannelId: "c1",
    user: { id: "u-me" } as never,
  });
  store.getState().setMessages(listed);
  const history = {
    messagesBefore: vi.fn(),
    messagesAround: vi.fn(),
    searchChannel: vi.fn(),
  };
  const api = { listMessages: vi.fn() };
  const loadReactions = vi.fn();
  const jump = vi.fn();
  const showFailure = vi.fn();
  const h = createHistory({ store, api, history, loadReactions, jump, showFailure });
  return { store, history, api, loadReactions, jump, showFailure, h };
}

const ids = (list: Message[]) => list.map((m) => m.id);

describe("history pages", () => {
  it("orders ids as numbers and pages oldest first whatever the answer's order", () => {
    expect(compareIds("99", "100")).toBeLessThan(0);
    expect(ids(oldestFirst([message(101), message(99), message(100)]))).toEqual([
      "99",
      "100",
      "101",
    ]);
  });

  it("puts the page before the first message and stops when the history begins", async () => {
    const { store, history, loadReactions, h } = setup(range(201, 300));
    expect(store.getState().hasOlder).toBe(true);
    history.messagesBefore.mockResolvedValueOnce(range(151, 200).reverse());
    await h.loadOlder();
    expect(history.messagesBefore).toHaveBeenCalledWith("t", "c1", "201", HISTORY_PAGE);
    expect(ids(store.getState().messages).slice(0, 2)).toEqual(["151", "152"]);
    expect(store.getState().messages).toHaveLength(150);
    expect(loadReactions).toHaveBeenCalledWith("c1", range(151, 200));

    history.messagesBefore.mockResolvedValueOnce(range(140, 150));
    await h.loadOlder();
    expect(store.getState().messages[0].id).toBe("140");
    expect(store.getState().hasOlder).toBe(false);
    expect(await h.loadOlder()).toBe(false);
    expect(history.messagesBefore).toHaveBeenCalledTimes(2);
  });

  it("a channel of fewer than 100 messages has nothing older; a late page is dropped", async () => {
    const few = setup(range(1, 30));
    expect(await few.h.loadOlder()).toBe(false);

    const { store, history, h } = setup(range(201, 300));
    let answer!: (page: Message[]) => void;
    history.messagesBefore.mockReturnValue(new Promise((r) => (answer = r)));
    const loading = h.loadOlder();
    expect(await h.loadOlder()).toBe(false);
    store.getState().setActiveChannelId("c2");
    answer(range(151, 200));
    await loading;
    expect(store.getState().messages).toHaveLength(100);
  });

  it("a jump to a message not loaded shows the page around it; live messages wait", async () => {
    const { store, history, jump, h } = setup(range(201, 300));
    await h.jumpTo("250", "c1");
    expect(jump).toHaveBeenCalledWith("250");
    expect(history.messagesAround).not.toHaveBeenCalled();

    history.messagesAround.mockResolvedValue(range(26, 75));
    await h.jumpTo("50", "c1");
    expect(history.messagesAround).toHaveBeenCalledWith("t", "c1", "50", HISTORY_PAGE);
    expect(ids(store.getState().messages)[0]).toBe("26");
    expect(store.getState().hasNewer).toBe(true);
    expect(jump).toHaveBeenLastCalledWith("50");

    // Appending a live message to an old page would leave a gap in the history.
    expect(store.getState().upsertMessage(message(301))).toBe(true);
    expect(store.getState().messages.at(-1)?.id).toBe("75");
  });

  it("the user's own message sent from an old page brings back the latest messages", async () => {
    const { store, history, api, h } = setup(range(201, 300));
    const stop = h.follow();
    history.messagesAround.mockResolvedValue(range(26, 75));
    await h.jumpTo("50", "c1");
    api.listMessages.mockResolvedValue(range(202, 301).reverse());
    store.getState().upsertMessage(message(301, "u-me"));
    await vi.waitFor(() => expect(store.getState().hasNewer).toBe(false));
    expect(store.getState().messages.at(-1)?.id).toBe("301");
    stop();
  });

  it("a failed page shows the service's text", async () => {
    const { history, showFailure, h } = setup(range(201, 300));
    history.messagesAround.mockRejectedValue(new Error("Сообщение не найдено"));
    await h.jumpTo("5", "c1");
    expect(showFailure).toHaveBeenCalledWith(new Error("Сообщение не найдено"), expect.any(String));
  });
});
