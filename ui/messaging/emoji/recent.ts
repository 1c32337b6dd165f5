import { KEYS } from "../../state/keys";
import { readTextList, writeJson } from "../../state/settings";
import { persistentStorage, type SettingsStorage } from "../../state/storage";

/** Recently used emoji, most recent first, kept across restarts. */

export const RECENT_EMOJI_KEY = KEYS.recentEmojis;
export const RECENT_EMOJI_LIMIT = 24;

/**
 * The stored list, read afresh on each call. A missing or unreadable value, or one that
 * is not an array, reads as empty; entries that are not strings are dropped.
 */
export function recentEmoji(storage: SettingsStorage = persistentStorage): string[] {
  return readTextList(RECENT_EMOJI_KEY, storage);
}

/** Moves or adds an emoji to the front of the list and stores it at once. */
export function recordEmoji(emoji: string, storage: SettingsStorage = persistentStorage): string[] {
  const list = [emoji, ...recentEmoji(storage).filter((entry) => entry !== emoji)].slice(
    0,
    RECENT_EMOJI_LIMIT,
  );
  writeJson(RECENT_EMOJI_KEY, list, storage);
  return list;
}
