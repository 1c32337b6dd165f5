import { useActivityOf } from "../../../presence/activityMap";
import { MemberList } from "../../../servers/MemberList";
import { VoiceBar } from "../../../voice/VoiceBar";
import { homeActions } from "./HomeArea";

/** The right panel: the voice bar while in a call, and in the server zone the active server's members. */
export function RightPanel() {
  return (
    <>
      <VoiceBar />
      <MemberList
        onOpenProfile={(userId) => void homeActions.openProfile(userId)}
        activityOf={useActivityOf()}
      />
    </>
  );
}
