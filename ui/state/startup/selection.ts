/** Picking the active channel from a freshly loaded channel list. */

/**
 * The channel to show: the current one when it is listed and not a category, otherwise
 * the first text channel, otherwise the first channel that is not a category (a voice
 * channel shows its text chat), otherwise none.
 */
export function chooseActiveChannel(
  channels: readonly { id: string; channel_type: string }[],
  currentId: string | null,
): string | null {
  const selectable = channels.filter((c) => c.channel_type !== "category");
  if (currentId !== null && selectable.some((c) => c.id === currentId)) return currentId;
  return (selectable.find((c) => c.channel_type === "text") ?? selectable[0])?.id ?? null;
}
