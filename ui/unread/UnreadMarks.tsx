import type { ServerSummary } from "./summary";
import { railMark } from "./summary";
import "./unread-marks.css";

/** Class that sets an unread channel's name in bold. */
export const UNREAD_NAME_CLASS = "channel-name-unread";

/**
 * The right end of a channel row: the mention count in bold when above 0, otherwise a
 * small mark for an unread channel, otherwise nothing.
 */
export function ChannelUnreadMark({ count, unread }: { count: number; unread: boolean }) {
  if (count > 0) return <span className="mention-count">{count}</span>;
  if (unread) return <span className="unread-mark" role="img" aria-label="Непрочитано" />;
  return null;
}

/** The corner of a server button in the rail: the mentions badge or the unread dot. */
export function RailUnreadMark({ summary }: { summary: ServerSummary | undefined }) {
  const mark = railMark(summary);
  if (mark === null) return null;
  if (mark === "dot")
    return <span className="rail-unread-dot" role="img" aria-label="Непрочитано" />;
  return <span className="rail-mention-badge">{mark.badge}</span>;
}
