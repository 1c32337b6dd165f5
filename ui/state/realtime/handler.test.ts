import { describe, expect, it } from "vitest";
import { handleRealtimeText, type MessageStoreAccess, type RealtimeEffects } from "./handler";
import type { ActivityMap, PresenceMap, TypingEntries } from "./liveChanges";
import type { Message, PinnedMessage, ReactionSummary } from "../../api/records";
import { MemoryStorage } from "../../test/memoryStorage";
import { createClientStore } from "../store";

const ME = "u-me";
const ACTIVE = "c-active";
const OTHER = "c-other";

function message(
  id: string,
  channel_id: string,
  author_id = "u-bob",
  content = `text ${id}`,
): Message {
  return {
    id,
    channel_id,
    author_id,
    content,
    reply_to_message_id: null,
    attachments: [],
    created_at: "2026-01-01T10:00:00Z",
    updated_at: null,
    deleted_at: null,
  };
}

function pin(
  message_id: string,
  channel_id = ACTIVE,
  content = `text ${message_id}`,
): PinnedMessage {
  return {
    message_id,
    channel_id,
    author_id: "u-bob",
    reply_to_message_id: null,
    content,
    created_at: "2026-01-01T10:00:00Z",
    updated_at: null,
  };
}

interface World {
  activeChannelId: string | null;
  messages: Message[];
  pins: readonly PinnedMessage[];
  reactions: Record<string, ReactionSummary[]>;
  presence: PresenceMap;
  activity: ActivityMap;
  typing: TypingEntries;
  unread: string[];
  notified: string[];
  mentionFetches: number;
  now: number;
}

function world(overrides: Partial<World> = {}): World {
  return {
    activeChannelId: ACTIVE,
    messages: [message("m1", ACTIVE), message("m2", ACTIVE, ME)],
    pins: [pin("m1")],
    reactions: {},
    presence: {},
    activity: {},
    typing: {},
    unread: [],
    notified: [],
    mentionFetches: 0,
    now: 1_000_000,
    ...overrides,
  };
}

/** Delivers raw texts to the handler against a world held in plain values. */
function deliver(w: World, ...texts: unknown[]): World {
  // The client store's own message actions, over the world's list.
  const client = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  client.getState().setMessages(w.messages);
  client.subscribe((state) => (w.messages = state.messages));
  const { upsertMessage, updateMessage, removeMessage } = client.getState();
  const store: MessageStoreAccess = {
    activeChannelId: () => w.activeChannelId,
    userId: () => ME,
    upsertMessage,
    updateMessage,
    removeMessage,
  };
  const effects: RealtimeEffects = {
    updatePins: (change) => (w.pins = change(w.pins)),
    setReactions: (id, list) => (w.reactions = { ...w.reactions, [id]: list }),
    updatePresence: (change) => (w.presence = change(w.presence)),
    updateActivity: (change) => (w.activity = change(w.activity)),
    updateTyping: (change) => (w.typing = change(w.typing)),
    markUnread: (id) => {
      if (!w.unread.includes(id)) w.unread.push(id);
    },
    refreshMentionCounts: () => (w.mentionFetches += 1),
    notifyNewMessage: (m) => w.notified.push(m.id),
    now: () => w.now,
  };
  for (const text of texts) handleRealtimeText(text, store, effects);
  return w;
}

const event = (op: string, d: unknown) => JSON.stringify({ op, d });
const ids = (w: World) => w.messages.map((m) => m.id);

describe("realtime events", () => {
  it("a create for the open channel is appended once, with empty reactions, notified and recounted", () => {
    const w = deliver(world(), event("message.create", { message: message("m3", ACTIVE) }));
    expect(ids(w)).toEqual(["m1", "m2", "m3"]);
    expect(w.reactions).toEqual({ m3: [] });
    expect(w.notified).toEqual(["m3"]);
    expect(w.mentionFetches).toBe(1);
    expect(w.unread).toEqual([]);
  });

  it("a live message without an attachment list gets an empty one", () => {
    const bare: Partial<Message> = message("m3", ACTIVE);
    delete bare.attachments;
    const w = deliver(world(), event("message.create", { message: bare }));
    expect(w.messages.at(-1)).toEqual(message("m3", ACTIVE));
  });

  it.each<[string, () => World, unknown, (w: World) => void]>([
    [
      "own create already in the list adds nothing and notifies nothing",
      () => world(),
      event("message.create", { message: message("m2", ACTIVE, ME) }),
      (w) => {
        expect(ids(w)).toEqual(["m1", "m2"]);
        expect(w.notified).toEqual([]);
        expect(w.mentionFetches).toBe(0);
      },
    ],
    [
      "own create from another device for the open channel is appended but not notified",
      () => world(),
      event("message.create", { message: message("m9", ACTIVE, ME) }),
      (w) => {
        expect(ids(w)).toEqual(["m1", "m2", "m9"]);
        expect(w.notified).toEqual([]);
        expect(w.mentionFetches).toBe(1);
      },
    ],
    [
      "own message in another channel marks it unread and goes to the notification rules",
      () => world(),
      event("message.create", { message: message("m9", OTHER, ME) }),
      (w) => {
        expect(w.unread).toEqual([OTHER]);
        expect(w.notified).toEqual(["m9"]);
        expect(w.mentionFetches).toBe(1);
        expect(ids(w)).toEqual(["m1", "m2"]);
      },
    ],
    [
      "a second message in an unread channel keeps it listed once",
      () => world({ unread: [OTHER] }),
      event("message.create", { message: message("m9", OTHER) }),
      (w) => expect(w.unread).toEqual([OTHER]),
    ],
    [
      "update of a pinned message changes the message and the pin",
      () => world(),
      event("message.update", {
        message: {
          ...message("m1", ACTIVE, "u-bob", "edited"),
          updated_at: "2026-01-01T11:00:00Z",
        },
      }),
      (w) => {
        expect(w.messages[0].content).toBe("edited");
        expect(w.pins).toEqual([
          { ...pin("m1"), content: "edited", updated_at: "2026-01-01T11:00:00Z" },
        ]);
        expect(w.notified).toEqual([]);
      },
    ],
    [
      "delete in the open channel removes the message and its pin",
      () => world(),
      event("message.delete", { message: { id: "m1", channel_id: ACTIVE } }),
      (w) => {
        expect(ids(w)).toEqual(["m2"]);
        expect(w.pins).toEqual([]);
      },
    ],
    [
      "delete for another channel changes nothing",
      () => world(),
      event("message.delete", { message: { id: "m1", channel_id: OTHER } }),
      (w) => {
        expect(ids(w)).toEqual(["m1", "m2"]);
        expect(w.pins).toHaveLength(1);
        expect(w.unread).toEqual([]);
      },
    ],
    [
      "update for another channel changes nothing",
      () => world(),
      event("message.update", { message: message("m1", OTHER, "u-bob", "edited") }),
      (w) => {
        expect(w.messages[0].content).toBe("text m1");
        expect(w.unread).toEqual([]);
      },
    ],
    [
      "pin for the open channel goes first, once",
      () => world(),
      [
        event("message.pin", { pinned_message: pin("m2") }),
        event("message.pin", { pinned_message: pin("m2", ACTIVE, "again") }),
      ],
      (w) =>
        expect(w.pins.map((p) => [p.message_id, p.content])).toEqual([
          ["m2", "text m2"],
          ["m1", "text m1"],
        ]),
    ],
    [
      "pin and unpin for another channel are ignored",
      () => world(),
      [
        event("message.pin", { pinned_message: pin("m7", OTHER) }),
        event("message.unpin", { channel_id: OTHER, message_id: "m1" }),
      ],
      (w) => expect(w.pins).toEqual([pin("m1")]),
    ],
    [
      "unpin for the open channel removes the pin",
      () => world(),
      event("message.unpin", { channel_id: ACTIVE, message_id: "m1" }),
      (w) => expect(w.pins).toEqual([]),
    ],
    [
      "presence.online keeps dnd, adds online for an unknown user, removes when false",
      () => world({ presence: { dnd: "dnd", gone: "idle" } }),
      [
        event("presence.online", { user_id: "dnd", online: true }),
        event("presence.online", { user_id: "new", online: true }),
        event("presence.online", { user_id: "gone", online: false }),
      ],
      (w) => expect(w.presence).toEqual({ dnd: "dnd", new: "online" }),
    ],
    [
      "presence.update sets the activity, offline removes, other statuses are stored, none keeps",
      () => world({ presence: { a: "online", b: "online", c: "idle" } }),
      [
        event("presence.update", {
          user_id: "a",
          activity_name: "Chess",
          streaming: true,
          status: "offline",
        }),
        event("presence.update", {
          user_id: "b",
          activity_name: null,
          streaming: false,
          status: "dnd",
        }),
        event("presence.update", { user_id: "c", activity_name: null, streaming: false }),
        event("presence.update", {
          user_id: "c",
          activity_name: null,
          streaming: false,
          status: "",
        }),
      ],
      (w) => {
        expect(w.presence).toEqual({ b: "dnd", c: "idle" });
        expect(w.activity).toEqual({
          a: { activityName: "Chess", streaming: true },
          b: { activityName: null, streaming: false },
          c: { activityName: null, streaming: false },
        });
      },
    ],
    [
      "two typing.start within 8 s keep one entry expiring 8 s after the second",
      () => world(),
      [event("typing.start", { channel_id: OTHER, user_id: "u-bob", username: "bob" })],
      (w) => {
        w.now += 5_000;
        deliver(w, event("typing.start", { channel_id: OTHER, user_id: "u-bob", username: "bob" }));
        expect(w.typing).toEqual({
          [OTHER]: [{ userId: "u-bob", username: "bob", expiresAt: 1_013_000 }],
        });
      },
    ],
  ])("%s", (_name, make, texts, check) => {
    check(deliver(make(), ...(Array.isArray(texts) ? texts : [texts])));
  });

  it.each([
    ["a binary frame", new ArrayBuffer(4)],
    ["not JSON", "{op:"],
    ["JSON that is not an object", "[1,2]"],
    ["no op", JSON.stringify({ d: { message: message("m5", ACTIVE) } })],
    ["d not an object", JSON.stringify({ op: "message.create", d: "x" })],
    ["create without message", event("message.create", {})],
    ["message without channel", event("message.create", { message: { id: "m5" } })],
    [
      "create without content",
      event("message.create", { message: { id: "m5", channel_id: ACTIVE, author_id: "u-bob" } }),
    ],
    ["pin without message id", event("message.pin", { pinned_message: { channel_id: ACTIVE } })],
    ["unpin without message id", event("message.unpin", { channel_id: ACTIVE })],
    [
      "presence.update without streaming",
      event("presence.update", { user_id: "a", activity_name: null }),
    ],
    ["presence.online with a text flag", event("presence.online", { user_id: "a", online: "yes" })],
    ["typing without username", event("typing.start", { channel_id: ACTIVE, user_id: "a" })],
  ])("ignores %s", (_name, text) => {
    const before = world();
    const snapshot = structuredClone({ ...before });
    const after = deliver(before, text);
    expect(after).toEqual(snapshot);
  });

  it("reads the store when each event arrives, not earlier", () => {
    const w = world();
    deliver(w, event("message.create", { message: message("x1", OTHER) }));
    w.activeChannelId = OTHER;
    w.messages = [];
    deliver(w, event("message.create", { message: message("x2", OTHER) }));
    expect(ids(w)).toEqual(["x2"]);
    expect(w.unread).toEqual([OTHER]);
  });

  it("appends in arrival order, without sorting by time", () => {
    const late = { ...message("late", ACTIVE), created_at: "2026-01-01T12:00:00Z" };
    const early = { ...message("early", ACTIVE), created_at: "2026-01-01T08:00:00Z" };
    const w = deliver(
      world({ messages: [] }),
      event("message.create", { message: late }),
      event("message.create", { message: early }),
    );
    expect(ids(w)).toEqual(["late", "early"]);
  });
});
