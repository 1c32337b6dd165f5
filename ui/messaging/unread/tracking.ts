/**
 * Unread and mention tracking bound to the client store, for the screens that show it
 * (channel rows, rail buttons, the chat header's menu, notifications).
 */
import { useMemo } from "react";
import type { MentionCount } from "../../api/records";
import { frameHooks } from "../../state/startup/hooks";
import { clientStore, useClientStore } from "../../state/store";
import {
  markActiveChannelRead,
  markActiveChannelUnread,
  mentionCountFor,
  type ReadMarkDeps,
} from "./mentions";
import { serverSummaries, type ServerSummary } from "./summary";
import { unreadChannels, useUnreadChannels } from "./unreadList";

const readMarkDeps: ReadMarkDeps = {
  activeChannelId: () => clientStore.getState().activeChannelId,
  mentionCounts: () => clientStore.getState().mentionCounts,
  setMentionCounts: (counts: MentionCount[]) => clientStore.getState().setMentionCounts(counts),
  unread: unreadChannels,
};

/** "Отметить прочитанным" of the chat header's menu. */
export const markActiveRead = (): void => markActiveChannelRead(readMarkDeps);

/** "Отметить непрочитанным" of the chat header's menu. */
export const markActiveUnread = (): void => markActiveChannelUnread(readMarkDeps);

/** A channel was selected, or its notification clicked: it is no longer unread. */
export const forgetUnread = (channelId: string): void => unreadChannels.remove(channelId);

// Selecting a channel in the list (or the quick switcher) takes it off the unread list.
frameHooks.channelSelected.add(forgetUnread);

/** What a channel row shows at its right end, and whether its name is bold. */
export function useChannelMarks(channelId: string): { count: number; unread: boolean } {
  const count = useClientStore((s) => mentionCountFor(s.mentionCounts, channelId));
  const unread = useUnreadChannels().includes(channelId);
  return { count, unread };
}

/** The rail's summary per server id. */
export function useServerSummaries(): Map<string, ServerSummary> {
  const servers = useClientStore((s) => s.servers);
  const channels = useClientStore((s) => s.channels);
  const counts = useClientStore((s) => s.mentionCounts);
  const unread = useUnreadChannels();
  return useMemo(
    () => serverSummaries(servers, channels, counts, unread),
    [servers, channels, counts, unread],
  );
}
