import type { TokenPair } from "./records";

/** The stored session: exactly these two tokens. */
export interface Session {
  accessToken: string;
  refreshToken: string;
}

/** Persisted key of the session (JSON text). */
export const SESSION_KEY = "zelvo_session";

type Storage = {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
};

/** Builds a session from a token answer, replacing the whole earlier record. */
export function sessionFromTokens(pair: TokenPair): Session {
  return { accessToken: pair.access_token, refreshToken: pair.refresh_token };
}

/**
 * Reads the session at start: persistent storage first, else the window's storage
 * (from which a session is moved to persistent storage once). Undecodable text is
 * left where it lies; anything but an object with a non-empty `accessToken` is none.
 */
export function loadStoredSession(persistent: Storage, perWindow: Storage): Session | null {
  const text = persistent.getItem(SESSION_KEY) ?? perWindow.getItem(SESSION_KEY);
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  persistent.setItem(SESSION_KEY, JSON.stringify(value));
  perWindow.removeItem(SESSION_KEY);
  return asSession(value);
}

function asSession(value: unknown): Session | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const { accessToken, refreshToken } = value as Record<string, unknown>;
  if (typeof accessToken !== "string" || accessToken === "") return null;
  return { accessToken, refreshToken: typeof refreshToken === "string" ? refreshToken : "" };
}
