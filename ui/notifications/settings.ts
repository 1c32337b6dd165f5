/**
 * The user's notification settings: the global mode, the server and channel overrides,
 * the mutes and the mass-mention suppression. Read from storage when the main view
 * starts, written back on every change (and once at the start, which also drops what
 * was unreadable or ended).
 */
import { KEYS } from "../state/keys";
import { createLocalStore, type LocalStore } from "../state/localStore";
import {
  readDeadlineMap,
  readFlag,
  readModeMap,
  readNotificationMode,
  writeFlag,
  writeJson,
  writeText,
} from "../state/settings";
import type { SettingsStorage } from "../state/storage";
import {
  muteKey,
  nextMode,
  sweepMutes,
  type NotificationMode,
  type NotificationSettings,
  type Target,
} from "./rules";

export type { Target };

/** Settings before anything is read: the defaults. */
export const DEFAULT_SETTINGS: NotificationSettings = {
  mode: "mentions",
  serverOverrides: {},
  channelOverrides: {},
  mutes: {},
  suppressMassMentions: true,
};

/** The stored settings, each with its loading rule; ended mutes are left out. */
export function loadSettings(storage: SettingsStorage, now: number): NotificationSettings {
  return {
    mode: readNotificationMode(KEYS.notificationMode, "mentions", storage),
    serverOverrides: readModeMap(KEYS.serverNotificationOverrides, storage),
    channelOverrides: readModeMap(KEYS.channelNotificationOverrides, storage),
    mutes: readDeadlineMap(KEYS.mutes, now, storage),
    suppressMassMentions: readFlag(KEYS.suppressMassMentions, true, storage),
  };
}

function saveSettings(storage: SettingsStorage, s: NotificationSettings): void {
  writeText(KEYS.notificationMode, s.mode, storage);
  writeJson(KEYS.serverNotificationOverrides, s.serverOverrides, storage);
  writeJson(KEYS.channelNotificationOverrides, s.channelOverrides, storage);
  writeJson(KEYS.mutes, s.mutes, storage);
  writeFlag(KEYS.suppressMassMentions, s.suppressMassMentions, storage);
}

export interface NotificationSettingsStore {
  store: LocalStore<NotificationSettings>;
  /** Reads storage afresh and writes the result back. */
  load(): void;
  setMode(mode: NotificationMode): void;
  setSuppressMassMentions(on: boolean): void;
  /** Sets the target's override to the mode after `current` in the cycle. */
  cycleOverride(target: Target, current: NotificationMode): void;
  /** Mutes for `ms`, or until lifted when `ms` is null. */
  mute(target: Target, ms: number | null): void;
  unmute(target: Target): void;
  /** Removes the mutes that have ended. */
  sweep(): void;
}

export function createNotificationSettings(
  storage: SettingsStorage,
  now: () => number = Date.now,
): NotificationSettingsStore {
  const store = createLocalStore<NotificationSettings>({ ...DEFAULT_SETTINGS });
  const change = (patch: Partial<NotificationSettings>) => {
    store.setState(patch);
    saveSettings(storage, store.getState());
  };

  return {
    store,
    load() {
      store.setState(loadSettings(storage, now()));
      saveSettings(storage, store.getState());
    },
    setMode: (mode) => change({ mode }),
    setSuppressMassMentions: (on) => change({ suppressMassMentions: on }),
    cycleOverride(target, current) {
      const field = target.kind === "server" ? "serverOverrides" : "channelOverrides";
      change({ [field]: { ...store.getState()[field], [target.id]: nextMode(current) } });
    },
    mute(target, ms) {
      const end = ms === null ? 0 : now() + ms;
      change({ mutes: { ...store.getState().mutes, [muteKey(target)]: end } });
    },
    unmute(target) {
      const mutes = { ...store.getState().mutes };
      delete mutes[muteKey(target)];
      change({ mutes });
    },
    sweep() {
      const mutes = store.getState().mutes;
      const kept = sweepMutes(mutes, now());
      if (kept !== mutes) change({ mutes: kept });
    },
  };
}
