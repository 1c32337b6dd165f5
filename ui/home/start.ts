/**
 * What the home zone starts with the main view: live direct messages and new
 * conversations, unread marks that go once a conversation is in view, and the friends
 * page that starts afresh whenever a conversation closes, and nothing of the home zone
 * kept past a logout.
 */
import type { LocalStore } from "../state/localStore";
import { api } from "../api/endpoints";
import { plugRealtimeEffect } from "../state/realtime/effects";
import { clientStore, type ClientState } from "../state/store";
import { FRIENDS_PAGE_START, HOME_VIEW_START, homeView, type HomeView } from "./homeView";
import { forgetViewedUnread, receiveDmChannel, receiveDmMessage, type LiveDmDeps } from "./liveDms";

export function startHome(
  store: LocalStore<ClientState> = clientStore,
  view: LocalStore<HomeView> = homeView,
  listDms: LiveDmDeps["listDms"] = (token) => api.listDms(token),
): () => void {
  const unplugMessages = plugRealtimeEffect("receiveDmMessage", (dmId, message) =>
    receiveDmMessage({ store, listDms }, dmId, message),
  );
  const unplugChannels = plugRealtimeEffect("receiveDmChannel", (dm) =>
    receiveDmChannel(store, dm),
  );
  const stopFollowing = store.subscribe((state, previous) => {
    if (previous.session !== null && state.session === null) {
      view.setState(HOME_VIEW_START);
      return;
    }
    if (previous.openDmId !== null && state.openDmId === null) view.setState(FRIENDS_PAGE_START);
    if (state.openDmId !== previous.openDmId || state.activeZone !== previous.activeZone)
      forgetViewedUnread(state);
  });
  return () => {
    stopFollowing();
    unplugChannels();
    unplugMessages();
  };
}
