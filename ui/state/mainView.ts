import { createStore, useStore, type StoreApi } from "zustand";
import type {
  BlockedUser,
  DmChannel,
  DmMessage,
  Friend,
  FriendRequest,
  Member,
  MemberProfile,
  PinnedMessage,
  PresenceStatus,
  Role,
} from "../api/records";
import { clientStore } from "./store";

/**
 * State of the main view that is not the client store's: the notice line, the session's
 * loading state, and the lists loaded for the home zone and the active server and
 * channel. Nothing here is persisted.
 */
export interface MainViewState {
  /** The one notice line for failures and short confirmations; `null` shows nothing. */
  notice: string | null;
  /** True while the profile load runs. */
  profileLoading: boolean;
  /** Why the last profile load failed, shown on the loading screen; `null` for none. */
  profileLoadError: string | null;

  friends: Friend[];
  friendRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  dmChannels: DmChannel[];
  /** The open direct conversation, or none. */
  openDmId: string | null;
  /** Messages of the open direct conversation. */
  dmMessages: DmMessage[];
  /** User id to presence value; users not listed are offline. */
  presence: Record<string, PresenceStatus>;
  /** Members, roles and own profile of the active server. */
  members: Member[];
  roles: Role[];
  ownMemberProfile: MemberProfile | null;
  /** Pinned messages of the active channel. */
  pins: PinnedMessage[];

  setNotice(notice: string | null): void;
  setProfileLoading(loading: boolean): void;
  setProfileLoadError(error: string | null): void;
  setFriends(friends: Friend[]): void;
  setFriendRequests(requests: FriendRequest[]): void;
  setBlockedUsers(blocked: BlockedUser[]): void;
  setDmChannels(channels: DmChannel[]): void;
  setOpenDmId(id: string | null): void;
  setDmMessages(messages: DmMessage[]): void;
  setPresence(presence: Record<string, PresenceStatus>): void;
  setMembers(members: Member[]): void;
  setRoles(roles: Role[]): void;
  setOwnMemberProfile(profile: MemberProfile | null): void;
  setPins(pins: PinnedMessage[]): void;
}

/** Creates the main view's state; `profileLoading` starts true when a session was stored. */
export function createMainViewStore(hasStoredSession: boolean): StoreApi<MainViewState> {
  return createStore<MainViewState>()((set) => ({
    notice: null,
    profileLoading: hasStoredSession,
    profileLoadError: null,
    friends: [],
    friendRequests: [],
    blockedUsers: [],
    dmChannels: [],
    openDmId: null,
    dmMessages: [],
    presence: {},
    members: [],
    roles: [],
    ownMemberProfile: null,
    pins: [],

    setNotice: (notice) => set({ notice }),
    setProfileLoading: (profileLoading) => set({ profileLoading }),
    setProfileLoadError: (profileLoadError) => set({ profileLoadError }),
    setFriends: (friends) => set({ friends }),
    setFriendRequests: (friendRequests) => set({ friendRequests }),
    setBlockedUsers: (blockedUsers) => set({ blockedUsers }),
    setDmChannels: (dmChannels) => set({ dmChannels }),
    setOpenDmId: (openDmId) => set({ openDmId }),
    setDmMessages: (dmMessages) => set({ dmMessages }),
    setPresence: (presence) => set({ presence }),
    setMembers: (members) => set({ members }),
    setRoles: (roles) => set({ roles }),
    setOwnMemberProfile: (ownMemberProfile) => set({ ownMemberProfile }),
    setPins: (pins) => set({ pins }),
  }));
}

/** The main view's state of this run. */
export const mainViewStore: StoreApi<MainViewState> = createMainViewStore(
  clientStore.getState().session !== null,
);

/** Reads a slice of the main view's state in a component; `.getState()` for later code. */
export const useMainView = Object.assign(
  <T>(selector: (state: MainViewState) => T): T => useStore(mainViewStore, selector),
  mainViewStore,
);
