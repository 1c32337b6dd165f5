import { createPortal } from "react-dom";
import { screenShare, voice } from "../session";
import { useVoiceField } from "../useVoice";
import { SharePicker } from "./SharePicker";
import { WholeScreenConfirm } from "./WholeScreenConfirm";

/** The share picker or the whole-screen question, whichever is open, above everything. */
export function ShareDialogs() {
  const options = useVoiceField("screenShare");
  return createPortal(
    <>
      <SharePicker share={screenShare} options={options} onOptions={voice.setScreenShare} />
      <WholeScreenConfirm share={screenShare} />
    </>,
    document.body,
  );
}
