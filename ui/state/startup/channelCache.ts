/**
 * The message lists of the last few channels left. Opening one of them again shows its
 * list at once (no empty list, no wait for the service) while the fresh list loads.
 */
import type { Message } from "../../api/records";

/** How many channels' lists are kept. */
export const CHANNELS_KEPT = 6;

export function createChannelCache(limit = CHANNELS_KEPT) {
  const lists = new Map<string, Message[]>();
  return {
    /** Keeps a channel's list as it was left (only its own messages). */
    keep(channelId: string, messages: readonly Message[]): void {
      // The list itself when it is all the channel's: the view kept drawn for it then
      // gets the very same list back and has nothing to draw again.
      const own = messages.every((m) => m.channel_id === channelId)
        ? (messages as Message[])
        : messages.filter((m) => m.channel_id === channelId);
      lists.delete(channelId);
      if (own.length === 0) return;
      lists.set(channelId, own);
      if (lists.size > limit) lists.delete(lists.keys().next().value!);
    },
    /** The kept list of a channel, if any; it stays kept until the channel is left again. */
    take(channelId: string): Message[] | null {
      return lists.get(channelId) ?? null;
    },
    clear(): void {
      lists.clear();
    },
  };
}

const sameAttachments = (a: Message["attachments"], b: Message["attachments"]): boolean =>
  a === b || JSON.stringify(a) === JSON.stringify(b);

/** Whether two records of one message show the same. */
export function sameRecord(a: Message, b: Message): boolean {
  return (
    a.id === b.id &&
    a.content === b.content &&
    a.updated_at === b.updated_at &&
    a.deleted_at === b.deleted_at &&
    a.author_id === b.author_id &&
    a.channel_id === b.channel_id &&
    a.created_at === b.created_at &&
    a.reply_to_message_id === b.reply_to_message_id &&
    sameAttachments(a.attachments, b.attachments)
  );
}

/**
 * A fresh list in which every message that is listed now unchanged keeps its current
 * record: what is drawn from a record is drawn again only when the record changed.
 */
export function keepRecords(listed: readonly Message[], fresh: Message[]): Message[] {
  if (listed.length === 0) return fresh;
  const byId = new Map(listed.map((m) => [m.id, m]));
  return fresh.map((m) => {
    const old = byId.get(m.id);
    return old && sameRecord(old, m) ? old : m;
  });
}
