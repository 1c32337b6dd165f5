import { MemberList } from "../../../servers/MemberList";

/** The right panel: in the server zone, the active server's members. */
export function RightPanel() {
  return <MemberList />;
}
