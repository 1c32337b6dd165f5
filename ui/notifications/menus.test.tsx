import { describe, expect, it, vi } from "vitest";
import type { ContextMenuEntry } from "../components/contextMenu";
import { MemoryStorage } from "../test/memoryStorage";
import { bellCrossed, bellTitle, moreMenuItems, muteMenuEntries } from "./menus";
import type { NotificationSettings } from "./rules";
import { createNotificationSettings } from "./settings";

const NOW = new Date(2026, 0, 10, 12, 0).getTime();
const END = new Date(2026, 0, 10, 13, 30).getTime();

const labels = (entries: ContextMenuEntry[]) =>
  entries.map((e) => (e.kind === "item" ? `${e.label}${e.disabled ? " (off)" : ""}` : "—"));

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

describe("the bell", () => {
  it.each([
    [settings(), "c1", "Уведомления канала: упоминания", false],
    [settings({ serverOverrides: { s1: "none" } }), "c1", "Уведомления канала: ничего", true],
    [settings({ mode: "all" }), null, "Уведомления канала: все", false],
    [
      settings({ mutes: { "channel:c1": END } }),
      "c1",
      "Канал заглушён до 13:30 — нажмите, чтобы изменить",
      true,
    ],
    [
      settings({ mutes: { "channel:c1": 0 } }),
      "c1",
      "Канал заглушён до включения — нажмите, чтобы изменить",
      true,
    ],
    // Only the server is muted: the channel's own label is empty.
    [
      settings({ mutes: { "server:s1": 0 } }),
      "c1",
      "Канал заглушён  — нажмите, чтобы изменить",
      true,
    ],
  ])("%j in channel %s: %j, crossed %s", (s, channelId, title, crossed) => {
    expect(bellTitle(s, channelId, "s1", NOW)).toBe(title);
    expect(bellCrossed(s, channelId, "s1", NOW)).toBe(crossed);
  });
});

describe("the menus", () => {
  it("offers the six durations until muted, then only lifting the mute", () => {
    const actions = createNotificationSettings(new MemoryStorage(), () => NOW);
    const first = muteMenuEntries({ kind: "channel", id: "c1" }, actions, NOW);
    expect(labels(first)).toEqual([
      "На 15 минут",
      "На 1 час",
      "На 3 часа",
      "На 8 часов",
      "На 24 часа",
      "До включения",
    ]);
    (first[1] as { onSelect: () => void }).onSelect();
    expect(actions.store.getState().mutes).toEqual({ "channel:c1": NOW + 3_600_000 });
    const lift = muteMenuEntries({ kind: "channel", id: "c1" }, actions, NOW);
    expect(labels(lift)).toEqual(["Снять заглушение (до 13:00)"]);
    (lift[0] as { onSelect: () => void }).onSelect();
    expect(actions.store.getState().mutes).toEqual({});
  });

  it("starts the 'Ещё' menu with the channel's and server's modes and the server mute", () => {
    const actions = createNotificationSettings(new MemoryStorage(), () => NOW);
    const openServerMenu = vi.fn();
    const items = () => moreMenuItems("c1", "s1", actions, openServerMenu, NOW);
    expect(labels(items())).toEqual([
      "Уведомления канала: упоминания",
      "Уведомления сервера: упоминания",
      "Заглушить сервер…",
    ]);
    // Each item cycles its own override from the mode in effect.
    (items()[0] as { onSelect: () => void }).onSelect();
    (items()[1] as { onSelect: () => void }).onSelect();
    (items()[1] as { onSelect: () => void }).onSelect();
    (items()[2] as { onSelect: () => void }).onSelect();
    expect(openServerMenu).toHaveBeenCalledWith("s1");
    actions.mute({ kind: "server", id: "s1" }, null);
    expect(labels(items())).toEqual([
      "Уведомления канала: ничего",
      "Уведомления сервера: все",
      "Снять заглушение сервера",
    ]);
    (items()[2] as { onSelect: () => void }).onSelect();
    expect(actions.store.getState().mutes).toEqual({});
  });

  it("dims what needs a channel or a server when there is none", () => {
    const actions = createNotificationSettings(new MemoryStorage(), () => NOW);
    expect(labels(moreMenuItems(null, null, actions, vi.fn(), NOW))).toEqual([
      "Уведомления канала: упоминания (off)",
      "Уведомления сервера: упоминания (off)",
      "Заглушить сервер… (off)",
    ]);
  });
});
