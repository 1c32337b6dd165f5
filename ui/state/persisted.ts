/**
 * The client store's persisted fields, one row each: the key, how the value is read at
 * start and how it is written by the field's setter. A stored value that cannot be
 * read gives the field's default; nothing stored can stop the start.
 */
import type { PresenceStatus } from "../api/records";
import { loadStoredSession, type Session } from "../api/session";
import { readThemeMode, type ThemeMode } from "../components/theme";
import { isAccountKey, KEYS } from "./keys";
import { isPresenceStatus, readTextList } from "./settings";
import type { SettingsStorage } from "./storage";

/** What the user is doing, shown before the activity text. */
export type ActivityMode = "playing" | "listening" | "watching";

/** Longest custom status or activity text, in UTF-16 code units. */
export const STATUS_TEXT_LIMIT = 64;

/** Where the store keeps its persisted fields. */
export interface StoreStorage {
  persistent: SettingsStorage;
  /** Per-window storage, read once for a session left there by older builds. */
  perWindow: SettingsStorage;
}

/** The values of the persisted fields. */
export interface PersistedValues {
  session: Session | null;
  themeMode: ThemeMode;
  presenceStatus: PresenceStatus;
  customStatus: string;
  activityMode: ActivityMode;
  activityText: string;
  activeServerId: string | null;
  activeChannelId: string | null;
  /** Channels (of any server, or direct conversations) with news the user has not seen. */
  unreadChannelIds: readonly string[];
}

export type PersistedField = keyof PersistedValues;

interface Row<V> {
  key: string;
  read(storage: StoreStorage): V;
  write(storage: SettingsStorage, value: V): void;
}

function isActivityMode(value: unknown): value is ActivityMode {
  return value === "playing" || value === "listening" || value === "watching";
}

/** Cuts to the limit in code units, so an emoji may be split between its two halves. */
export function cutStatusText(text: string): string {
  return text.slice(0, STATUS_TEXT_LIMIT);
}

const text = (key: string): Row<string> => ({
  key,
  read: ({ persistent }) => persistent.getItem(key) ?? "",
  write: (storage, value) => storage.setItem(key, value),
});

// A status text that is blank after the cut is not kept: the key goes.
const statusText = (key: string): Row<string> => ({
  key,
  read: ({ persistent }) => cutStatusText(persistent.getItem(key) ?? ""),
  write: (storage, value) => {
    if (value.trim() === "") storage.removeItem(key);
    else storage.setItem(key, value);
  },
});

const id = (key: string): Row<string | null> => ({
  key,
  read: ({ persistent }) => persistent.getItem(key) || null,
  write: (storage, value) => {
    if (value) storage.setItem(key, value);
    else storage.removeItem(key);
  },
});

const choice = <V extends string>(
  key: string,
  is: (v: unknown) => v is V,
  fallback: V,
): Row<V> => ({
  ...text(key),
  read: ({ persistent }) => {
    const stored = persistent.getItem(key);
    return is(stored) ? stored : fallback;
  },
});

export const PERSISTED: { [F in PersistedField]: Row<PersistedValues[F]> } = {
  session: {
    key: KEYS.session,
    read: ({ persistent, perWindow }) => loadStoredSession(persistent, perWindow),
    write: (storage, session) => {
      if (session) storage.setItem(KEYS.session, JSON.stringify(session));
      else storage.removeItem(KEYS.session);
    },
  },
  themeMode: {
    key: KEYS.theme,
    read: ({ persistent }) => readThemeMode(persistent),
    write: (storage, mode) => storage.setItem(KEYS.theme, mode),
  },
  presenceStatus: choice(KEYS.presenceStatus, isPresenceStatus, "online"),
  customStatus: statusText(KEYS.customStatus),
  activityMode: choice(KEYS.activityMode, isActivityMode, "playing"),
  activityText: statusText(KEYS.activityText),
  activeServerId: id(KEYS.activeServerId),
  activeChannelId: id(KEYS.activeChannelId),
  unreadChannelIds: {
    key: KEYS.unreadChannels,
    // Each channel is listed at most once, so repeats drop out with the non-texts.
    read: ({ persistent }) => [...new Set(readTextList(KEYS.unreadChannels, persistent))],
    write: (storage, ids) => storage.setItem(KEYS.unreadChannels, JSON.stringify(ids)),
  },
};

/** Every persisted field as read from storage. */
export function readPersisted(storage: StoreStorage): PersistedValues {
  const read = <F extends PersistedField>(field: F) => PERSISTED[field].read(storage);
  return {
    session: read("session"),
    themeMode: read("themeMode"),
    presenceStatus: read("presenceStatus"),
    customStatus: read("customStatus"),
    activityMode: read("activityMode"),
    activityText: read("activityText"),
    activeServerId: read("activeServerId"),
    activeChannelId: read("activeChannelId"),
    unreadChannelIds: read("unreadChannelIds"),
  };
}

/** The storage as it reads once the account's keys are gone. */
export function withoutAccountKeys(storage: SettingsStorage): SettingsStorage {
  return {
    getItem: (key) => (isAccountKey(key) ? null : storage.getItem(key)),
    setItem: () => undefined,
    removeItem: () => undefined,
  };
}
