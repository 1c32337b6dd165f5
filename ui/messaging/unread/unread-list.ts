/**
 * The unread list: ids of channels (of any server, or direct conversations) in which a
 * message arrived while another channel was open. Kept across restarts; the whole list
 * is written back after every change.
 */
import { useSyncExternalStore } from "react";

export const UNREAD_KEY = "zelvo_unread_channels";

type StorageLike = Pick<Storage, "getItem" | "setItem">;

/** A missing, unreadable or non-array value is empty; entries that are not texts drop out. */
export function readUnreadList(storage: StorageLike | null): string[] {
  let value: unknown;
  try {
    value = JSON.parse(storage?.getItem(UNREAD_KEY) ?? "null");
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return [...new Set(value.filter((v): v is string => typeof v === "string"))];
}

export interface UnreadList {
  ids(): readonly string[];
  has(channelId: string): boolean;
  /** Adds the channel unless it is there. */
  add(channelId: string): void;
  remove(channelId: string): void;
  subscribe(listener: () => void): () => void;
}

export function createUnreadList(storage: StorageLike | null): UnreadList {
  let ids: readonly string[] = readUnreadList(storage);
  const listeners = new Set<() => void>();

  const replace = (next: readonly string[]) => {
    ids = next;
    try {
      storage?.setItem(UNREAD_KEY, JSON.stringify(next));
    } catch {
      // Storage full or refused: the list still works for this run.
    }
    for (const listener of [...listeners]) listener();
  };

  return {
    ids: () => ids,
    has: (channelId) => ids.includes(channelId),
    add(channelId) {
      if (!ids.includes(channelId)) replace([...ids, channelId]);
    },
    remove(channelId) {
      if (ids.includes(channelId)) replace(ids.filter((id) => id !== channelId));
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

function browserStorage(): StorageLike | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The client's one unread list, loaded once when the code starts. */
export const unreadChannels: UnreadList = createUnreadList(browserStorage());

/** The unread ids for a component; it re-draws when they change. */
export function useUnreadChannels(list: UnreadList = unreadChannels): readonly string[] {
  return useSyncExternalStore(list.subscribe, list.ids);
}
