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

/**
 * Mentions the reader has seen, per channel: the service counts the mentions that came
 * after the reader last loaded a channel's messages, so one that arrives live in the
 * open channel, read on the spot, stays counted until the channel is loaded again. While
 * a channel is open with its newest messages loaded, whatever the service counts there
 * is seen; later counts show only what came on top of it.
 */
export type SeenMentions = Readonly<Record<string, number>>;

/**
 * The seen counts after the service's `counts` arrived with `openChannelId` open (or
 * none): the open channel's count is all seen, and a channel counted below what was seen
 * has been loaded elsewhere (the service started over), so nothing of it is seen.
 */
export function updateSeen(
  seen: SeenMentions,
  counts: readonly MentionCount[],
  openChannelId: string | null,
): SeenMentions {
  const next: Record<string, number> = { ...seen };
  for (const [channelId, read] of Object.entries(seen)) {
    if (latestCount(counts, channelId) < read) delete next[channelId];
  }
  if (openChannelId !== null) {
    const count = latestCount(counts, openChannelId);
    if (count > 0) next[openChannelId] = count;
    else delete next[openChannelId];
  }
  const same =
    Object.keys(next).length === Object.keys(seen).length &&
    Object.entries(next).every(([id, n]) => seen[id] === n);
  return same ? seen : next;
}

/** The counts as the reader sees them: each less what was seen of its channel. */
export function unseenCounts(counts: readonly MentionCount[], seen: SeenMentions): MentionCount[] {
  return counts.map((c) => {
    const read = seen[c.channel_id] ?? 0;
    return read === 0 ? c : { ...c, count: Math.max(0, c.count - read) };
  });
}

/** A channel's count where it is listed more than once: the last entry. */
function latestCount(counts: readonly MentionCount[], channelId: string): number {
  let count = 0;
  for (const c of counts) if (c.channel_id === channelId) count = c.count;
  return count;
}
