/**
 * The home zone's own state: the friends page (tab, add form), the DM input, the group
 * dialog and the profile card. It lives for the run; the friends page starts afresh
 * each time it is shown again after a conversation.
 */
import type { UserProfile } from "../api/records";
import { createLocalStore, type LocalStore } from "../state/localStore";

export type FriendsTab = "online" | "all" | "pending" | "blocked" | "add";

export interface AddNotice {
  kind: "success" | "error";
  text: string;
}

export interface HomeView {
  tab: FriendsTab;
  addInput: string;
  addNotice: AddNotice | null;
  addBusy: boolean;
  /** One text shared by every conversation; lost at exit. */
  dmText: string;
  groupDialogOpen: boolean;
  /** The profile shown in the card, or none. */
  profile: UserProfile | null;
}

export const FRIENDS_PAGE_START = {
  tab: "online",
  addInput: "",
  addNotice: null,
  addBusy: false,
} as const satisfies Partial<HomeView>;

/** Everything as at start: after a logout nothing of the last account stays. */
export const HOME_VIEW_START: HomeView = {
  ...FRIENDS_PAGE_START,
  dmText: "",
  groupDialogOpen: false,
  profile: null,
};

export const createHomeView = (): LocalStore<HomeView> =>
  createLocalStore<HomeView>(HOME_VIEW_START);

/** The home zone's state of this run. */
export const homeView: LocalStore<HomeView> = createHomeView();
