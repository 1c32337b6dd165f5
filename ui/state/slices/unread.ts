import type { MentionCount } from "../../api/records";
import type { Slice } from "./slice";

/** What the user has not seen yet: mention counts and unread channels. */
export interface UnreadFields {
  mentionCounts: MentionCount[];
  /** Channels (of any server, or direct conversations) where news arrived; kept across restarts. */
  unreadChannelIds: readonly string[];
}

export interface UnreadActions {
  setMentionCounts(counts: MentionCount[]): void;
  /** Adds the channel to the unread list unless it is there. */
  markUnread(channelId: string): void;
  /** Takes the channel off the unread list. */
  forgetUnread(channelId: string): void;
}

export const unreadSlice: Slice<UnreadFields, UnreadActions> = {
  name: "unread",
  account: true,
  initial: (stored) => ({ mentionCounts: [], unreadChannelIds: stored.unreadChannelIds }),
  actions: ({ set, get, persist }) => {
    // The whole list is written back after every change.
    const replace = (unreadChannelIds: readonly string[]) => {
      persist("unreadChannelIds", unreadChannelIds);
      set({ unreadChannelIds });
    };
    return {
      setMentionCounts: (mentionCounts) => set({ mentionCounts }),
      markUnread(channelId) {
        const ids = get().unreadChannelIds;
        if (!ids.includes(channelId)) replace([...ids, channelId]);
      },
      forgetUnread(channelId) {
        const ids = get().unreadChannelIds;
        if (ids.includes(channelId)) replace(ids.filter((id) => id !== channelId));
      },
    };
  },
};
