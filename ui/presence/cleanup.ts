/** The manual activity text of older releases is cleared once per machine. */
import { KEYS } from "../state/keys";
import type { SettingsStorage } from "../state/storage";

const DONE = "1";

/** Empties the activity text unless this machine has done so before, and remembers it. */
export function clearActivityOnce(storage: SettingsStorage, clearText: () => void): void {
  if (storage.getItem(KEYS.activityAutoclear) === DONE) return;
  clearText();
  storage.setItem(KEYS.activityAutoclear, DONE);
}
