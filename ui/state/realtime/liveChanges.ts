/**
 * Pure changes that live events make to the main view's lists and maps. Each returns a
 * new value (or the same one when nothing changes) so any store can hold the result.
 */
import type { Message, PinnedMessage, PresenceStatus } from "../../api/records";

/** Presence of other users: user id → presence value; an absent entry means offline. */
export type PresenceMap = Readonly<Record<string, PresenceStatus>>;

export interface Activity {
  activityName: string | null;
  streaming: boolean;
}

/** What other users play or stream: user id → activity. */
export type ActivityMap = Readonly<Record<string, Activity>>;

export interface TypingEntry {
  userId: string;
  username: string;
  /** Milliseconds since the epoch after which the entry is gone. */
  expiresAt: number;
}

/**
 * channel id → entries in the order users started typing. A list rather than a map
 * keyed by user id: numeric-looking keys would lose that order in a plain object.
 */
export type TypingEntries = Readonly<Record<string, readonly TypingEntry[]>>;

export const TYPING_TTL_MS = 8_000;

/** A new pin goes first, unless that message is already pinned. */
export function addPin(
  pins: readonly PinnedMessage[],
  pin: PinnedMessage,
): readonly PinnedMessage[] {
  return pins.some((p) => p.message_id === pin.message_id) ? pins : [pin, ...pins];
}

export function removePin(
  pins: readonly PinnedMessage[],
  messageId: string,
): readonly PinnedMessage[] {
  return pins.some((p) => p.message_id === messageId)
    ? pins.filter((p) => p.message_id !== messageId)
    : pins;
}

/** The pin of an edited message takes its new text and edit time. */
export function editPin(
  pins: readonly PinnedMessage[],
  message: Message,
): readonly PinnedMessage[] {
  if (!pins.some((p) => p.message_id === message.id)) return pins;
  return pins.map((p) =>
    p.message_id === message.id
      ? { ...p, content: message.content, updated_at: message.updated_at }
      : p,
  );
}

export function setActivity(map: ActivityMap, userId: string, activity: Activity): ActivityMap {
  return { ...map, [userId]: activity };
}

/** A reported status: `offline` removes the user, any other non-empty value is kept. */
export function applyReportedStatus(
  map: PresenceMap,
  userId: string,
  status: string | null,
): PresenceMap {
  if (!status) return map;
  if (status === "offline") return withoutKey(map, userId);
  // Kept as reported even when unknown; readers show an unknown value as offline.
  return map[userId] === status ? map : { ...map, [userId]: status as PresenceStatus };
}

/** Coming online never overrides a more specific status such as `idle` or `dnd`. */
export function applyOnline(map: PresenceMap, userId: string, online: boolean): PresenceMap {
  if (!online) return withoutKey(map, userId);
  return userId in map ? map : { ...map, [userId]: "online" };
}

/** Records a typing user until `now` + 8 s; a user typing again keeps his place. */
export function startTyping(
  entries: TypingEntries,
  channelId: string,
  userId: string,
  username: string,
  now: number,
): TypingEntries {
  const entry: TypingEntry = { userId, username, expiresAt: now + TYPING_TTL_MS };
  const list = entries[channelId] ?? [];
  const at = list.findIndex((e) => e.userId === userId);
  const next = at < 0 ? [...list, entry] : list.map((e, i) => (i === at ? entry : e));
  return { ...entries, [channelId]: next };
}

/** Drops the expired entries (and channels left empty). */
export function sweepTyping(entries: TypingEntries, now: number): TypingEntries {
  let changed = false;
  const next: Record<string, readonly TypingEntry[]> = {};
  for (const [channelId, list] of Object.entries(entries)) {
    const kept = list.filter((e) => e.expiresAt > now);
    if (kept.length !== list.length) changed = true;
    if (kept.length > 0) next[channelId] = kept.length === list.length ? list : kept;
  }
  return changed ? next : entries;
}

function withoutKey<T>(map: Readonly<Record<string, T>>, key: string): Readonly<Record<string, T>> {
  if (!(key in map)) return map;
  const next = { ...map };
  delete next[key];
  return next;
}
