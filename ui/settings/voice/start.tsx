/** The voice and video tab bound to the voice settings the screen hands over. */
import { useLocalStore, type LocalStore } from "../../state/localStore";
import type { VoicePrefs } from "../../state/settings";
import { plugSettingsPlace } from "../places";
import {
  VoiceVideoTab,
  type InputMode,
  type PttKeys,
  type ScreenQuality,
  type ShareDefaults,
} from "./VoiceVideoTab";

/** The values the tab edits, as the voice participation keeps them. */
export interface VoiceSettingsFields {
  voicePrefs: VoicePrefs;
  voiceVolume: number;
  voiceInputMode: InputMode;
  pttKey: string;
  autoSensitivity: boolean;
  screenShare: ShareDefaults;
}

/** Where those values live and how each is changed (and stored). */
export interface VoiceSettingsSource {
  store: LocalStore<VoiceSettingsFields>;
  setVoicePrefs: (change: Partial<VoicePrefs>) => void;
  setVolume: (percent: number) => void;
  setInputMode: (mode: InputMode) => void;
  setPttKey: (code: string) => void;
  setAutoSensitivity: (on: boolean) => void;
  setScreenShare: (change: Partial<ShareDefaults>) => void;
}

/** How the voice bar takes a key from a window and names it. */
export interface KeyCapture {
  captureKey: (
    source: Pick<Window, "addEventListener" | "removeEventListener">,
    done: (code: string | null) => void,
  ) => () => void;
  keyLabel: (code: string) => string;
}

const useField = <K extends keyof VoiceSettingsFields>(
  store: LocalStore<VoiceSettingsFields>,
  key: K,
): VoiceSettingsFields[K] => useLocalStore(store, (s) => s[key]);

/**
 * Plugs the tab into the settings overlay, reading and changing `source`; the key is
 * taken from the main window the same way the voice bar takes it. Returns the way to
 * take the tab out again.
 */
export function startVoiceSettings(
  source: VoiceSettingsSource,
  keys: KeyCapture,
  qualities: readonly ScreenQuality[],
): () => void {
  const pttKeys: PttKeys = {
    capture: (done) => keys.captureKey(window, done),
    label: keys.keyLabel,
  };
  function VoicePlace() {
    const { store } = source;
    return (
      <VoiceVideoTab
        prefs={useField(store, "voicePrefs")}
        onPrefs={source.setVoicePrefs}
        volume={useField(store, "voiceVolume")}
        onVolume={source.setVolume}
        inputMode={useField(store, "voiceInputMode")}
        onInputMode={source.setInputMode}
        pttKey={useField(store, "pttKey")}
        onPttKey={source.setPttKey}
        pttKeys={pttKeys}
        autoSensitivity={useField(store, "autoSensitivity")}
        onAutoSensitivity={source.setAutoSensitivity}
        screenShare={useField(store, "screenShare")}
        onScreenShare={source.setScreenShare}
        qualities={qualities}
      />
    );
  }
  return plugSettingsPlace("voice", VoicePlace);
}
