import { lazyPart } from "../view/lazyPart";
import "./emoji-picker.css";

export interface EmojiPickerProps {
  /** What choosing an emoji does; the picker itself records no recents. */
  onPick: (emoji: string) => void;
}

/**
 * The emoji panel: a search field over the recent list and the five categories. It comes
 * with the catalogue in its own file the first time it opens; meanwhile its empty box.
 */
export const EmojiPicker = lazyPart<EmojiPickerProps>(
  () => import("./EmojiPanel").then((m) => m.default),
  <div className="emoji-picker" aria-busy="true" />,
);
