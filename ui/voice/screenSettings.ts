/** The stored screen-share choices, as the share reads them. */
import { KEYS } from "../state/keys";
import { readBoundedNumber, readFlag, writeFlag, writeNumber } from "../state/settings";
import type { SettingsStorage } from "../state/storage";
import type { ScreenQuality, ScreenShareOptions } from "./types";

/** The quality choices in the order they are offered. */
export const QUALITIES: readonly ScreenQuality[] = ["auto", "480p", "720p", "1080p", "1440p"];

/** Quality `auto` for any unknown text, 30 fps limited to 15–60, system sound on. */
export function readScreenShareOptions(storage: SettingsStorage): ScreenShareOptions {
  const quality = storage.getItem(KEYS.screenQuality);
  return {
    quality: QUALITIES.find((q) => q === quality) ?? "auto",
    fps: readBoundedNumber(KEYS.screenFps, 30, 15, 60, storage),
    audio: readFlag(KEYS.screenAudio, true, storage),
  };
}

/** Writes all three choices; the share picker and the settings tab both edit them. */
export function writeScreenShareOptions(
  storage: SettingsStorage,
  options: ScreenShareOptions,
): void {
  storage.setItem(KEYS.screenQuality, options.quality);
  writeNumber(KEYS.screenFps, options.fps, storage);
  writeFlag(KEYS.screenAudio, options.audio, storage);
}
