/** Texts and entries of the bell button, the mute menu and the header's "Ещё" items. */
import { Bell, BellOff } from "lucide-react";
import type { ContextMenuEntry } from "../components/contextMenu";
import {
  MODE_TEXT,
  MUTE_DURATIONS,
  channelMuted,
  effectiveMode,
  muteActive,
  muteKey,
  muteLabel,
  serverMode,
  type NotificationSettings,
  type Target,
} from "./rules";
import type { NotificationSettingsStore } from "./settings";

/** The bell's title for the active channel (none: the global mode). */
export function bellTitle(
  settings: NotificationSettings,
  channelId: string | null,
  serverId: string | null,
  now: number,
): string {
  if (channelId !== null && channelMuted(settings, channelId, serverId, now)) {
    const channel = { kind: "channel", id: channelId } as const;
    const own = muteActive(settings.mutes, channel, now)
      ? muteLabel(settings.mutes[muteKey(channel)])
      : "";
    return `Канал заглушён ${own} — нажмите, чтобы изменить`;
  }
  const mode = channelId === null ? settings.mode : effectiveMode(settings, channelId, serverId);
  return `Уведомления канала: ${MODE_TEXT[mode]}`;
}

/** Whether the bell is crossed: the channel is muted or its mode is `none`. */
export function bellCrossed(
  settings: NotificationSettings,
  channelId: string | null,
  serverId: string | null,
  now: number,
): boolean {
  if (channelId === null) return settings.mode === "none";
  return (
    channelMuted(settings, channelId, serverId, now) ||
    effectiveMode(settings, channelId, serverId) === "none"
  );
}

const bell = (crossed: boolean) => (crossed ? <BellOff size={16} /> : <Bell size={16} />);

/** Lifting the target's own mute, or the six durations. */
export function muteMenuEntries(
  target: Target,
  actions: Pick<NotificationSettingsStore, "mute" | "unmute" | "store">,
  now: number,
): ContextMenuEntry[] {
  const mutes = actions.store.getState().mutes;
  if (muteActive(mutes, target, now)) {
    return [
      {
        kind: "item",
        label: `Снять заглушение (${muteLabel(mutes[muteKey(target)])})`,
        icon: bell(false),
        onSelect: () => actions.unmute(target),
      },
    ];
  }
  return MUTE_DURATIONS.map(({ label, ms }) => ({
    kind: "item" as const,
    label,
    icon: bell(true),
    onSelect: () => actions.mute(target, ms),
  }));
}

/**
 * The first three items of the header's "Ещё" menu: the channel's and the server's
 * mode (each cycles its override) and the server's mute.
 */
export function moreMenuItems(
  channelId: string | null,
  serverId: string | null,
  actions: Pick<NotificationSettingsStore, "cycleOverride" | "unmute" | "store">,
  openServerMuteMenu: (serverId: string) => void,
  now: number,
): ContextMenuEntry[] {
  const settings = actions.store.getState();
  const channel = channelId === null ? settings.mode : effectiveMode(settings, channelId, serverId);
  const server = serverId === null ? settings.mode : serverMode(settings, serverId);
  const serverMuted =
    serverId !== null && muteActive(settings.mutes, { kind: "server", id: serverId }, now);
  return [
    {
      kind: "item",
      label: `Уведомления канала: ${MODE_TEXT[channel]}`,
      icon: bell(channel === "none"),
      disabled: channelId === null,
      onSelect: () => {
        if (channelId !== null) actions.cycleOverride({ kind: "channel", id: channelId }, channel);
      },
    },
    {
      kind: "item",
      label: `Уведомления сервера: ${MODE_TEXT[server]}`,
      icon: bell(server === "none"),
      disabled: serverId === null,
      onSelect: () => {
        if (serverId !== null) actions.cycleOverride({ kind: "server", id: serverId }, server);
      },
    },
    serverMuted
      ? {
          kind: "item",
          label: "Снять заглушение сервера",
          icon: bell(false),
          onSelect: () => actions.unmute({ kind: "server", id: serverId }),
        }
      : {
          kind: "item",
          label: "Заглушить сервер…",
          icon: bell(true),
          disabled: serverId === null,
          onSelect: () => {
            if (serverId !== null) openServerMuteMenu(serverId);
          },
        },
  ];
}
