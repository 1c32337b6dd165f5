import { HomeUnreadMark } from "../../../home/HomeUnreadMark";
import { ServerRail as Rail } from "../../../servers/ServerRail";
import { useServerMarks } from "../../../unread/ChannelMarks";

/**
 * The server rail with every server's mentions badge or unread dot, and the count of
 * unseen direct messages on the home button.
 */
export function ServerRail() {
  return <Rail serverMark={useServerMarks()} homeMark={<HomeUnreadMark />} />;
}
