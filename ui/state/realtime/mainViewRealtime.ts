/**
 * The realtime connection wired to the client: the client store, the main view's pins,
 * presence and notice line, the unread list and mention counts, and the plugged effects.
 */
import { api, websocketUrl } from "../../api/endpoints";
import { refreshMentionCounts } from "../../messaging/unread/mentions";
import { unreadChannels } from "../../messaging/unread/unreadList";
import { mainViewStore } from "../mainView";
import { noticeLine } from "../notice";
import { clientStore, onAccessTokenChange } from "../store";
import { systemTimers } from "../timers";
import { pluggedEffects } from "./effects";
import type { RealtimeEffects } from "./handler";
import { startRealtime } from "./realtime";
import { useConnectionState } from "./status";

const accessToken = () => clientStore.getState().session?.accessToken ?? null;

/** Refetches the mention counts in the background; a failure leaves them as they were. */
export function refreshClientMentionCounts(): Promise<void> {
  return refreshMentionCounts({
    accessToken,
    fetchMentionCounts: (token) => api.mentionCounts(token),
    setMentionCounts: (counts) => clientStore.getState().setMentionCounts(counts),
  });
}

const effects: RealtimeEffects = {
  updatePins(change) {
    const { pins, setPins } = mainViewStore.getState();
    const next = change(pins);
    if (next !== pins) setPins([...next]);
  },
  updatePresence(change) {
    const { presence, setPresence } = mainViewStore.getState();
    const next = change(presence);
    if (next !== presence) setPresence({ ...next });
  },
  markUnread: (channelId) => unreadChannels.add(channelId),
  refreshMentionCounts: () => void refreshClientMentionCounts(),
  now: () => Date.now(),
  ...pluggedEffects,
};

/**
 * Starts the realtime connection for the main view: call once when the main view
 * starts; it follows every access-token change by itself. The result ends it (when the
 * main view ends).
 */
export function startMainViewRealtime(): () => void {
  return startRealtime({
    accessToken,
    onTokenChange: (listener) => onAccessTokenChange(clientStore, listener),
    address: (token) => websocketUrl(token),
    openSocket: (address) => new WebSocket(address),
    timers: systemTimers,
    log: console,
    setStatus: (status) => useConnectionState.getState().setStatus(status),
    setNetworkOnline: (online) => useConnectionState.getState().setNetworkOnline(online),
    network: { target: window, isOnline: () => navigator.onLine },
    notice: {
      current: () => mainViewStore.getState().notice,
      show: (text) => noticeLine.show(text),
      clear: () => noticeLine.clear(),
    },
    store: {
      activeChannelId: () => clientStore.getState().activeChannelId,
      messages: () => clientStore.getState().messages,
      userId: () => clientStore.getState().user?.id ?? null,
      setMessages: (messages) => clientStore.getState().setMessages(messages),
    },
    effects,
  });
}
