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
import { invoke, isInsideHost } from "../host/bridge";
import { VoiceSessionManager } from "./manager";
import { createScreenShare } from "./share/share";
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

/** The own screen share and camera, and the share picker's state. */
export const screenShare = createScreenShare({
  userAgent: () => navigator.userAgent,
  insideHost: isInsideHost,
  invoke: (command, args) => invoke(command, args),
  manager: () => mediaSession,
  options: () => voice.store.getState().screenShare,
});

/** The camera buttons of the voice bar and of the own camera tile. */
export const toggleCamera = (on: boolean): Promise<void> => screenShare.toggleCamera(on);

/** The screen buttons of the voice bar and of the own screen tile. */
export const toggleScreen = (on: boolean): Promise<void> => screenShare.toggleScreen(on);

/** Starts with the main view; the window-closing event is handed in by the host events. */
export function startVoice(): () => void {
  const stop = voice.start();
  const unload = () => voice.endForUnload();
  window.addEventListener("unload", unload);
  window.addEventListener("pagehide", unload);
  const stopDismissing = voice.store.subscribe((now, before) => {
    if (now.joinedVoiceChannel === null && before.joinedVoiceChannel !== null)
      screenShare.dismiss();
  });
  sessionLifecycle.setVoiceLeave(() => {
    if (voice.store.getState().joinedVoiceChannel !== null) voice.endForWindowClosing();
  });
  return () => {
    stopDismissing();
    sessionLifecycle.setVoiceLeave(null);
    window.removeEventListener("unload", unload);
    window.removeEventListener("pagehide", unload);
    stop();
  };
}
