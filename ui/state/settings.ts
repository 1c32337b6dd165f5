import type { PresenceStatus } from "../api/records";
import { KEYS } from "./keys";
import { persistentStorage, type SettingsStorage } from "./storage";

/**
 * Readers of persisted settings. Flags are "true"/"false", numbers decimal text, lists
 * and maps JSON text. Nothing stored can stop the start: every reader falls back to its
 * default on a missing key or unreadable text.
 */

type Reader = Pick<SettingsStorage, "getItem">;

function readJson(key: string, storage: Reader): unknown {
  const text = storage.getItem(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The stored text of a key, or `null`; a storage that refuses reads counts as empty. */
export function readText(key: string, storage: Reader = persistentStorage): string | null {
  return storage.getItem(key);
}

/**
 * Writes a setting's text. A storage that refuses the write (full or disabled) is
 * ignored: the owner keeps the value in memory for this run.
 */
export function writeText(
  key: string,
  text: string,
  storage: SettingsStorage = persistentStorage,
): void {
  storage.setItem(key, text);
}

/** Writes a number as decimal text. */
export function writeNumber(
  key: string,
  value: number,
  storage: SettingsStorage = persistentStorage,
): void {
  storage.setItem(key, String(value));
}

/** Writes a list or map as JSON text. */
export function writeJson(
  key: string,
  value: unknown,
  storage: SettingsStorage = persistentStorage,
): void {
  storage.setItem(key, JSON.stringify(value));
}

/** A flag: only the exact opposite text of the default turns it over. */
export function readFlag(
  key: string,
  defaultValue: boolean,
  storage: Reader = persistentStorage,
): boolean {
  const text = storage.getItem(key);
  return defaultValue ? text !== "false" : text === "true";
}

/** Writes a flag as "true" or "false". */
export function writeFlag(
  key: string,
  value: boolean,
  storage: SettingsStorage = persistentStorage,
): void {
  storage.setItem(key, value ? "true" : "false");
}

/** The stored JSON array without its entries that are not texts; empty otherwise. */
export function readTextList(key: string, storage: Reader = persistentStorage): string[] {
  const value = readJson(key, storage);
  if (!Array.isArray(value)) return [];
  return value.filter((entry): entry is string => typeof entry === "string");
}

/** The stored number limited to `[min, max]`; the default when missing or not a number. */
export function readBoundedNumber(
  key: string,
  defaultValue: number,
  min: number,
  max: number,
  storage: Reader = persistentStorage,
): number {
  const text = storage.getItem(key);
  // Number("") and Number("  ") are 0, which would hide a blank value as a number.
  if (text === null || text.trim() === "") return defaultValue;
  const value = Number(text);
  if (Number.isNaN(value)) return defaultValue;
  return Math.min(max, Math.max(min, value));
}

/** How many messages raise a desktop notification. */
export type NotificationMode = "all" | "mentions" | "none";

export function isNotificationMode(value: unknown): value is NotificationMode {
  return value === "all" || value === "mentions" || value === "none";
}

/** The stored notification mode, or the default. */
export function readNotificationMode(
  key: string,
  defaultValue: NotificationMode,
  storage: Reader = persistentStorage,
): NotificationMode {
  const text = storage.getItem(key);
  return isNotificationMode(text) ? text : defaultValue;
}

/** The stored map of id to notification mode without its members of other values. */
export function readModeMap(
  key: string,
  storage: Reader = persistentStorage,
): Record<string, NotificationMode> {
  const value = readJson(key, storage);
  const map: Record<string, NotificationMode> = {};
  if (!isPlainObject(value)) return map;
  for (const [id, mode] of Object.entries(value)) {
    if (isNotificationMode(mode)) map[id] = mode;
  }
  return map;
}

/**
 * The stored map of id to end time (ms since 1970) keeping only the members that have
 * not ended: 0 means no end, any other number must lie after `now`.
 */
export function readDeadlineMap(
  key: string,
  now: number = Date.now(),
  storage: Reader = persistentStorage,
): Record<string, number> {
  const value = readJson(key, storage);
  const map: Record<string, number> = {};
  if (!isPlainObject(value)) return map;
  for (const [id, end] of Object.entries(value)) {
    if (typeof end === "number" && (end === 0 || end > now)) map[id] = end;
  }
  return map;
}

/** Microphone processing and the chosen devices (absent device: the system default). */
export interface VoicePrefs {
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
  inputDeviceId?: string;
  outputDeviceId?: string;
}

/** All processing on, system devices. */
export const DEFAULT_VOICE_PREFS: Readonly<VoicePrefs> = Object.freeze({
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
});

/** The defaults overlaid with the stored preferences; members of the wrong type are dropped. */
export function readVoicePrefs(storage: Reader = persistentStorage): VoicePrefs {
  const stored = readJson(KEYS.voicePrefs, storage);
  const prefs: VoicePrefs = { ...DEFAULT_VOICE_PREFS };
  if (!isPlainObject(stored)) return prefs;
  for (const flag of ["noiseSuppression", "echoCancellation", "autoGainControl"] as const) {
    if (typeof stored[flag] === "boolean") prefs[flag] = stored[flag];
  }
  for (const device of ["inputDeviceId", "outputDeviceId"] as const) {
    if (typeof stored[device] === "string") prefs[device] = stored[device];
  }
  return prefs;
}

/** Stores the whole preferences object. */
export function writeVoicePrefs(
  prefs: VoicePrefs,
  storage: SettingsStorage = persistentStorage,
): void {
  writeJson(KEYS.voicePrefs, prefs, storage);
}

/** Whether a text is one of the four presence values. */
export function isPresenceStatus(value: unknown): value is PresenceStatus {
  return value === "online" || value === "idle" || value === "dnd" || value === "offline";
}
