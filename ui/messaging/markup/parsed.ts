/**
 * Message texts are parsed once: a list draws the same texts again and again (scrolling,
 * channel switches, live edits of other rows), and only relative timestamps depend on the
 * moment of drawing. Those texts are parsed at each draw; all others are kept here.
 */
import type { MarkupNode } from "./nodes";
import { renderMarkup } from "./render";

/** How many parsed texts are kept; the oldest go first. */
export const PARSED_KEPT = 4_000;

const kept = new Map<string, MarkupNode[]>();

/** Whether a text may hold a relative timestamp, whose words change with the clock. */
export function followsClock(content: string): boolean {
  return content.includes(":R>");
}

/**
 * The elements of `content`: parsed once per text and zone unless the text follows the
 * clock. The answer is shared: callers must not change it.
 */
export function parsedMarkup(content: string, now: number, timeZone?: string): MarkupNode[] {
  if (followsClock(content)) return renderMarkup(content, now, { timeZone });
  const key = timeZone === undefined ? content : `${timeZone}\u0000${content}`;
  let nodes = kept.get(key);
  if (nodes) {
    // Most recently used last, so the first entry is always the one to drop.
    kept.delete(key);
  } else {
    nodes = renderMarkup(content, now, { timeZone });
    if (kept.size >= PARSED_KEPT) kept.delete(kept.keys().next().value!);
  }
  kept.set(key, nodes);
  return nodes;
}

/** How many texts are kept now (for tests). */
export const parsedCount = (): number => kept.size;
