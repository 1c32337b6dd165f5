/** The unread marks as the channel list and the rail take them from the screen that composes them. */
import { useCallback, type ReactNode } from "react";
import { useClientStore } from "../state/store";
import { mentionCountFor } from "./mentions";
import { useServerSummaries, useVisibleMentionCounts } from "./tracking";
import { ChannelUnreadMark, RailUnreadMark, UNREAD_NAME_CLASS } from "./UnreadMarks";

/** Per channel: whether its name is bold, and its mention count or unread mark. */
export function useChannelRowMarks(): (channelId: string) => {
  unread: boolean;
  nameClass: string;
  mark: ReactNode;
} {
  const counts = useVisibleMentionCounts();
  const unreadIds = useClientStore((s) => s.unreadChannelIds);
  return useCallback(
    (channelId: string) => {
      const count = mentionCountFor(counts, channelId);
      const unread = unreadIds.includes(channelId);
      return {
        unread,
        nameClass: UNREAD_NAME_CLASS,
        mark: <ChannelUnreadMark count={count} unread={unread} />,
      };
    },
    [counts, unreadIds],
  );
}

/** Per server: the mentions badge or unread dot of its rail button. */
export function useServerMarks(): (serverId: string) => ReactNode {
  const summaries = useServerSummaries();
  return useCallback(
    (serverId: string) => <RailUnreadMark summary={summaries.get(serverId)} />,
    [summaries],
  );
}
