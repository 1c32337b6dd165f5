import { useChannelMarks, useServerSummaries } from "./tracking";
import { ChannelUnreadMark, RailUnreadMark, UNREAD_NAME_CLASS } from "./UnreadMarks";

/** A channel row's name (bold while unread) followed by its mention count or unread mark. */
export function ChannelNameWithMarks({ channelId, name }: { channelId: string; name: string }) {
  const { count, unread } = useChannelMarks(channelId);
  return (
    <>
      <span className={unread ? UNREAD_NAME_CLASS : undefined}>{name}</span>
      <ChannelUnreadMark count={count} unread={unread} />
    </>
  );
}

/** The mentions badge or unread dot of one server button in the rail. */
export function ServerUnreadMark({ serverId }: { serverId: string }) {
  const summary = useServerSummaries().get(serverId);
  return <RailUnreadMark summary={summary} />;
}
