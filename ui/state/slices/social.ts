import type { BlockedUser, DmChannel, DmMessage, Friend, FriendRequest } from "../../api/records";
import type { Slice } from "./slice";

/** The home zone's people: friends, requests, blocks and direct conversations. */
export interface SocialFields {
  friends: Friend[];
  friendRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  dmChannels: DmChannel[];
  /** The open direct conversation, or none. */
  openDmId: string | null;
  /** Messages of the open direct conversation. */
  dmMessages: DmMessage[];
}

export interface SocialActions {
  setFriends(friends: Friend[]): void;
  setFriendRequests(requests: FriendRequest[]): void;
  setBlockedUsers(blocked: BlockedUser[]): void;
  setDmChannels(channels: DmChannel[]): void;
  setOpenDmId(id: string | null): void;
  setDmMessages(messages: DmMessage[]): void;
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
  }),
  actions: ({ set }) => ({
    setFriends: (friends) => set({ friends }),
    setFriendRequests: (friendRequests) => set({ friendRequests }),
    setBlockedUsers: (blockedUsers) => set({ blockedUsers }),
    setDmChannels: (dmChannels) => set({ dmChannels }),
    setOpenDmId: (openDmId) => set({ openDmId }),
    setDmMessages: (dmMessages) => set({ dmMessages }),
  }),
};
