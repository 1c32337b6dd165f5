import { describe, expect, it } from "vitest";
import {
  effectiveMode,
  mentionsUser,
  muteLabel,
  nextMode,
  notificationContent,
  shouldNotify,
  sweepMutes,
  type DecisionInput,
  type NotificationMode,
  type NotificationSettings,
} from "./rules";

const NOW = Date.UTC(2026, 0, 10, 12, 0, 0);
const reader = { id: "U7", username: "Anna" };

function settings(patch: Partial<NotificationSettings> = {}): NotificationSettings {
  return {
    mode: "mentions",
    serverOverrides: {},
    channelOverrides: {},
    mutes: {},
    suppressMassMentions: true,
    ...patch,
  };
}

function decide(content: string, patch: Partial<DecisionInput> = {}): boolean {
  return shouldNotify({
    message: { author_id: "u2", channel_id: "c1", content },
    reader,
    doNotDisturb: false,
    settings: settings(),
    serverId: "s1",
    now: NOW,
    ...patch,
  });
}

describe("the mention test", () => {
  it.each([
    ["<@u7> look", true],
    ["hey @anna!", true],
    ["HEY @ANNA", true],
    // Plain containment: a longer name that starts with the username counts too.
    ["@annabel is here", true],
    ["anna without the sign", false],
    ["<@u77>", false],
    ["@everyone", false],
    ["@here", false],
  ])("%j mentions the reader: %s (mass mentions suppressed)", (content, expected) => {
    expect(mentionsUser(content, reader, true)).toBe(expected);
  });

  it("counts @everyone and @here only while suppression is off", () => {
    expect(mentionsUser("ping @everyone", reader, false)).toBe(true);
    expect(mentionsUser("ping @HERE", reader, false)).toBe(true);
    expect(mentionsUser("ping everyone", reader, false)).toBe(false);
  });
});

describe("the decision", () => {
  const modes: NotificationMode[] = ["all", "mentions", "none"];
  const contents = {
    plain: "hello there",
    personal: "hello @anna",
    byId: "hello <@U7>",
    mass: "hello @everyone",
  };

  // Every mode, each way the mode can be set, every kind of content.
  const rows = modes.flatMap((mode) =>
    (["global", "server", "channel"] as const).flatMap((via) =>
      (Object.keys(contents) as (keyof typeof contents)[]).map((kind) => {
        const expected =
          mode === "all" || (mode === "mentions" && (kind === "personal" || kind === "byId"));
        return { mode, via, kind, expected };
      }),
    ),
  );

  it.each(rows)(
    "mode $mode set by $via, $kind message → $expected",
    ({ mode, via, kind, expected }) => {
      // The levels not under test say the opposite, so a wrong precedence shows.
      const other: NotificationMode = mode === "none" ? "all" : "none";
      const s = settings({
        mode: via === "global" ? mode : other,
        serverOverrides: via === "server" ? { s1: mode } : via === "global" ? {} : { s1: other },
        channelOverrides: via === "channel" ? { c1: mode } : {},
      });
      expect(decide(contents[kind], { settings: s })).toBe(expected);
    },
  );

  it.each([
    ["own message", { message: { author_id: "U7", channel_id: "c1", content: "x" } }],
    ["do not disturb", { doNotDisturb: true }],
    [
      "channel muted until lifted",
      { settings: settings({ mode: "all", mutes: { "channel:c1": 0 } }) },
    ],
    [
      "channel muted for a while",
      { settings: settings({ mode: "all", mutes: { "channel:c1": NOW + 1 } }) },
    ],
    ["server muted", { settings: settings({ mode: "all", mutes: { "server:s1": NOW + 60_000 } }) }],
  ] as const)("stays silent for: %s", (_, patch) => {
    expect(decide("hello @anna", { settings: settings({ mode: "all" }), ...patch })).toBe(false);
  });

  it("ignores a mute that has ended and a server mute of an unknown server", () => {
    expect(decide("x", { settings: settings({ mode: "all", mutes: { "channel:c1": NOW } }) })).toBe(
      true,
    );
    const serverMuted = settings({ mode: "all", mutes: { "server:s1": 0 } });
    expect(decide("x", { settings: serverMuted, serverId: null })).toBe(true);
  });

  it("tells a channel's mute from a server's of the same id", () => {
    const s = settings({ mode: "all", mutes: { "channel:7": 0 } });
    const input = { message: { author_id: "u2", channel_id: "c1", content: "x" } };
    expect(decide("x", { ...input, settings: s, serverId: "7" })).toBe(true);
    const t = settings({ mode: "all", mutes: { "server:7": 0 } });
    const inChannel7 = { message: { author_id: "u2", channel_id: "7", content: "x" } };
    expect(decide("x", { ...inChannel7, settings: t, serverId: "s1" })).toBe(true);
  });

  it.each([
    ["@silent hi @anna", false],
    ["@SILENT\thi", false],
    ["@silent", true],
    ["@silenthi", true],
    [" @silent hi", true],
  ])("%j in mode all notifies: %s", (content, expected) => {
    expect(decide(content, { settings: settings({ mode: "all" }) })).toBe(expected);
  });

  it("lets a channel override beat its server's, and a server's beat the global mode", () => {
    const s = settings({
      mode: "all",
      serverOverrides: { s1: "mentions" },
      channelOverrides: { c2: "none" },
    });
    expect(effectiveMode(s, "c2", "s1")).toBe("none");
    expect(effectiveMode(s, "c1", "s1")).toBe("mentions");
    expect(effectiveMode(s, "c1", null)).toBe("all");
  });
});

describe("notification texts", () => {
  it("titles by channel name, cuts the body to 140 characters and tags by channel", () => {
    const long = "a".repeat(139) + "😀" + "b".repeat(60);
    const content = notificationContent({ channel_id: "c9", content: long }, { name: "общий" });
    expect(content).toEqual({
      title: "#общий",
      body: "a".repeat(139) + "😀",
      tag: "zelvo:c9",
    });
  });

  it("stands in for an unknown channel and an empty message", () => {
    expect(notificationContent({ channel_id: "c9", content: "" }, null)).toEqual({
      title: "Новое сообщение",
      body: "Новое сообщение в Зельво",
      tag: "zelvo:c9",
    });
  });
});

describe("mutes", () => {
  it.each([
    [0, "до включения"],
    [new Date(2026, 0, 10, 7, 5).getTime(), "до 07:05"],
    [new Date(2026, 0, 11, 23, 59).getTime(), "до 23:59"],
  ])("labels an end of %s as %j", (end, label) => {
    expect(muteLabel(end)).toBe(label);
  });

  it("sweeps out ended mutes and keeps the object when nothing ended", () => {
    const mutes = { a: 0, b: NOW + 1, c: NOW, d: NOW - 1 };
    expect(sweepMutes(mutes, NOW)).toEqual({ a: 0, b: NOW + 1 });
    const kept = { a: 0, b: NOW + 1 };
    expect(sweepMutes(kept, NOW)).toBe(kept);
  });

  it("cycles modes all → mentions → none → all", () => {
    expect([nextMode("all"), nextMode("mentions"), nextMode("none")]).toEqual([
      "mentions",
      "none",
      "all",
    ]);
  });
});
