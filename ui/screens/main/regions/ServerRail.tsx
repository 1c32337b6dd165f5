import { ServerRail as Rail } from "../../../servers/ServerRail";
import { useServerMarks } from "../../../unread/ChannelMarks";

/** The server rail with every server's mentions badge or unread dot. */
export function ServerRail() {
  return <Rail serverMark={useServerMarks()} />;
}
