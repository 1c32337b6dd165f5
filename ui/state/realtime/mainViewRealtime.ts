/**
 * The realtime connection wired to the client: the client store (messages, pins,
 * presence, notice line) and the effects other features plug in.
 */
import { websocketUrl } from "../../api/endpoints";
import { noticeLine } from "../notice";
import { sessionLifecycle } from "../session";
import { clientStore, onAccessTokenChange } from "../store";
import { systemTimers } from "../timers";
import { pluggedEffects } from "./effects";
import type { RealtimeEffects } from "./handler";
import { startRealtime } from "./realtime";
import { useConnectionState } from "./status";

const accessToken = () => clientStore.getState().session?.accessToken ?? null;

const effects: RealtimeEffects = {
  updatePins(change) {
    const { pins, setPins } = clientStore.getState();
    const next = change(pins);
    if (next !== pins) setPins([...next]);
  },
  updatePresence(change) {
    const { presence, setPresence } = clientStore.getState();
    const next = change(presence);
    if (next !== presence) setPresence({ ...next });
  },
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
      current: () => clientStore.getState().notice,
      show: (text) => noticeLine.show(text),
      clear: () => noticeLine.clear(),
    },
    store: {
      activeChannelId: () => clientStore.getState().activeChannelId,
      userId: () => clientStore.getState().user?.id ?? null,
      upsertMessage: (message) => clientStore.getState().upsertMessage(message),
      updateMessage: (message) => clientStore.getState().updateMessage(message),
      removeMessage: (id) => clientStore.getState().removeMessage(id),
    },
    effects,
    onSessionEnded: (token) => sessionLifecycle.sessionEnded(token),
  });
}
