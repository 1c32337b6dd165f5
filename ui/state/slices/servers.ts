import type { Channel, Server } from "../../api/records";
import type { Slice } from "./slice";

/** The user's servers, their channels and what is active. */
export interface ServersFields {
  servers: Server[];
  /** Channels of the active server, in service order. */
  channels: Channel[];
  /** Every server's channel list loaded so far, by server id. */
  channelsByServer: Record<string, Channel[]>;
  activeServerId: string | null;
  activeChannelId: string | null;
}

export interface ServersActions {
  setServers(servers: Server[]): void;
  /** The active server's channels; they are also remembered as that server's list. */
  setChannels(channels: Channel[]): void;
  /** A server's channel list loaded in the background; the active one's replaces `channels`. */
  recordServerChannels(serverId: string, channels: Channel[]): void;
  /**
   * Makes a server active. Nothing of the previous server stays in its lists: its
   * channels, members and roles go, and so does its active channel, until the new
   * server's lists arrive (or at once from the lists loaded before).
   */
  setActiveServerId(id: string | null): void;
  setActiveChannelId(id: string | null): void;
}

/** The server a channel belongs to, among the channel lists loaded so far. */
export function serverOfChannel(
  channelsByServer: Record<string, readonly Channel[]>,
  channelId: string,
): string | null {
  for (const [serverId, channels] of Object.entries(channelsByServer)) {
    if (channels.some((c) => c.id === channelId)) return serverId;
  }
  return null;
}

export const serversSlice: Slice<ServersFields, ServersActions> = {
  name: "servers and channels",
  account: true,
  initial: (stored) => ({
    servers: [],
    channels: [],
    channelsByServer: {},
    activeServerId: stored.activeServerId,
    activeChannelId: stored.activeChannelId,
  }),
  actions: ({ set, get, persist }) => ({
    setServers: (servers) => set({ servers }),
    setChannels(channels) {
      const serverId = get().activeServerId;
      const known = get().channelsByServer;
      set({
        channels,
        channelsByServer: serverId ? { ...known, [serverId]: channels } : known,
      });
    },
    recordServerChannels(serverId, channels) {
      const channelsByServer = { ...get().channelsByServer, [serverId]: channels };
      if (get().activeServerId === serverId) set({ channels, channelsByServer });
      else set({ channelsByServer });
    },
    setActiveServerId(value) {
      const id = value || null;
      persist("activeServerId", id);
      const state = get();
      if (id === state.activeServerId) {
        set({ activeServerId: id });
        return;
      }
      const channelId = state.activeChannelId;
      const channelServer = channelId ? serverOfChannel(state.channelsByServer, channelId) : null;
      const leaveChannel = channelServer !== null && channelServer !== id;
      if (leaveChannel) persist("activeChannelId", null);
      set({
        activeServerId: id,
        channels: (id && state.channelsByServer[id]) || [],
        members: [],
        roles: [],
        ownMemberProfile: null,
        ...(leaveChannel ? { activeChannelId: null } : {}),
      });
    },
    setActiveChannelId(value) {
      const id = value || null;
      persist("activeChannelId", id);
      set({ activeChannelId: id });
    },
  }),
};
