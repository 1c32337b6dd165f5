import { Bell, BellOff } from "lucide-react";
import { useCallback } from "react";
import { ContextMenu } from "../components/ContextMenu";
import type { ContextMenuEntry } from "../components/contextMenu";
import { useLocalStore } from "../state/localStore";
import { clientStore, useClientStore } from "../state/store";
import {
  closeMuteMenu,
  findChannel,
  muteClock,
  muteMenu,
  notificationSettings,
  openMuteMenu,
} from "./live";
import { bellCrossed, bellTitle, moreMenuItems, muteMenuEntries } from "./menus";
import { channelMuted } from "./rules";

const settingsStore = notificationSettings.store;

/** The server of the active channel, from the loaded channel lists. */
function useActiveChannelServer(channelId: string | null): string | null {
  return useClientStore((s) =>
    channelId === null ? null : (findChannel(s, channelId)?.serverId ?? null),
  );
}

/**
 * The chat header's bell: its title says the channel's mode or mute, and a press opens
 * the mute menu for the channel at the pointer. It also draws whichever mute menu is
 * open (the server's, opened from the "Ещё" menu).
 */
export function NotificationButton() {
  const channelId = useClientStore((s) => s.activeChannelId);
  const serverId = useActiveChannelServer(channelId);
  const settings = useLocalStore(settingsStore, (s) => s);
  const open = useLocalStore(muteMenu, (s) => s.open);
  const now = useLocalStore(muteClock, (s) => s.now);
  const title = bellTitle(settings, channelId, serverId, now);
  const crossed = bellCrossed(settings, channelId, serverId, now);
  return (
    <>
      <button
        type="button"
        className="header-tool"
        title={title}
        aria-label={title}
        disabled={channelId === null}
        onClick={(event) => {
          if (channelId !== null)
            openMuteMenu({ kind: "channel", id: channelId }, event.clientX, event.clientY);
        }}
      >
        {crossed ? <BellOff size={18} aria-hidden="true" /> : <Bell size={18} aria-hidden="true" />}
      </button>
      {open && (
        <ContextMenu
          x={open.x}
          y={open.y}
          entries={muteMenuEntries(open.target, notificationSettings, now)}
          onClose={closeMuteMenu}
        />
      )}
    </>
  );
}

/** The first items of the header's "Ещё" menu, for the active channel and server. */
export function notificationMenuItems(x: number, y: number): ContextMenuEntry[] {
  const state = clientStore.getState();
  const channelId = state.activeChannelId;
  const serverId = channelId === null ? null : (findChannel(state, channelId)?.serverId ?? null);
  return moreMenuItems(
    channelId,
    serverId ?? state.activeServerId,
    notificationSettings,
    (id) => openMuteMenu({ kind: "server", id }, x, y),
    Date.now(),
  );
}

/** Whether a channel is muted (its own mute or its server's), for the channel list. */
export function useIsMuted(): (channelId: string) => boolean {
  const settings = useLocalStore(settingsStore, (s) => s);
  const lists = useClientStore((s) => s.channelsByServer);
  const channels = useClientStore((s) => s.channels);
  const now = useLocalStore(muteClock, (s) => s.now);
  return useCallback(
    (channelId: string) => {
      const serverId =
        findChannel({ channelsByServer: lists, channels }, channelId)?.serverId ?? null;
      return channelMuted(settings, channelId, serverId, now);
    },
    [settings, lists, channels, now],
  );
}
