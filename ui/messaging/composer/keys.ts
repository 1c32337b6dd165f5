/** What a key pressed in the composer's field does. */

export type KeyAction = "accept-suggestion" | "clear-suggestions" | "send" | "type";

export interface ComposerKey {
  key: string;
  shiftKey: boolean;
  /** True while an input method is composing a character: its Enter confirms the character. */
  isComposing: boolean;
}

/**
 * Enter sends and Shift+Enter starts a new line (the field's own behaviour, so code
 * blocks can be typed). While emoji suggestions are shown, Tab or Enter takes the first
 * and Escape closes them.
 */
export function keyAction(event: ComposerKey, suggestionsShown: boolean): KeyAction {
  if (event.isComposing) return "type";
  if (suggestionsShown) {
    if (event.key === "Tab" || (event.key === "Enter" && !event.shiftKey))
      return "accept-suggestion";
    if (event.key === "Escape") return "clear-suggestions";
  }
  if (event.key === "Enter" && !event.shiftKey) return "send";
  return "type";
}
