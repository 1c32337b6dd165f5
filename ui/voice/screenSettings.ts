/** The stored screen-share choices, as the share reads them. */
import { KEYS } from "../state/keys";
import { readBoundedNumber, readFlag } from "../state/settings";
import type { SettingsStorage } from "../state/storage";
import type { ScreenQuality, ScreenShareOptions } from "./types";

const QUALITIES: readonly ScreenQuality[] = ["auto", "480p", "720p", "1080p", "1440p"];

/** Quality `auto` for any unknown text, 30 fps limited to 15–60, system sound on. */
export function readScreenShareOptions(storage: SettingsStorage): ScreenShareOptions {
  const quality = storage.getItem(KEYS.screenQuality);
  return {
    quality: QUALITIES.find((q) => q === quality) ?? "auto",
    fps: readBoundedNumber(KEYS.screenFps, 30, 15, 60, storage),
    audio: readFlag(KEYS.screenAudio, true, storage),
  };
}
