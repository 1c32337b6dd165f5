/**
 * Unread and mention tracking bound to the client store, for the screens that show it
 * (channel rows, rail buttons, the chat header's menu, notifications), and the realtime
 * effects it plugs in: a message in another channel marks it unread and the mention
 * counts are fetched again.
 */
import { useMemo } from "react";
import { api } from "../api/endpoints";
import type { Channel } from "../api/records";
import { createLocalStore, useLocalStore } from "../state/localStore";
import { plugRealtimeEffect } from "../state/realtime/effects";
import { frameHooks } from "../state/startup/hooks";
import { clientStore, useClientStore, type ClientState } from "../state/store";
import {
  markActiveChannelRead,
  markActiveChannelUnread,
  mentionCountFor,
  refreshMentionCounts,
  unseenCounts,
  updateSeen,
  zeroMentionCount,
  type ReadMarkDeps,
  type SeenMentions,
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

/**
 * What the reader has read: the channel whose newest messages are loaded in view (or
 * none), and the mentions seen per channel (see {@link updateSeen}).
 */
const reading = createLocalStore<{ openChannelId: string | null; seen: SeenMentions }>({
  openChannelId: null,
  seen: {},
});

/** The mention counts as the reader sees them, mentions read in the open channel left out. */
function visibleCounts(s: Pick<ClientState, "mentionCounts">, seen: SeenMentions) {
  return unseenCounts(s.mentionCounts, seen);
}

/**
 * Plugs the unread effects of realtime events in, and follows reading: a channel that is
 * opened stops being unread, and once its newest messages are loaded its mentions are
 * read. Returns the way to unplug it all.
 */
export function startUnreadTracking(): () => void {
  const unplugMark = plugRealtimeEffect("markUnread", (channelId) => state().markUnread(channelId));
  const unplugCounts = plugRealtimeEffect(
    "refreshMentionCounts",
    () => void refreshClientMentionCounts(),
  );

  const followSeen = () => {
    const { openChannelId, seen } = reading.getState();
    const open = openChannelId === state().activeChannelId ? openChannelId : null;
    const next = updateSeen(seen, state().mentionCounts, open);
    if (next !== seen) reading.setState({ seen: next });
  };

  // However a channel becomes the open one (the list, a server switch, the start), it is
  // no longer news.
  const onChannel = (channelId: string | null) => {
    reading.setState({ openChannelId: null });
    if (channelId) state().forgetUnread(channelId);
  };
  // Loading the newest messages told the service they are read; the count the client
  // holds is from before, so it goes at once.
  const onLoaded = (channelId: string) => {
    if (channelId !== state().activeChannelId) return;
    state().forgetUnread(channelId);
    const counts = state().mentionCounts;
    if (counts.some((c) => c.channel_id === channelId && c.count !== 0))
      state().setMentionCounts(zeroMentionCount(counts, channelId));
    reading.setState({ openChannelId: channelId });
    followSeen();
  };
  frameHooks.activeChannelChanged.add(onChannel);
  frameHooks.messagesLoaded.add(onLoaded);
  const unsubscribe = clientStore.subscribe((now, before) => {
    if (
      now.mentionCounts !== before.mentionCounts ||
      now.activeChannelId !== before.activeChannelId
    )
      followSeen();
    // Another account's channels are none of this one's.
    if (now.session === null && before.session !== null)
      reading.setState({ openChannelId: null, seen: {} });
  });

  return () => {
    unplugMark();
    unplugCounts();
    frameHooks.activeChannelChanged.delete(onChannel);
    frameHooks.messagesLoaded.delete(onLoaded);
    unsubscribe();
    reading.setState({ openChannelId: null, seen: {} });
  };
}

/** What a channel row shows at its right end, and whether its name is bold. */
/** The mention counts as the reader sees them, for screens beside the channel rows. */
export function useVisibleMentionCounts() {
  const seen = useLocalStore(reading, (r) => r.seen);
  const counts = useClientStore((s) => s.mentionCounts);
  return useMemo(() => unseenCounts(counts, seen), [counts, seen]);
}

export function useChannelMarks(channelId: string): { count: number; unread: boolean } {
  const seen = useLocalStore(reading, (r) => r.seen);
  const count = useClientStore((s) => mentionCountFor(visibleCounts(s, seen), channelId));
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
  const rawCounts = useClientStore((s) => s.mentionCounts);
  const seen = useLocalStore(reading, (r) => r.seen);
  const unread = useClientStore((s) => s.unreadChannelIds);
  return useMemo(
    () =>
      serverSummaries(
        servers,
        loadedChannels({ channels, channelsByServer }),
        unseenCounts(rawCounts, seen),
        unread,
      ),
    [servers, channels, channelsByServer, rawCounts, seen, unread],
  );
}
