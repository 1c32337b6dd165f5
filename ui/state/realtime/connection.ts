/**
 * The realtime connection: one WebSocket per access token, its status, and reconnection
 * with a growing delay. It only listens; received texts go to `onMessage`.
 */
import { maskToken, maskTokenIn } from "./mask";

export type RealtimeStatus = "connecting" | "online" | "offline";

/** The part of a WebSocket the connection uses (the real one fits it). */
export type SocketLike = Pick<
  WebSocket,
  "readyState" | "onopen" | "onclose" | "onerror" | "onmessage" | "close"
>;

export interface Timers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface RealtimeLog {
  info(...parts: unknown[]): void;
  error(...parts: unknown[]): void;
}

export interface ConnectionDeps {
  /** The realtime address with the token in its query. */
  address(token: string): string;
  openSocket(address: string): SocketLike;
  timers: Timers;
  log: RealtimeLog;
  setStatus(status: RealtimeStatus): void;
  /** A socket opened: a pending failure notice may be taken back. */
  onOpened(): void;
  /** A socket failed: the user is told the connection is unavailable. */
  onFailed(): void;
  /** A text (or other payload) received on a live connection. */
  onMessage(data: unknown): void;
  /**
   * The service closed the connection because the token's session has ended or the
   * token has expired: the token is renewed once. Resolves true when the same token
   * should be tried again later (the renewal failed for another reason than the
   * account); a new token opens its own connection, and a refused one signs out.
   */
  onSessionEnded(token: string): Promise<boolean>;
}

/** Close code with which the service ends a connection whose token no longer counts. */
export const SESSION_ENDED_CLOSE_CODE = 4001;

export const FIRST_RECONNECT_DELAY_MS = 1_000;
export const MAX_RECONNECT_DELAY_MS = 15_000;

/** The delay after the current one: doubled, at most the ceiling. */
export function nextReconnectDelay(delay: number): number {
  return Math.min(delay * 2, MAX_RECONNECT_DELAY_MS);
}

/** One token's connection; once ended, nothing it receives has any effect. */
interface Link {
  token: string;
  ended: boolean;
  delay: number;
  socket: SocketLike | null;
  timer: unknown;
}

const CONNECTING = 0;
const CLOSED = 3;

export interface RealtimeConnection {
  /** Ends the current connection and, given a token, opens a new one with it. */
  start(token: string | null): void;
  /** Ends the current connection for good (logout, end of the main view). */
  stop(): void;
}

export function createRealtimeConnection(deps: ConnectionDeps): RealtimeConnection {
  let current: Link | null = null;

  const end = (link: Link | null) => {
    if (!link) return;
    link.ended = true;
    if (link.timer !== null) deps.timers.clearTimeout(link.timer);
    link.timer = null;
    const socket = link.socket;
    link.socket = null;
    if (!socket || socket.readyState === CLOSED) return;
    if (socket.readyState === CONNECTING) {
      // Closing a socket that is still connecting makes the web view log its address,
      // token included; let it finish opening and close it then.
      socket.onopen = () => socket.close();
      return;
    }
    socket.close();
  };

  const scheduleReconnect = (link: Link) => {
    link.timer = deps.timers.setTimeout(() => {
      link.timer = null;
      if (!link.ended) connect(link);
    }, link.delay);
    link.delay = nextReconnectDelay(link.delay);
  };

  const connect = (link: Link) => {
    const address = deps.address(link.token);
    const masked = maskToken(address);
    deps.log.info("[realtime] connecting to", masked);
    deps.setStatus("connecting");
    let socket: SocketLike;
    try {
      socket = deps.openSocket(address);
    } catch (err) {
      // The socket could not even be created (a malformed address): no close event will
      // follow, so this attempt counts as an error and a close at once.
      const text = err instanceof Error ? err.message : String(err);
      deps.log.error("[realtime] error", {
        readyState: CLOSED,
        url: masked,
        reason: maskTokenIn(text),
      });
      deps.setStatus("offline");
      deps.onFailed();
      scheduleReconnect(link);
      return;
    }
    link.socket = socket;
    // Events of a socket this link has already replaced or dropped are stale.
    const live = () => !link.ended && link.socket === socket;

    socket.onopen = () => {
      if (!live()) return;
      deps.log.info("[realtime] connected");
      link.delay = FIRST_RECONNECT_DELAY_MS;
      deps.setStatus("online");
      deps.onOpened();
    };
    socket.onclose = (event) => {
      if (!live()) return;
      link.socket = null;
      deps.log.info("[realtime] closed", {
        code: event.code,
        reason: event.reason,
        clean: event.wasClean,
      });
      deps.setStatus("offline");
      if (event.code !== SESSION_ENDED_CLOSE_CODE) {
        scheduleReconnect(link);
        return;
      }
      // The same token would only be turned away again.
      void deps.onSessionEnded(link.token).then((retry) => {
        if (retry && !link.ended && link.socket === null && link.timer === null)
          scheduleReconnect(link);
      });
    };
    socket.onerror = () => {
      if (!live()) return;
      deps.log.error("[realtime] error", { readyState: socket.readyState, url: masked });
      deps.setStatus("offline");
      deps.onFailed();
    };
    socket.onmessage = (event) => {
      if (!live()) return;
      deps.onMessage(event.data);
    };
  };

  return {
    start(token) {
      end(current);
      current = null;
      if (!token) {
        deps.setStatus("offline");
        return;
      }
      current = { token, ended: false, delay: FIRST_RECONNECT_DELAY_MS, socket: null, timer: null };
      connect(current);
    },
    stop() {
      end(current);
      current = null;
      deps.setStatus("offline");
    },
  };
}
