/** Emoji: the catalogue, name search, recent list and the picker panel. */
export { ALL_EMOJI, EMOJI_CATEGORIES, EMOJI_NAME_INDEX } from "./catalogue";
export type { EmojiCategory, EmojiNames } from "./catalogue";
export { EmojiPicker } from "./EmojiPicker";
export { RECENT_EMOJI_KEY, RECENT_EMOJI_LIMIT, recentEmoji, recordEmoji } from "./recent";
export { SEARCH_LIMIT, searchEmoji } from "./search";
