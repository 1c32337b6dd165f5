/**
 * The navigation aids start with the main view: the header's tools are filled, and the
 * window's keys work in every zone, also while typing in a text field.
 */
import { actionsStore } from "../actions/instance";
import { plugChatSlot } from "../view/slots";
import {
  navigationStore,
  openBookmarks,
  openSearch,
  openShortcuts,
  openSwitcher,
  toggleShortcuts,
} from "./instance";
import { keyAction } from "./navigation";

/**
 * Escape, wherever it is pressed, closes the message menu and picker, the quick switcher,
 * the bookmarks and the shortcuts dialog (queries stay). The message search is not among
 * them: it closes on an Escape pressed inside it, so an Escape meant for what lies over
 * it (the switcher, the shortcuts) leaves it open.
 */
export function closeOnEscape(): void {
  actionsStore.setState({ menu: null, picker: null });
  navigationStore.setState({
    switcherOpen: false,
    bookmarksOpen: false,
    shortcutsOpen: false,
  });
}

export function onWindowKey(event: KeyboardEvent): void {
  switch (keyAction(event)) {
    case "escape":
      closeOnEscape();
      return;
    case "switcher":
      event.preventDefault();
      openSwitcher();
      return;
    case "shortcuts":
      event.preventDefault();
      toggleShortcuts();
      return;
    case null:
      return;
  }
}

export function startNavigation(
  target: Pick<Window, "addEventListener" | "removeEventListener"> = window,
): () => void {
  // Capturing: the composer's own key handling never sees Ctrl+K first.
  target.addEventListener("keydown", onWindowKey, true);
  const stops = [
    plugChatSlot("openQuickSwitcher", openSwitcher),
    plugChatSlot("openSearch", openSearch),
    plugChatSlot("openBookmarks", openBookmarks),
    plugChatSlot("openShortcuts", openShortcuts),
  ];
  return () => {
    target.removeEventListener("keydown", onWindowKey, true);
    stops.forEach((stop) => stop());
  };
}
