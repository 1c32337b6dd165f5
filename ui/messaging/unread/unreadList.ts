/**
 * The unread list: ids of channels (of any server, or direct conversations) in which a
 * message arrived while another channel was open. Kept across restarts; the whole list
 * is written back after every change.
 */
import { useSyncExternalStore } from "react";
import { KEYS } from "../../state/keys";
import { readTextList } from "../../state/settings";
import { persistentStorage, type SettingsStorage } from "../../state/storage";

export const UNREAD_KEY = KEYS.unreadChannels;

type StorageLike = Pick<SettingsStorage, "getItem" | "setItem">;

/**
 * A missing, unreadable or non-array value is empty; entries that are not texts drop
 * out, and so do repeats, since each channel is listed at most once.
 */
export function readUnreadList(storage: StorageLike): string[] {
  return [...new Set(readTextList(UNREAD_KEY, storage))];
}

export interface UnreadList {
  ids(): readonly string[];
  has(channelId: string): boolean;
  /** Adds the channel unless it is there. */
  add(channelId: string): void;
  remove(channelId: string): void;
  subscribe(listener: () => void): () => void;
}

export function createUnreadList(storage: StorageLike): UnreadList {
  let ids: readonly string[] = readUnreadList(storage);
  const listeners = new Set<() => void>();

  const replace = (next: readonly string[]) => {
    ids = next;
    try {
      storage.setItem(UNREAD_KEY, JSON.stringify(next));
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

/** The client's one unread list, loaded once when the code starts. */
export const unreadChannels: UnreadList = createUnreadList(persistentStorage);

/** The unread ids for a component; it re-draws when they change. */
export function useUnreadChannels(list: UnreadList = unreadChannels): readonly string[] {
  return useSyncExternalStore(list.subscribe, list.ids);
}
