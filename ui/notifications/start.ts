/**
 * What desktop notifications start with the main view: the settings are read (and
 * written back), new messages go through the rules, and ended mutes are swept out
 * every 60 s.
 */
import { plugRealtimeEffect } from "../state/realtime/effects";
import { showNotice } from "../state/notice";
import { clientStore } from "../state/store";
import { systemTimers, type Timers } from "../state/timers";
import { useLocalStore } from "../state/localStore";
import { ensurePermission, webNotifications } from "./desktop";
import { findChannel, notificationSettings, openNotifiedChannel, tickMuteClock } from "./live";
import { createNotifier } from "./notifier";
import type { NotificationMode } from "./rules";

/** How often ended mutes are removed. */
export const SWEEP_MS = 60_000;

export function startNotifications(timers: Timers = systemTimers): () => void {
  notificationSettings.load();
  const notifier = createNotifier({
    settings: notificationSettings.store,
    reader: () => {
      const user = clientStore.getState().user;
      return user ? { id: user.id, username: user.username } : null;
    },
    presenceStatus: () => clientStore.getState().presenceStatus,
    findChannel: (channelId) => findChannel(clientStore.getState(), channelId),
    facility: webNotifications,
    showNotice,
    openChannel: openNotifiedChannel,
    now: Date.now,
  });
  const unplug = plugRealtimeEffect("notifyNewMessage", (message) => void notifier.notify(message));
  tickMuteClock();
  const sweep = timers.setInterval(() => {
    notificationSettings.sweep();
    tickMuteClock();
  }, SWEEP_MS);
  return () => {
    timers.clearInterval(sweep);
    unplug();
  };
}

/**
 * The global mode from the settings tab. A mode that notifies asks for permission at
 * once, while the user is in the settings.
 */
export function chooseGlobalMode(mode: NotificationMode): void {
  notificationSettings.setMode(mode);
  if (mode !== "none") void ensurePermission(webNotifications(), showNotice);
}

/** The notifications tab's values and changes. */
export function useNotificationTab() {
  const mode = useLocalStore(notificationSettings.store, (s) => s.mode);
  const suppressMassMentions = useLocalStore(
    notificationSettings.store,
    (s) => s.suppressMassMentions,
  );
  return {
    mode,
    onMode: chooseGlobalMode,
    suppressMassMentions,
    onSuppressMassMentions: notificationSettings.setSuppressMassMentions,
  };
}
