import { describe, expect, it } from "vitest";
import {
  markActiveChannelRead,
  markActiveChannelUnread,
  mentionCountFor,
  refreshMentionCounts,
} from "./mentions";
import type { MentionCount } from "../api/records";
import { railMark, serverSummaries } from "./summary";
import { KEYS } from "../state/keys";
import { MemoryStorage } from "../test/memoryStorage";
import { createClientStore } from "../state/store";

/** The client store's unread list over a storage holding `stored` under its key. */
function unreadList(stored?: string) {
  const persistent = new MemoryStorage(
    stored === undefined ? {} : { [KEYS.unreadChannels]: stored },
  );
  const store = createClientStore({ persistent, perWindow: new MemoryStorage() });
  const s = () => store.getState();
  return {
    store,
    persistent,
    ids: () => s().unreadChannelIds,
    has: (id: string) => s().unreadChannelIds.includes(id),
    markUnread: (id: string) => s().markUnread(id),
    forgetUnread: (id: string) => s().forgetUnread(id),
  };
}

describe("unread list", () => {
  it.each<[string | undefined, string[]]>([
    [undefined, []],
    ["not json", []],
    ['{"a":1}', []],
    ['"c1"', []],
    ['["a", 1, null, "b", "a"]', ["a", "b"]],
  ])("stored %j loads as %j", (stored, expected) => {
    expect(unreadList(stored).ids()).toEqual(expected);
  });

  it("writes the whole list back after each change and survives a restart", () => {
    const list = unreadList();
    list.markUnread("c1");
    list.markUnread("c2");
    list.markUnread("c1");
    expect(list.persistent.getItem(KEYS.unreadChannels)).toBe('["c1","c2"]');
    list.forgetUnread("c1");
    const next = createClientStore({ persistent: list.persistent, perWindow: new MemoryStorage() });
    expect(next.getState().unreadChannelIds).toEqual(["c2"]);
  });

  it("keeps working for the run when storage refuses writes", () => {
    const list = unreadList();
    list.persistent.refuseWrites = true;
    list.markUnread("c1");
    expect(list.has("c1")).toBe(true);
  });

  it("tells subscribers only about real changes", () => {
    const list = unreadList();
    let calls = 0;
    const stop = list.store.subscribe(() => (calls += 1));
    list.markUnread("c1");
    list.markUnread("c1");
    list.forgetUnread("zz");
    list.forgetUnread("c1");
    stop();
    list.markUnread("c2");
    expect(calls).toBe(2);
  });
});

describe("mention counts", () => {
  const counts: MentionCount[] = [
    { channel_id: "c1", count: 2 },
    { channel_id: "c2", count: 3 },
    { channel_id: "c1", count: 7 },
  ];

  it("a channel's count is its first entry, else 0", () => {
    expect(mentionCountFor(counts, "c1")).toBe(2);
    expect(mentionCountFor(counts, "c9")).toBe(0);
  });

  it("mark read clears the unread state and the count at once; a later fetch may bring it back", async () => {
    const unread = unreadList('["c1","c2"]');
    let current: MentionCount[] = [{ channel_id: "c1", count: 2 }];
    const deps = {
      activeChannelId: () => "c1",
      mentionCounts: () => current,
      setMentionCounts: (next: MentionCount[]) => (current = next),
      markUnread: unread.markUnread,
      forgetUnread: unread.forgetUnread,
    };
    markActiveChannelRead(deps);
    expect(unread.ids()).toEqual(["c2"]);
    expect(mentionCountFor(current, "c1")).toBe(0);

    await refreshMentionCounts({
      accessToken: () => "t",
      fetchMentionCounts: async () => [{ channel_id: "c1", count: 2 }],
      setMentionCounts: deps.setMentionCounts,
    });
    expect(mentionCountFor(current, "c1")).toBe(2);

    markActiveChannelUnread(deps);
    markActiveChannelUnread(deps);
    expect(unread.ids()).toEqual(["c2", "c1"]);
  });

  it("without an open channel, marking does nothing", () => {
    const unread = unreadList('["c1"]');
    const deps = {
      activeChannelId: () => null,
      mentionCounts: () => [],
      setMentionCounts: () => {
        throw new Error("must not be called");
      },
      markUnread: unread.markUnread,
      forgetUnread: unread.forgetUnread,
    };
    markActiveChannelRead(deps);
    markActiveChannelUnread(deps);
    expect(unread.ids()).toEqual(["c1"]);
  });

  it.each<[string, () => Promise<MentionCount[]>, string | null, MentionCount[] | "unchanged"]>([
    [
      "replaces the counts",
      async () => [{ channel_id: "c1", count: 4 }],
      "t",
      [{ channel_id: "c1", count: 4 }],
    ],
    [
      "ignores a failure",
      async () => {
        throw new Error("HTTP 500");
      },
      "t",
      "unchanged",
    ],
    ["drops an answer for a token that changed meanwhile", async () => [], "other", "unchanged"],
  ])("refresh %s", async (_name, fetch, tokenAtAnswer, expected) => {
    const old = [{ channel_id: "c1", count: 1 }];
    let current = old;
    let token: string | null = "t";
    await refreshMentionCounts({
      accessToken: () => token,
      fetchMentionCounts: async (t) => {
        expect(t).toBe("t");
        const answer = await fetch();
        token = tokenAtAnswer;
        return answer;
      },
      setMentionCounts: (next) => (current = next),
    });
    expect(current).toEqual(expected === "unchanged" ? old : expected);
  });
});

describe("per-server summary", () => {
  const servers = [{ id: "s1" }, { id: "s2" }];
  const channels = [
    { id: "a", server_id: "s1" },
    { id: "b", server_id: "s1" },
    { id: "c", server_id: "s1" },
  ];

  it.each<[string, MentionCount[], string[], { badge: number } | "dot" | null]>([
    ["nothing new", [], [], null],
    ["an unread channel without mentions shows the dot", [], ["b"], "dot"],
    ["mentions win over unread", [{ channel_id: "a", count: 3 }], ["a", "b"], { badge: 3 }],
    [
      "mentions add up over channels",
      [
        { channel_id: "a", count: 1 },
        { channel_id: "c", count: 2 },
      ],
      [],
      { badge: 3 },
    ],
    [
      "a repeated channel counts its last entry",
      [
        { channel_id: "a", count: 5 },
        { channel_id: "a", count: 1 },
      ],
      [],
      { badge: 1 },
    ],
    ["zero counts fall back to the dot", [{ channel_id: "a", count: 0 }], ["c"], "dot"],
    [
      "unread and mentions of unloaded channels do not count",
      [{ channel_id: "z", count: 4 }],
      ["z"],
      null,
    ],
  ])("%s", (_name, counts, unread, mark) => {
    const summary = serverSummaries(servers, channels, counts, unread);
    expect(railMark(summary.get("s1"))).toEqual(mark);
    expect(summary.get("s2")).toEqual({ mentions: 0, unread: 0 });
  });

  it("switching servers moves the marks to the newly loaded server", () => {
    const unread = ["a", "x"];
    const before = serverSummaries(servers, channels, [], unread);
    const after = serverSummaries(servers, [{ id: "x", server_id: "s2" }], [], unread);
    expect([railMark(before.get("s1")), railMark(before.get("s2"))]).toEqual(["dot", null]);
    expect([railMark(after.get("s1")), railMark(after.get("s2"))]).toEqual([null, "dot"]);
  });
});
