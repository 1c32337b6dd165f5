/**
 * The interface's answers to the two events the host sends: a status picked in the tray
 * and the main window being closed to the tray.
 */
import type { PresenceStatus } from "../api/records";
import { listen, type HostEvent } from "./bridge";

export const PRESENCE_STATUS_EVENT = "zelvo://presence-status";
export const WINDOW_CLOSING_EVENT = "zelvo://window-closing";

const STATUSES: readonly PresenceStatus[] = ["online", "idle", "dnd", "offline"];

export interface HostEventActions {
  /** The store's presence setter: stores the status and sends it to the service. */
  setPresenceStatus: (status: PresenceStatus) => void;
  /** Leaves the voice channel (the window went to the tray). */
  leaveVoice: () => void;
}

/** Until voice exists, leaving it only forgets the channel a reload would rejoin. */
export function forgetVoiceChannel(storage: Storage = localStorage): void {
  storage.removeItem("zelvo_voice_channel_id");
}

let windowClosingVoice: (() => void) | null = null;

/** How the voice feature ends a call when the window goes to the tray; returns the way to unplug. */
export function plugWindowClosingVoice(leave: () => void): () => void {
  windowClosingVoice = leave;
  return () => {
    if (windowClosingVoice === leave) windowClosingVoice = null;
  };
}

/**
 * Registers both listeners; call it inside the host only, when the main view is first
 * shown, and call the answer when the main view goes. Stopping before the host has
 * confirmed a registration undoes that registration as soon as it is confirmed.
 */
export function startHostEventListeners(actions: HostEventActions): () => void {
  let stopped = false;
  const undo: Array<() => void> = [];
  const keep = (registration: Promise<() => void>) => {
    registration.then(
      (unlisten) => (stopped ? unlisten() : undo.push(unlisten)),
      () => {
        // Without the listener the host's event is simply not acted on.
      },
    );
  };

  keep(
    listen<unknown>(PRESENCE_STATUS_EVENT, ({ payload }: HostEvent<unknown>) => {
      const status = STATUSES.find((s) => s === payload);
      if (status) actions.setPresenceStatus(status);
    }),
  );
  keep(
    listen<null>(WINDOW_CLOSING_EVENT, () => {
      actions.leaveVoice();
      windowClosingVoice?.();
    }),
  );

  return () => {
    stopped = true;
    undo.splice(0).forEach((unlisten) => unlisten());
  };
}
