import { EMOJI_NAME_INDEX } from "./names";

/** How many results the picker shows; the composer's suggestions ask for fewer. */
export const SEARCH_LIMIT = 40;

/**
 * Emoji whose names contain the query, in index order, at most `limit`. The query is
 * trimmed and lower-cased; nothing else is folded (е and ё differ) or removed (a colon
 * matches nothing).
 */
export function searchEmoji(query: string, limit = SEARCH_LIMIT): string[] {
  const needle = query.trim().toLowerCase();
  const found: string[] = [];
  if (needle === "") return found;
  for (const { emoji, names } of EMOJI_NAME_INDEX) {
    if (found.length >= limit) break;
    if (names.some((name) => name.toLowerCase().includes(needle))) found.push(emoji);
  }
  return found;
}
