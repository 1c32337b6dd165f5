/** The game detection of this run: the host's process list and the service's lookup. */
import { api } from "../api/endpoints";
import { invoke, isInsideHost } from "../host/bridge";
import { useLocalStore } from "../state/localStore";
import { persistentStorage } from "../state/storage";
import { systemTimers } from "../state/timers";
import { createGameDetection } from "./detection";

export const gameDetection = createGameDetection({
  insideHost: isInsideHost,
  listProcesses: () => invoke<unknown>("list_running_processes"),
  lookup: (title) => api.gameLookup(title),
  timers: systemTimers,
  storage: persistentStorage,
});

/** The switch and the detected game, for the settings' hint. */
export function useGameDetectionField() {
  const on = useLocalStore(gameDetection.store, (s) => s.enabled);
  const game = useLocalStore(gameDetection.store, (s) => s.game);
  return { on, onChange: gameDetection.setEnabled, game };
}
