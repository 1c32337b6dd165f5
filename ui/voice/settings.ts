/** The voice settings kept across restarts: how they read back and how they are written. */
import { KEYS } from "../state/keys";
import { readBoundedNumber, readFlag, writeFlag, writeNumber } from "../state/settings";
import type { SettingsStorage } from "../state/storage";

export type InputMode = "vad" | "ptt";

export interface StoredVoiceSettings {
  voiceMuted: boolean;
  voiceDeafened: boolean;
  /** Percent, 0–100. */
  voiceVolume: number;
  voiceInputMode: InputMode;
  /** A physical key code, or empty for none. */
  pttKey: string;
}

/** Not muted, not deafened, 80 %, voice activity, no push-to-talk key unless stored otherwise. */
export function readVoiceSettings(storage: SettingsStorage): StoredVoiceSettings {
  return {
    voiceMuted: readFlag(KEYS.voiceMuted, false, storage),
    voiceDeafened: readFlag(KEYS.voiceDeafened, false, storage),
    voiceVolume: Math.round(readBoundedNumber(KEYS.voiceVolume, 80, 0, 100, storage)),
    voiceInputMode: storage.getItem(KEYS.voiceInputMode) === "ptt" ? "ptt" : "vad",
    pttKey: storage.getItem(KEYS.pttKey) ?? "",
  };
}

/** Writes every value; an empty push-to-talk key is removed rather than stored. */
export function writeVoiceSettings(storage: SettingsStorage, values: StoredVoiceSettings): void {
  writeFlag(KEYS.voiceMuted, values.voiceMuted, storage);
  writeFlag(KEYS.voiceDeafened, values.voiceDeafened, storage);
  writeNumber(KEYS.voiceVolume, values.voiceVolume, storage);
  storage.setItem(KEYS.voiceInputMode, values.voiceInputMode);
  if (values.pttKey) storage.setItem(KEYS.pttKey, values.pttKey);
  else storage.removeItem(KEYS.pttKey);
}

/** The channel a reload would rejoin; never written, always removed. */
export function forgetJoinedChannel(storage: SettingsStorage): void {
  storage.removeItem(KEYS.voiceChannelId);
}
