/**
 * The notification settings of this run bound to the client store: the channel lookup
 * over every loaded channel list, what a click on a notification does, and the mute
 * menu that the bell and the "Ещё" menu open.
 */
import type { Channel } from "../api/records";
import { createLocalStore } from "../state/localStore";
import { navigation } from "../state/startup/navigation";
import { persistentStorage } from "../state/storage";
import { clientStore, type ClientState } from "../state/store";
import type { KnownChannel } from "./notifier";
import { createNotificationSettings, type Target } from "./settings";

export const notificationSettings = createNotificationSettings(persistentStorage);

/**
 * A channel with its server, from the channel lists of all servers loaded so far, so a
 * server's mutes and overrides hold while another server is open.
 */
export function findChannel(
  state: Pick<ClientState, "channels" | "channelsByServer">,
  channelId: string,
): KnownChannel | null {
  for (const [serverId, channels] of Object.entries(state.channelsByServer)) {
    const channel = channels.find((c) => c.id === channelId);
    if (channel) return { channel, serverId };
  }
  const channel: Channel | undefined = state.channels.find((c) => c.id === channelId);
  return channel ? { channel, serverId: channel.server_id } : null;
}

/**
 * A notification was clicked: the window comes forward with the channel open and no
 * longer unread. A channel of another server opens with its server, so the list beside
 * it is its own.
 */
export function openNotifiedChannel(channelId: string): void {
  globalThis.focus?.();
  const state = clientStore.getState();
  const known = findChannel(state, channelId);
  if (known && known.serverId !== state.activeServerId)
    navigation.chooseServer(known.serverId, { showServerZone: true });
  else if (state.activeZone !== "server") state.setActiveZone("server");
  navigation.selectChannel(known?.channel ?? { id: channelId, channel_type: "text" });
}

/** The open mute menu: its target and where it stands. */
export const muteMenu = createLocalStore<{ open: { target: Target; x: number; y: number } | null }>(
  { open: null },
);

export const openMuteMenu = (target: Target, x: number, y: number): void =>
  muteMenu.setState({ open: { target, x, y } });

export const closeMuteMenu = (): void => muteMenu.setState({ open: null });

/**
 * The time the mute marks are drawn for; it moves with every sweep, so a drawn mute
 * never outlives its removal by more than one sweep.
 */
export const muteClock = createLocalStore<{ now: number }>({ now: Date.now() });

export const tickMuteClock = (now: number = Date.now()): void => muteClock.setState({ now });
