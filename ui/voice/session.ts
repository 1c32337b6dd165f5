/**
 * The voice participation of this run, and what starts with the main view: the window
 * closing and the page unloading end the call, logout ends it too.
 */
import { api } from "../api/endpoints";
import { noticeLine } from "../state/notice";
import { sessionLifecycle } from "../state/session";
import { navigation } from "../state/startup/navigation";
import { persistentStorage } from "../state/storage";
import { clientStore } from "../state/store";
import { VoiceSessionManager } from "./manager";
import { readScreenShareOptions } from "./screenSettings";
import { createVoice } from "./voice";

/** The media session of this run; it lives as long as the main window. */
let mediaSession: VoiceSessionManager | null = null;

export const voice = createVoice({
  client: clientStore,
  api,
  notice: noticeLine,
  storage: persistentStorage,
  createManager: (callbacks) => (mediaSession = new VoiceSessionManager(callbacks)),
  selectChannel: (channel) => navigation.selectChannel(channel),
  hasWebRtc: () => typeof globalThis.RTCPeerConnection === "function",
  keys: window,
});

/** The voice bar's camera button. */
export const toggleCamera = (on: boolean): Promise<void> =>
  mediaSession?.setCameraEnabled(on) ?? Promise.resolve();

/** The voice bar's screen button: the environment's own picker chooses what is shared. */
export const toggleScreen = (on: boolean): Promise<void> =>
  on
    ? (mediaSession?.startScreenShare(readScreenShareOptions(persistentStorage)) ??
      Promise.resolve())
    : (mediaSession?.stopScreenShare() ?? Promise.resolve());

/** Starts with the main view; the window-closing event is handed in by the host events. */
export function startVoice(): () => void {
  const stop = voice.start();
  const unload = () => voice.endForUnload();
  window.addEventListener("unload", unload);
  window.addEventListener("pagehide", unload);
  sessionLifecycle.setVoiceLeave(() => {
    if (voice.store.getState().joinedVoiceChannel !== null) voice.endForWindowClosing();
  });
  return () => {
    sessionLifecycle.setVoiceLeave(null);
    window.removeEventListener("unload", unload);
    window.removeEventListener("pagehide", unload);
    stop();
  };
}
