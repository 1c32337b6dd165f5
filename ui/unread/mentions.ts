/**
 * Mention counts: the service counts, per channel, the messages that mention the user;
 * the client fetches, shows and (on "mark read") zeroes them locally.
 */
import type { MentionCount } from "../api/records";

/** The count of the first entry for the channel, else 0. */
export function mentionCountFor(counts: readonly MentionCount[], channelId: string): number {
  return counts.find((c) => c.channel_id === channelId)?.count ?? 0;
}

/** Every entry of the channel set to 0 (the service is not told). */
export function zeroMentionCount(
  counts: readonly MentionCount[],
  channelId: string,
): MentionCount[] {
  return counts.map((c) => (c.channel_id === channelId ? { ...c, count: 0 } : c));
}

export interface MentionRefreshDeps {
  accessToken(): string | null;
  fetchMentionCounts(token: string): Promise<MentionCount[]>;
  setMentionCounts(counts: MentionCount[]): void;
}

/**
 * Fetches the counts again after a live message. A failure leaves the counts as they
 * were; an answer for a token that has since changed (logout, another account) is dropped.
 */
export async function refreshMentionCounts(deps: MentionRefreshDeps): Promise<void> {
  const token = deps.accessToken();
  if (!token) return;
  let counts: MentionCount[];
  try {
    counts = await deps.fetchMentionCounts(token);
  } catch {
    return;
  }
  if (deps.accessToken() === token) deps.setMentionCounts(counts);
}

export interface ReadMarkDeps {
  activeChannelId(): string | null;
  mentionCounts(): readonly MentionCount[];
  setMentionCounts(counts: MentionCount[]): void;
  markUnread(channelId: string): void;
  forgetUnread(channelId: string): void;
}

/** "Отметить прочитанным": the open channel leaves the unread list and its count reads 0. */
export function markActiveChannelRead(deps: ReadMarkDeps): void {
  const channelId = deps.activeChannelId();
  if (!channelId) return;
  deps.forgetUnread(channelId);
  const counts = deps.mentionCounts();
  if (counts.some((c) => c.channel_id === channelId && c.count !== 0))
    deps.setMentionCounts(zeroMentionCount(counts, channelId));
}

/** "Отметить непрочитанным": the open channel joins the unread list. */
export function markActiveChannelUnread(
  deps: Pick<ReadMarkDeps, "activeChannelId" | "markUnread">,
): void {
  const channelId = deps.activeChannelId();
  if (channelId) deps.markUnread(channelId);
}
