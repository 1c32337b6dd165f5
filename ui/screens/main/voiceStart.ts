/**
 * Voice as the main view starts it: its own settings and rules, its places in the chat
 * panel, the end of the call when the window closes, and the own screen-share and
 * camera flags that presence publishes.
 */
import { plugWindowClosingVoice } from "../../host/hostEvents";
import { plugChatSlot } from "../../messaging/view/slots";
import { setOwnCamera, setOwnStreaming } from "../../presence/ownActivity";
import { clientStore } from "../../state/store";
import { startVoice, voice } from "../../voice/session";
import { MediaTiles } from "../../voice/tiles/MediaTiles";
import { VoicePill, voiceJoin } from "../../voice/VoiceControls";

export function startVoiceFeature(): () => void {
  const stops = [
    startVoice(),
    plugChatSlot("VoicePill", VoicePill),
    plugChatSlot("voiceJoin", voiceJoin),
    plugChatSlot("MediaTiles", MediaTiles),
    plugWindowClosingVoice(() => voice.endForWindowClosing()),
    voice.store.subscribe(({ voiceState }) => {
      const own = (tiles: { identity: string }[]) =>
        tiles.some((tile) => tile.identity === clientStore.getState().user?.id);
      setOwnStreaming(own(voiceState.screenShares));
      setOwnCamera(own(voiceState.cameras));
    }),
  ];
  return () => stops.reverse().forEach((stop) => stop());
}
