/** Message markup: the renderer (text and time → elements) and its React view. */
export { MessageMarkup } from "./MessageMarkup";
export { renderMarkup } from "./render";
export type { InlineNode, ListItem, MarkupNode, TimestampStyle } from "./nodes";
