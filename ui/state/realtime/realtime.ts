/**
 * Runs the realtime connection for the main view: opens it with the current access
 * token, reopens it on every token change, ends it on logout and when the main view
 * ends, keeps the connection dot's state, and applies every received event.
 */
import { createRealtimeConnection, type SocketLike, type Timers } from "./connection";
import { handleRealtimeText, type MessageStoreAccess, type RealtimeEffects } from "./handler";
import { followNetworkState } from "./status";
import type { RealtimeStatus } from "./connection";

/** Shown on the notice line while the connection cannot be opened. */
export const REALTIME_UNAVAILABLE = "Realtime-соединение недоступно";

export interface RealtimeEnv {
  accessToken(): string | null;
  /** Calls back with the new token (or none) whenever it changes; returns the unsubscribe. */
  onTokenChange(listener: (token: string | null) => void): () => void;
  address(token: string): string;
  openSocket(address: string): SocketLike;
  timers: Timers;
  log: Pick<Console, "info" | "error">;
  setStatus(status: RealtimeStatus): void;
  setNetworkOnline(online: boolean): void;
  /** The web view's network state and its online/offline events. */
  network: {
    target: Pick<Window, "addEventListener" | "removeEventListener">;
    isOnline(): boolean;
  };
  notice: { current(): string | null; show(text: string): void; clear(): void };
  store: MessageStoreAccess;
  effects: RealtimeEffects;
  /** The service ended the token's session: renew it once (see the connection). */
  onSessionEnded(token: string): Promise<boolean>;
}

/** Starts everything realtime for the main view; the result stops it all. */
export function startRealtime(env: RealtimeEnv): () => void {
  const connection = createRealtimeConnection({
    address: env.address,
    openSocket: env.openSocket,
    timers: env.timers,
    log: env.log,
    setStatus: env.setStatus,
    onOpened() {
      // Only the realtime failure text goes; anything shown since then stays.
      if (env.notice.current() === REALTIME_UNAVAILABLE) env.notice.clear();
    },
    onFailed: () => env.notice.show(REALTIME_UNAVAILABLE),
    onMessage: (data) => handleRealtimeText(data, env.store, env.effects),
    onSessionEnded: (token) => env.onSessionEnded(token),
  });
  const stopNetwork = followNetworkState(
    env.network.target,
    env.network.isOnline,
    env.setNetworkOnline,
  );
  const stopTokens = env.onTokenChange((token) => connection.start(token));
  connection.start(env.accessToken());
  return () => {
    stopTokens();
    stopNetwork();
    connection.stop();
  };
}
