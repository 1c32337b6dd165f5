/** Emoji: name search, the recent list, the picker panel and the catalogue loaded with it. */
export { EMOJI_NAME_INDEX } from "./names";
export type { EmojiNames } from "./names";
export type { EmojiCategory } from "./catalogue";
export { EmojiPicker } from "./EmojiPicker";
export { loadCatalogue, useCatalogue } from "./load";
export { RECENT_EMOJI_KEY, RECENT_EMOJI_LIMIT, recentEmoji, recordEmoji } from "./recent";
export { SEARCH_LIMIT, searchEmoji } from "./search";
