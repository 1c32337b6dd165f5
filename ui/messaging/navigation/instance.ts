/** The navigation aids of this run. */
import { useLocalStore } from "../../state/localStore";
import { createNavigationStore, toggleBookmark, type NavigationState } from "./navigation";

export const navigationStore = createNavigationStore();

export const useNavigation = <T>(select: (state: NavigationState) => T): T =>
  useLocalStore(navigationStore, select);

export const toggleBookmarkOf = (messageId: string): void =>
  toggleBookmark(navigationStore, messageId);

export const openSwitcher = (): void =>
  navigationStore.setState({ switcherOpen: true, searchOpen: false, bookmarksOpen: false });
export const openSearch = (): void =>
  navigationStore.setState({ searchOpen: true, switcherOpen: false, bookmarksOpen: false });
export const openBookmarks = (): void =>
  navigationStore.setState({ bookmarksOpen: true, switcherOpen: false, searchOpen: false });
export const openShortcuts = (): void => navigationStore.setState({ shortcutsOpen: true });
export const toggleShortcuts = (): void =>
  navigationStore.setState({ shortcutsOpen: !navigationStore.getState().shortcutsOpen });
