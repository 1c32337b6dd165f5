import type { PresenceStatus } from "../../api/records";
import { cutStatusText, type ActivityMode } from "../persisted";
import type { Slice } from "./slice";

/** Who is online, and the user's own status and activity. */
export interface PresenceFields {
  /** User id to presence value; users not listed are offline. */
  presence: Record<string, PresenceStatus>;
  presenceStatus: PresenceStatus;
  customStatus: string;
  activityMode: ActivityMode;
  activityText: string;
}

export interface PresenceActions {
  setPresence(presence: Record<string, PresenceStatus>): void;
  setPresenceStatus(status: PresenceStatus): void;
  /** Holds the text cut to 64 code units (also when only white space is left). */
  setCustomStatus(text: string): void;
  setActivityMode(mode: ActivityMode): void;
  setActivityText(text: string): void;
}

export const presenceSlice: Slice<PresenceFields, PresenceActions> = {
  name: "presence",
  account: true,
  initial: (stored) => ({
    presence: {},
    presenceStatus: stored.presenceStatus,
    customStatus: stored.customStatus,
    activityMode: stored.activityMode,
    activityText: stored.activityText,
  }),
  actions: ({ set, persist }) => ({
    setPresence: (presence) => set({ presence }),
    setPresenceStatus(presenceStatus) {
      persist("presenceStatus", presenceStatus);
      set({ presenceStatus });
    },
    setCustomStatus(text) {
      const customStatus = cutStatusText(text);
      persist("customStatus", customStatus);
      set({ customStatus });
    },
    setActivityMode(activityMode) {
      persist("activityMode", activityMode);
      set({ activityMode });
    },
    setActivityText(text) {
      const activityText = cutStatusText(text);
      persist("activityText", activityText);
      set({ activityText });
    },
  }),
};
