import type { BlockedUser, DmChannel, DmMessage, Friend, FriendRequest } from "../../api/records";
import type { Slice } from "./slice";

/** The home zone's people: friends, requests, blocks and direct conversations. */
export interface SocialFields {
  friends: Friend[];
  friendRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  /** Conversations, the most recently opened or active first. */
  dmChannels: DmChannel[];
  /** The open direct conversation, or none. */
  openDmId: string | null;
  /** Messages of the open direct conversation, oldest first. */
  dmMessages: DmMessage[];
  /** Conversation id → messages that arrived live while it was not in view. */
  dmUnread: Record<string, number>;
}

export interface SocialActions {
  setFriends(friends: Friend[]): void;
  setFriendRequests(requests: FriendRequest[]): void;
  setBlockedUsers(blocked: BlockedUser[]): void;
  setDmChannels(channels: DmChannel[]): void;
  setOpenDmId(id: string | null): void;
  setDmMessages(messages: DmMessage[]): void;
  /** Puts a conversation first in the list, replacing the entry with its id. */
  putDmFirst(dm: DmChannel): void;
  /** Appends a message of the open conversation unless its id is there; says whether it did. */
  appendDmMessage(message: DmMessage): boolean;
  setDmUnread(unread: Record<string, number>): void;
}

export const socialSlice: Slice<SocialFields, SocialActions> = {
  name: "social",
  account: true,
  initial: () => ({
    friends: [],
    friendRequests: [],
    blockedUsers: [],
    dmChannels: [],
    openDmId: null,
    dmMessages: [],
    dmUnread: {},
  }),
  actions: ({ set, get }) => ({
    setFriends: (friends) => set({ friends }),
    setFriendRequests: (friendRequests) => set({ friendRequests }),
    setBlockedUsers: (blockedUsers) => set({ blockedUsers }),
    setDmChannels: (dmChannels) => set({ dmChannels }),
    setOpenDmId: (openDmId) => set({ openDmId }),
    setDmMessages: (dmMessages) => set({ dmMessages }),
    putDmFirst: (dm) =>
      set({ dmChannels: [dm, ...get().dmChannels.filter((c) => c.id !== dm.id)] }),
    appendDmMessage(message) {
      const { dmMessages } = get();
      if (dmMessages.some((m) => m.id === message.id)) return false;
      set({ dmMessages: [...dmMessages, message] });
      return true;
    },
    setDmUnread: (dmUnread) => set({ dmUnread }),
  }),
};
