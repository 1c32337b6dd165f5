import { describe, expect, it } from "vitest";
import type { Channel, Message, Server } from "../../api/records";
import { MemoryStorage } from "../../test/memoryStorage";
import {
  BOOKMARKS_KEY,
  bookmarkedMessages,
  createNavigationStore,
  keyAction,
  mergeResults,
  readBookmarks,
  resultTime,
  searchLoaded,
  SHORTCUTS,
  switcherResults,
  toggleBookmark,
} from "./navigation";

const server = (id: string, name: string) => ({ id, name }) as Server;
const channel = (id: string, name: string, channel_type: Channel["channel_type"] = "text") =>
  ({ id, name, channel_type }) as Channel;
const message = (id: string, content: string) => ({ id, content, channel_id: "c" }) as Message;

describe("quick switcher", () => {
  const servers = [server("s1", "Клуб"), server("s2", "Работа")];
  const channels = [
    channel("k", "Основное", "category"),
    channel("c1", "общий"),
    channel("v1", "Голосовая", "voice"),
    channel("v2", "эфир", "voice"),
  ];
  const labels = (query: string, list = channels) =>
    switcherResults(query, servers, list).map((e) => `${e.label}/${e.kind}`);

  it.each([
    [
      "",
      [
        "Клуб/Сервер",
        "Работа/Сервер",
        "общий/Текстовый канал",
        "Голосовая/Голосовой канал",
        "эфир/Голосовой канал",
      ],
    ],
    ["  ГОЛОС ", ["Голосовая/Голосовой канал", "эфир/Голосовой канал"]],
    ["сервер", ["Клуб/Сервер", "Работа/Сервер"]],
    ["канал", ["общий/Текстовый канал", "Голосовая/Голосовой канал", "эфир/Голосовой канал"]],
    ["основное", []],
    ["нет такого", []],
  ])("query %j", (query, expected) => {
    expect(labels(query)).toEqual(expected);
  });

  it("twelve channels and no query: servers first, 8 entries in all", () => {
    const twelve = Array.from({ length: 12 }, (_, i) => channel(`c${i}`, `канал-${i}`));
    const entries = switcherResults("", servers, twelve);
    expect(entries).toHaveLength(8);
    expect(entries.slice(0, 2).map((e) => e.target)).toEqual([{ server: "s1" }, { server: "s2" }]);
    expect(entries.at(-1)?.target).toEqual({ channel: "c5" });
  });
});

describe("message search", () => {
  it("finds the 20 newest loaded matches, newest first, ignoring case", () => {
    const list = Array.from({ length: 30 }, (_, i) =>
      message(String(i), i % 6 === 5 ? `прочее ${i}` : `Релиз ${i}`),
    );
    const found = searchLoaded("  релиз ", list);
    expect(found).toHaveLength(20);
    expect(found[0].id).toBe("28");
    expect(found.map((m) => m.content).every((c) => c.startsWith("Релиз"))).toBe(true);
    expect(searchLoaded("   ", list)).toEqual([]);
  });

  it("adds the service's results after the loaded ones, each message once", () => {
    const merged = mergeResults([message("9", "a")], [message("9", "a"), message("3", "a")]);
    expect(merged.map((m) => m.id)).toEqual(["9", "3"]);
  });

  it("dates results with seconds", () => {
    expect(resultTime("2026-12-16T10:00:07Z")).toMatch(/^\d\d\.12\.2026, \d\d:\d\d:07$/);
  });
});

describe("bookmarks", () => {
  it.each([
    ["nothing stored", undefined, []],
    ["not JSON", "[oops", []],
    ["not an array", '{"a":1}', []],
    ["non-texts and repeats dropped", '["m1", 2, null, "m2", "m1"]', ["m1", "m2"]],
  ])("reads %s", (_case, stored, expected) => {
    const storage = new MemoryStorage(stored === undefined ? {} : { [BOOKMARKS_KEY]: stored });
    expect(readBookmarks(storage)).toEqual(expected);
  });

  it("toggles, writes the whole list back and survives a restart", () => {
    const storage = new MemoryStorage();
    const store = createNavigationStore(storage);
    toggleBookmark(store, "m1", storage);
    toggleBookmark(store, "m2", storage);
    toggleBookmark(store, "m1", storage);
    toggleBookmark(store, "m3", storage);
    expect(storage.getItem(BOOKMARKS_KEY)).toBe('["m2","m3"]');
    expect(createNavigationStore(storage).getState().bookmarks).toEqual(["m2", "m3"]);
  });

  it("lists the loaded bookmarked messages, newest message first", () => {
    const loaded = [message("1", "a"), message("2", "b"), message("3", "c")];
    expect(bookmarkedMessages(loaded, ["3", "1", "elsewhere"]).map((m) => m.id)).toEqual([
      "3",
      "1",
    ]);
  });
});

describe("keys", () => {
  it.each([
    [{ key: "Escape", ctrlKey: false, metaKey: false }, "escape"],
    [{ key: "k", ctrlKey: true, metaKey: false }, "switcher"],
    [{ key: "K", ctrlKey: false, metaKey: true }, "switcher"],
    [{ key: "л", code: "KeyK", ctrlKey: true, metaKey: false }, "switcher"],
    [{ key: "/", ctrlKey: true, metaKey: false }, "shortcuts"],
    [{ key: ".", code: "Slash", ctrlKey: true, metaKey: false }, "shortcuts"],
    [{ key: "k", ctrlKey: false, metaKey: false }, null],
    [{ key: "k", ctrlKey: true, metaKey: false, altKey: true }, null],
  ])("%j → %s", (event, action) => {
    expect(keyAction(event)).toBe(action);
  });

  it("the shortcuts dialog lists its ten entries", () => {
    expect(SHORTCUTS).toHaveLength(10);
    expect(SHORTCUTS[0]).toEqual(["Ctrl + K", "Быстрый переход по серверам и каналам"]);
    expect(SHORTCUTS[9]).toEqual(["||спойлер||", "Скрытый текст"]);
  });
});
