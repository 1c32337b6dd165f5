/**
 * What presence starts with the main view: the activity map follows the presence
 * events, the one-time clean-up of the manual activity runs, and the own presence is
 * published on every change.
 */
import { api } from "../api/endpoints";
import { persistentStorage } from "../state/storage";
import { clientStore } from "../state/store";
import { plugActivityMap } from "./activityMap";
import { clearActivityOnce } from "./cleanup";
import { ownActivity } from "./ownActivity";
import { startPresencePublishing } from "./publish";

export function startPresence(): () => void {
  const unplug = plugActivityMap();
  clearActivityOnce(persistentStorage, () => clientStore.getState().setActivityText(""));
  const stopPublishing = startPresencePublishing({
    store: clientStore,
    own: ownActivity,
    updatePresence: (token, body) => api.updatePresence(token, body),
  });
  return () => {
    stopPublishing();
    unplug();
  };
}
