/** How channels are named, labelled and chosen in the channel panel. */
import type { Channel, ChannelType, Role } from "../api/records";
import { shortName } from "../components/shortName";

/** Names longer than this are cut in the channel list (the whole name is the tooltip). */
export const CHANNEL_NAME_VISIBLE = 8;

/** The channel list's form of a name: at most 8 characters, then "…" when cut. */
export function shortChannelName(name: string): string {
  return shortName(name, CHANNEL_NAME_VISIBLE);
}

/** Slow-mode delays offered, in seconds. */
export const SLOWMODE_CHOICES = [0, 5, 10, 30, 60, 300, 900, 3600] as const;

/** "Выключен", "5 сек", "1 мин", "1 ч": the slow-mode dialog's label of a delay. */
export function slowmodeLabel(seconds: number): string {
  if (seconds <= 0) return "Выключен";
  if (seconds >= 3600) return `${Math.round(seconds / 3600)} ч`;
  if (seconds >= 60) return `${Math.round(seconds / 60)} мин`;
  return `${seconds} сек`;
}

/** Title of the creation dialog for a channel type. */
export function creationTitle(type: ChannelType): string {
  if (type === "voice") return "Голосовой канал";
  if (type === "category") return "Категория";
  return "Текстовый канал";
}

/** Roles a channel may be restricted to: every role but the one for all members. */
export function restrictableRoles(roles: readonly Role[]): Role[] {
  return roles.filter((role) => role.name !== "@everyone");
}

/**
 * The channel to show after `deletedId` left the list: unchanged unless the deleted one
 * was active; then the first text channel, else the first remaining channel of any type
 * (a category included), else none.
 */
export function activeAfterDelete(
  remaining: readonly Pick<Channel, "id" | "channel_type">[],
  deletedId: string,
  activeId: string | null,
): string | null {
  if (activeId !== deletedId) return activeId;
  return (remaining.find((c) => c.channel_type === "text") ?? remaining[0])?.id ?? null;
}

/**
 * The list after dropping `draggedId` onto `targetId`: the dragged channel is taken out
 * and put in at the index the target had before, so dragging down lands after the
 * target and dragging up before it. Every channel gets its new index as `position`.
 * Null when nothing would change (no drag, dropped on itself, an id not in the list).
 */
export function moveChannel<T extends { id: string; position: number }>(
  channels: readonly T[],
  draggedId: string | null,
  targetId: string,
): T[] | null {
  if (draggedId === null || draggedId === targetId) return null;
  const from = channels.findIndex((c) => c.id === draggedId);
  const to = channels.findIndex((c) => c.id === targetId);
  if (from < 0 || to < 0) return null;
  const next = [...channels];
  const [dragged] = next.splice(from, 1);
  next.splice(to, 0, dragged);
  return next.map((channel, index) => ({ ...channel, position: index }));
}
