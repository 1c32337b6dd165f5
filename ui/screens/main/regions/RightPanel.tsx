import { useActivityOf } from "../../../presence/activityMap";
import { MemberList } from "../../../servers/MemberList";
import { homeActions } from "./HomeArea";

/** The right panel: in the server zone, the active server's members. */
export function RightPanel() {
  return (
    <MemberList
      onOpenProfile={(userId) => void homeActions.openProfile(userId)}
      activityOf={useActivityOf()}
    />
  );
}
