/** Emoji suggestions while typing `:name` at the end of the text. */
import { searchEmoji } from "../emoji/search";

export const SUGGESTION_LIMIT = 8;

const TAIL = /(?:^|\s):([A-Za-z0-9_+-]{2,})$/;

/** The name being typed after a colon at the end of the text, or `null`. */
export function suggestionQuery(text: string): string | null {
  return TAIL.exec(text)?.[1] ?? null;
}

/** Up to 8 emoji for the typed name; none when no name is being typed. */
export function suggestionsFor(text: string): string[] {
  const query = suggestionQuery(text);
  return query === null ? [] : searchEmoji(query, SUGGESTION_LIMIT);
}

/** Replaces the colon and name at the end by the emoji (no space added). */
export function acceptSuggestion(text: string, emoji: string): string {
  const query = suggestionQuery(text);
  return query === null ? text : text.slice(0, text.length - query.length - 1) + emoji;
}
