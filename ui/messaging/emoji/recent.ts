/** Recently used emoji, most recent first, kept across restarts. */

export const RECENT_EMOJI_KEY = "zelvo_recent_emojis";
export const RECENT_EMOJI_LIMIT = 24;

type Store = Pick<Storage, "getItem" | "setItem">;

/**
 * The stored list, read afresh on each call. A missing or unreadable value, or one that
 * is not an array, reads as empty; entries that are not strings are dropped.
 */
export function recentEmoji(storage: Store = localStorage): string[] {
  let value: unknown;
  try {
    value = JSON.parse(storage.getItem(RECENT_EMOJI_KEY) ?? "null");
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter((entry): entry is string => typeof entry === "string");
}

/** Moves or adds an emoji to the front of the list and stores it at once. */
export function recordEmoji(emoji: string, storage: Store = localStorage): string[] {
  const list = [emoji, ...recentEmoji(storage).filter((entry) => entry !== emoji)].slice(
    0,
    RECENT_EMOJI_LIMIT,
  );
  storage.setItem(RECENT_EMOJI_KEY, JSON.stringify(list));
  return list;
}
