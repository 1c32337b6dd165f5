/**
 * Unread and mention tracking bound to the client store, for the screens that show it
 * (channel rows, rail buttons, the chat header's menu, notifications), and the realtime
 * effects it plugs in: a message in another channel marks it unread and the mention
 * counts are fetched again.
 */
import { useMemo } from "react";
import { api } from "../api/endpoints";
import type { Channel } from "../api/records";
import { plugRealtimeEffect } from "../state/realtime/effects";
import { clientStore, useClientStore, type ClientState } from "../state/store";
import {
  markActiveChannelRead,
  markActiveChannelUnread,
  mentionCountFor,
  refreshMentionCounts,
  type ReadMarkDeps,
} from "./mentions";
import { serverSummaries, type ServerSummary } from "./summary";

const state = () => clientStore.getState();

const readMarkDeps: ReadMarkDeps = {
  activeChannelId: () => state().activeChannelId,
  mentionCounts: () => state().mentionCounts,
  setMentionCounts: (counts) => state().setMentionCounts(counts),
  markUnread: (channelId) => state().markUnread(channelId),
  forgetUnread: (channelId) => state().forgetUnread(channelId),
};

/** "Отметить прочитанным" of the chat header's menu. */
export const markActiveRead = (): void => markActiveChannelRead(readMarkDeps);

/** "Отметить непрочитанным" of the chat header's menu. */
export const markActiveUnread = (): void => markActiveChannelUnread(readMarkDeps);

/** A channel's notification was clicked: it is no longer unread. */
export const forgetUnread = (channelId: string): void => state().forgetUnread(channelId);

/** Refetches the mention counts in the background; a failure leaves them as they were. */
export function refreshClientMentionCounts(): Promise<void> {
  return refreshMentionCounts({
    accessToken: () => state().session?.accessToken ?? null,
    fetchMentionCounts: (token) => api.mentionCounts(token),
    setMentionCounts: (counts) => state().setMentionCounts(counts),
  });
}

/** Plugs the unread effects of realtime events in; returns the way to unplug them. */
export function startUnreadTracking(): () => void {
  const unplugMark = plugRealtimeEffect("markUnread", (channelId) => state().markUnread(channelId));
  const unplugCounts = plugRealtimeEffect(
    "refreshMentionCounts",
    () => void refreshClientMentionCounts(),
  );
  return () => {
    unplugMark();
    unplugCounts();
  };
}

/** What a channel row shows at its right end, and whether its name is bold. */
export function useChannelMarks(channelId: string): { count: number; unread: boolean } {
  const count = useClientStore((s) => mentionCountFor(s.mentionCounts, channelId));
  const unread = useClientStore((s) => s.unreadChannelIds.includes(channelId));
  return { count, unread };
}

/** Every channel loaded so far, of every server; the active server's list wins. */
function loadedChannels(s: Pick<ClientState, "channelsByServer" | "channels">): Channel[] {
  const byId = new Map<string, Channel>();
  for (const list of Object.values(s.channelsByServer)) for (const c of list) byId.set(c.id, c);
  for (const c of s.channels) byId.set(c.id, c);
  return [...byId.values()];
}

/** The rail's summary per server id. */
export function useServerSummaries(): Map<string, ServerSummary> {
  const servers = useClientStore((s) => s.servers);
  const channels = useClientStore((s) => s.channels);
  const channelsByServer = useClientStore((s) => s.channelsByServer);
  const counts = useClientStore((s) => s.mentionCounts);
  const unread = useClientStore((s) => s.unreadChannelIds);
  return useMemo(
    () => serverSummaries(servers, loadedChannels({ channels, channelsByServer }), counts, unread),
    [servers, channels, channelsByServer, counts, unread],
  );
}
