import { useActivityOf } from "../../../presence/activityMap";
import { AfterFirstMessages } from "../../../state/startup/firstDraw";
import { MemberList } from "../../../servers/MemberList";
import { VoiceBar } from "../../../voice/VoiceBar";
import { homeActions } from "./HomeArea";

/** The right panel: the voice bar while in a call, and in the server zone the active server's members. */
export function RightPanel() {
  const activityOf = useActivityOf();
  return (
    <>
      <VoiceBar />
      {/* Drawn once the open channel's messages are on screen, which the user waits for. */}
      <AfterFirstMessages>
        <MemberList
          onOpenProfile={(userId) => void homeActions.openProfile(userId)}
          activityOf={activityOf}
        />
      </AfterFirstMessages>
    </>
  );
}
