/**
 * How the list reads as a conversation: consecutive messages of one author close in
 * time share one header, days are separated by their date, times show without seconds
 * (with them in the tooltip), and the list follows new messages only while the reader
 * is at the bottom.
 */
import type { Message } from "../../api/records";

/** Messages of one author within this span of the previous one join its group. */
export const GROUP_WINDOW_MS = 5 * 60_000;

const DAY = new Intl.DateTimeFormat("ru-RU", { day: "numeric", month: "long", year: "numeric" });
const SHORT_TIME = new Intl.DateTimeFormat("ru-RU", {
  hour: "2-digit",
  minute: "2-digit",
  hour12: false,
});
const FULL_TIME = new Intl.DateTimeFormat("ru-RU", {
  day: "numeric",
  month: "long",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hour12: false,
});

const at = (iso: string): number => Date.parse(iso);

/** "14:05"; empty for an unreadable time. */
export function shortTime(iso: string): string {
  const time = at(iso);
  return Number.isNaN(time) ? "" : SHORT_TIME.format(time);
}

/** "16 декабря 2026 г., 14:05:33", for the tooltip. */
export function fullTime(iso: string): string {
  const time = at(iso);
  return Number.isNaN(time) ? "" : FULL_TIME.format(time);
}

/** "16 декабря 2026 г." */
export function longDate(iso: string): string {
  const time = at(iso);
  return Number.isNaN(time) ? "" : DAY.format(time);
}

// Reading a date is the dear part of laying out a long list: each instant is read once
// (a channel's messages share a few days, so the kept keys stay few). The local calendar
// day comes from the date's own fields: a formatter costs far more on a list's first draw.
const dayKeys = new Map<string, number>();
const DAY_KEYS_KEPT = 10_000;

const dayKey = (iso: string): number => {
  let key = dayKeys.get(iso);
  if (key === undefined) {
    const date = new Date(at(iso));
    // Unreadable times all count as one day, as before.
    key = Number.isNaN(date.getTime())
      ? -1
      : date.getFullYear() * 10_000 + date.getMonth() * 100 + date.getDate();
    if (dayKeys.size >= DAY_KEYS_KEPT) dayKeys.clear();
    dayKeys.set(iso, key);
  }
  return key;
};

/** One row of the drawn list: where a day starts and whether the header is shared. */
export interface TimelineEntry {
  message: Message;
  /** The date separator drawn above the row, when a new day starts here. */
  dayStart: string | null;
  /** The row continues the previous author's group: no avatar, no name. */
  grouped: boolean;
}

// A row's entry depends only on its record and the one before it: a list drawn again (a
// channel opened again, a message added) reuses the entries of the records it still has
// in the same order, and the rows drawn from them stay as they are.
const entries = new WeakMap<Message, { after: Message | null; entry: TimelineEntry }>();

function entryOf(message: Message, previous: Message | null): TimelineEntry {
  const kept = entries.get(message);
  if (kept && kept.after === previous) return kept.entry;
  const day = dayKey(message.created_at);
  const newDay = previous === null || day !== dayKey(previous.created_at);
  const gap = previous ? at(message.created_at) - at(previous.created_at) : NaN;
  const grouped =
    previous !== null &&
    !newDay &&
    previous.author_id === message.author_id &&
    message.reply_to_message_id === null &&
    gap >= 0 &&
    gap <= GROUP_WINDOW_MS;
  const entry = { message, dayStart: newDay ? longDate(message.created_at) : null, grouped };
  entries.set(message, { after: previous, entry });
  return entry;
}

export function timeline(messages: readonly Message[]): TimelineEntry[] {
  return messages.map((message, i) => entryOf(message, i > 0 ? messages[i - 1] : null));
}

/** The list counts as at the bottom within this many pixels of it. */
export const BOTTOM_SLACK_PX = 48;

export function atBottom(list: {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}): boolean {
  return list.scrollHeight - list.scrollTop - list.clientHeight <= BOTTOM_SLACK_PX;
}

/**
 * What the list does when its messages change. `appended` counts messages added at the
 * end since the last look; a new channel or a replaced list opens at the bottom.
 */
export type FollowAction = { kind: "bottom" } | { kind: "stay"; unseen: number };

export function follow(
  wasAtBottom: boolean,
  appended: number,
  unseenBefore: number,
  ownAppended: boolean,
): FollowAction {
  if (wasAtBottom || ownAppended) return { kind: "bottom" };
  return { kind: "stay", unseen: unseenBefore + appended };
}

/**
 * Where the "new messages" divider goes when an unread channel opens: before the first
 * message after the one the reader last saw, or nowhere when that one is not loaded or
 * nothing follows it.
 */
export function firstUnreadId(
  messages: readonly Message[],
  lastSeenId: string | null,
  ownId: string | null,
): string | null {
  if (!lastSeenId) return null;
  const at = messages.findIndex((m) => m.id === lastSeenId);
  if (at < 0) return null;
  const next = messages.slice(at + 1).find((m) => m.author_id !== ownId);
  return next?.id ?? null;
}

/** "1 новое сообщение", "3 новых сообщения", "5 новых сообщений". */
export function newMessagesText(count: number): string {
  const tens = count % 100;
  const ones = count % 10;
  if (ones === 1 && tens !== 11) return `${count} новое сообщение`;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return `${count} новых сообщения`;
  return `${count} новых сообщений`;
}
