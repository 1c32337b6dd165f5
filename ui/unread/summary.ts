/** The rail's per-server summary of mention counts and unread channels. */
import type { MentionCount } from "../api/records";

export interface ServerSummary {
  mentions: number;
  unread: number;
}

/**
 * For every server: the sum of the mention counts and the number of unread channels
 * among the loaded channels of that server (every server's list is loaded in the
 * background after start). Where a channel has several entries in the counts, the last
 * one counts.
 */
export function serverSummaries(
  servers: readonly { id: string }[],
  channels: readonly { id: string; server_id: string }[],
  counts: readonly MentionCount[],
  unread: readonly string[],
): Map<string, ServerSummary> {
  const countByChannel = new Map<string, number>();
  for (const c of counts) countByChannel.set(c.channel_id, c.count);
  const unreadSet = new Set(unread);
  const result = new Map<string, ServerSummary>(
    servers.map((s) => [s.id, { mentions: 0, unread: 0 }]),
  );
  for (const channel of channels) {
    const summary = result.get(channel.server_id);
    if (!summary) continue;
    summary.mentions += countByChannel.get(channel.id) ?? 0;
    if (unreadSet.has(channel.id)) summary.unread += 1;
  }
  return result;
}

/** What the rail button carries: the mentions badge, else the unread dot, else nothing. */
export function railMark(summary: ServerSummary | undefined): { badge: number } | "dot" | null {
  if (!summary) return null;
  if (summary.mentions > 0) return { badge: summary.mentions };
  return summary.unread > 0 ? "dot" : null;
}
