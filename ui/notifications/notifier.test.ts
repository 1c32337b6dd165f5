import { describe, expect, it, vi } from "vitest";
import type { Channel, Message, PresenceStatus } from "../api/records";
import { KEYS } from "../state/keys";
import { MemoryStorage } from "../test/memoryStorage";
import {
  DENIED_TEXT,
  NO_FACILITY_TEXT,
  type NotificationFacility,
  type ShownNotification,
} from "./desktop";
import { createNotifier, type KnownChannel } from "./notifier";
import { createNotificationSettings } from "./settings";

const NOW = 1_800_000_000_000;

/** A recording stand-in for the web view's `Notification`. */
class FakeFacility implements NotificationFacility {
  shown: {
    title: string;
    body: string;
    tag: string;
    handle: ShownNotification & { closed: boolean };
  }[] = [];
  requests = 0;
  constructor(
    public permission: string,
    private answer: string = "granted",
  ) {}
  requestPermission() {
    this.requests += 1;
    this.permission = this.answer;
    return Promise.resolve(this.answer);
  }
  show(title: string, options: { body: string; tag: string }) {
    const handle = {
      onclick: null,
      closed: false,
      close() {
        this.closed = true;
      },
    };
    this.shown.push({ title, ...options, handle });
    return handle;
  }
}

const channel = (id: string, serverId: string, name: string): Channel => ({
  id,
  server_id: serverId,
  name,
  channel_type: "text",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
});

const message = (content: string, channelId = "c1", author = "u2"): Message =>
  ({ id: `m-${content}`, channel_id: channelId, author_id: author, content }) as Message;

function setup({
  permission = "granted",
  answer = "granted",
  stored = {} as Record<string, string>,
  status = "online" as PresenceStatus,
  facility = true,
} = {}) {
  const storage = new MemoryStorage(stored);
  const settings = createNotificationSettings(storage, () => NOW);
  settings.load();
  const fake = new FakeFacility(permission, answer);
  const known: Record<string, KnownChannel> = {
    c1: { channel: channel("c1", "s1", "общий"), serverId: "s1" },
    c2: { channel: channel("c2", "s2", "игры"), serverId: "s2" },
  };
  const notices: string[] = [];
  const openChannel = vi.fn();
  const notifier = createNotifier({
    settings: settings.store,
    reader: () => ({ id: "me", username: "anna" }),
    presenceStatus: () => status,
    findChannel: (id) => known[id] ?? null,
    facility: () => (facility ? fake : undefined),
    showNotice: (text) => notices.push(text),
    openChannel,
    now: () => NOW,
  });
  return { settings, storage, fake, notices, openChannel, notifier };
}

describe("a notification", () => {
  it("carries the channel's title, the text and the channel's tag; a click opens the channel", async () => {
    const t = setup();
    await t.notifier.notify(message("привет @anna"));
    expect(t.fake.shown.map(({ title, body, tag }) => ({ title, body, tag }))).toEqual([
      { title: "#общий", body: "привет @anna", tag: "zelvo:c1" },
    ]);
    const { handle } = t.fake.shown[0];
    handle.onclick?.(new Event("click"));
    expect(t.openChannel).toHaveBeenCalledWith("c1");
    expect(handle.closed).toBe(true);
  });

  it("is titled generically for a channel no loaded list knows", async () => {
    const t = setup({ stored: { [KEYS.notificationMode]: "all" } });
    await t.notifier.notify(message("hi", "c-unknown"));
    expect(t.fake.shown[0].title).toBe("Новое сообщение");
  });

  it("follows a server mute for a channel of a server that is not open", async () => {
    const t = setup({ stored: { [KEYS.notificationMode]: "all" } });
    t.settings.mute({ kind: "server", id: "s2" }, 3_600_000);
    await t.notifier.notify(message("hi", "c2"));
    await t.notifier.notify(message("hi", "c1"));
    expect(t.fake.shown.map((n) => n.tag)).toEqual(["zelvo:c1"]);
  });
});

describe("the permission step", () => {
  it("asks once when undecided and shows only when granted", async () => {
    const granted = setup({ permission: "default", answer: "granted" });
    await granted.notifier.notify(message("@anna"));
    expect([granted.fake.requests, granted.fake.shown.length]).toEqual([1, 1]);

    const refused = setup({ permission: "default", answer: "denied" });
    await refused.notifier.notify(message("@anna"));
    expect([refused.fake.requests, refused.fake.shown.length, refused.notices]).toEqual([1, 0, []]);
  });

  it.each([
    ["denied", true, DENIED_TEXT],
    ["granted", false, NO_FACILITY_TEXT],
  ])("permission %s with facility %s shows the notice", async (permission, facility, text) => {
    const t = setup({ permission, facility });
    await t.notifier.notify(message("@anna"));
    expect(t.notices).toEqual([text]);
    expect(t.fake.shown).toEqual([]);
    expect(t.fake.requests).toBe(0);
  });

  it("asks nothing while the status is do not disturb, nor for a message that does not notify", async () => {
    const dnd = setup({ permission: "default", status: "dnd" });
    await dnd.notifier.notify(message("@anna"));
    const plain = setup({ permission: "default" });
    await plain.notifier.notify(message("no mention"));
    expect([dnd.fake.requests, plain.fake.requests]).toEqual([0, 0]);
  });
});

describe("stored settings", () => {
  it("loads each setting by its rule and writes the result back", () => {
    const storage = new MemoryStorage({
      [KEYS.notificationMode]: "loud",
      [KEYS.serverNotificationOverrides]: '{"s1":"all","s2":"loud","s3":3}',
      [KEYS.channelNotificationOverrides]: "{not json",
      [KEYS.mutes]: JSON.stringify({
        "server:s1": 0,
        "channel:c1": NOW + 5,
        "channel:c2": NOW - 5,
        "channel:c3": "0",
      }),
      [KEYS.suppressMassMentions]: "no",
    });
    const settings = createNotificationSettings(storage, () => NOW);
    settings.load();
    expect(settings.store.getState()).toEqual({
      mode: "mentions",
      serverOverrides: { s1: "all" },
      channelOverrides: {},
      mutes: { "server:s1": 0, "channel:c1": NOW + 5 },
      suppressMassMentions: true,
    });
    expect(storage.getItem(KEYS.mutes)).toBe(
      JSON.stringify({ "server:s1": 0, "channel:c1": NOW + 5 }),
    );
    expect(storage.getItem(KEYS.notificationMode)).toBe("mentions");
  });

  it("keeps a mute until lifted across a restart and drops a timed one that ended meanwhile", () => {
    let now = NOW;
    const storage = new MemoryStorage();
    const before = createNotificationSettings(storage, () => now);
    before.mute({ kind: "server", id: "s1" }, null);
    before.mute({ kind: "channel", id: "c1" }, 900_000);
    now += 900_001;
    const after = createNotificationSettings(storage, () => now);
    after.load();
    expect(after.store.getState().mutes).toEqual({ "server:s1": 0 });
  });

  it("sweeps ended mutes out of memory and storage", () => {
    let now = NOW;
    const storage = new MemoryStorage();
    const settings = createNotificationSettings(storage, () => now);
    settings.mute({ kind: "channel", id: "c1" }, 900_000);
    settings.mute({ kind: "channel", id: "c2" }, 3_600_000);
    now += 899_999;
    settings.sweep();
    expect(Object.keys(settings.store.getState().mutes)).toEqual(["channel:c1", "channel:c2"]);
    // A mute ends at its stored time, not a moment later.
    now += 1;
    settings.sweep();
    const left = { "channel:c2": NOW + 3_600_000 };
    expect(settings.store.getState().mutes).toEqual(left);
    expect(JSON.parse(storage.getItem(KEYS.mutes) ?? "")).toEqual(left);
  });

  it("cycles an override from the mode in effect and lifts a mute", () => {
    const storage = new MemoryStorage();
    const settings = createNotificationSettings(storage, () => NOW);
    settings.cycleOverride({ kind: "channel", id: "c1" }, "none");
    settings.cycleOverride({ kind: "server", id: "s1" }, "mentions");
    settings.mute({ kind: "channel", id: "c1" }, null);
    settings.unmute({ kind: "channel", id: "c1" });
    expect(JSON.parse(storage.getItem(KEYS.channelNotificationOverrides) ?? "")).toEqual({
      c1: "all",
    });
    expect(JSON.parse(storage.getItem(KEYS.serverNotificationOverrides) ?? "")).toEqual({
      s1: "none",
    });
    expect(storage.getItem(KEYS.mutes)).toBe("{}");
  });
});
