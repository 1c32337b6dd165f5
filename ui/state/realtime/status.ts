/**
 * What the connection dot shows: the connection's status and whether the web view
 * reports a network. The network state changes only this display, never the connection.
 */
import { createLocalStore, useLocalStore, type LocalStore } from "../localStore";
import type { RealtimeStatus } from "./connection";

export interface ConnectionState {
  status: RealtimeStatus;
  networkOnline: boolean;
  setStatus(status: RealtimeStatus): void;
  setNetworkOnline(online: boolean): void;
}

const connectionState: LocalStore<ConnectionState> = createLocalStore<ConnectionState>({
  status: "offline",
  networkOnline: typeof navigator === "undefined" ? true : navigator.onLine,
  setStatus: (status) => connectionState.setState({ status }),
  setNetworkOnline: (networkOnline) => connectionState.setState({ networkOnline }),
});

/** The dot's state in a component; `.getState()` for code that runs later. */
export const useConnectionState = Object.assign(
  <T>(selector: (state: ConnectionState) => T): T => useLocalStore(connectionState, selector),
  connectionState,
);

/** How the dot looks: always `offline` without a network. */
export function dotLook(status: RealtimeStatus, networkOnline: boolean): RealtimeStatus {
  return networkOnline ? status : "offline";
}

const TOOLTIPS: Record<RealtimeStatus, string> = {
  online: "Realtime",
  connecting: "Подключение",
  offline: "Нет realtime",
};

export function dotTooltip(status: RealtimeStatus, networkOnline: boolean): string {
  return networkOnline ? TOOLTIPS[status] : "Нет сети";
}

/**
 * Takes the web view's network state now and follows its online and offline events;
 * returns the function that stops following.
 */
export function followNetworkState(
  target: Pick<Window, "addEventListener" | "removeEventListener">,
  isOnline: () => boolean,
  report: (online: boolean) => void,
): () => void {
  const online = () => report(true);
  const offline = () => report(false);
  report(isOnline());
  target.addEventListener("online", online);
  target.addEventListener("offline", offline);
  return () => {
    target.removeEventListener("online", online);
    target.removeEventListener("offline", offline);
  };
}
