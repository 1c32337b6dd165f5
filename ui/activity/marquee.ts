/** How much wider than its space a text may be before it scrolls instead of being cut. */
export const MARQUEE_SLACK_PX = 2;

/** Whether a text of `textWidth` px scrolls in a space of `spaceWidth` px. */
export function overflowsBy(textWidth: number, spaceWidth: number): boolean {
  return textWidth - spaceWidth > MARQUEE_SLACK_PX;
}
