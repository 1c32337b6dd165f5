/**
 * What other users play or stream, as their presence events tell it. The map only
 * grows or changes by later events for the same user; it lives for the run.
 */
import { createLocalStore, useLocalStore, type LocalStore } from "../state/localStore";
import { plugRealtimeEffect } from "../state/realtime/effects";
import type { Activity, ActivityMap } from "../state/realtime/liveChanges";
import { useClientStore } from "../state/store";
import { ownActivity, type OwnActivity } from "./ownActivity";

export const activityMap: LocalStore<{ map: ActivityMap }> = createLocalStore({ map: {} });

/** Makes the presence events land in {@link activityMap}; returns the way to unplug. */
export function plugActivityMap(store = activityMap): () => void {
  return plugRealtimeEffect("updateActivity", (change) => {
    const current = store.getState().map;
    const next = change(current);
    if (next !== current) store.setState({ map: next });
  });
}

/**
 * A user's activity for display: the signed-in user's own entry comes from the own
 * detected game and screen share, everyone else's from the map.
 */
export function activityOf(
  map: ActivityMap,
  userId: string,
  ownId: string | null,
  own: Pick<OwnActivity, "game" | "streaming">,
): Activity | undefined {
  if (userId === ownId) return { activityName: own.game, streaming: own.streaming };
  return map[userId];
}

/** {@link activityOf} bound to the live state, for a list that asks per user. */
export function useActivityOf(): (userId: string) => Activity | undefined {
  const map = useLocalStore(activityMap, (s) => s.map);
  const game = useLocalStore(ownActivity, (s) => s.game);
  const streaming = useLocalStore(ownActivity, (s) => s.streaming);
  const ownId = useClientStore((s) => s.user?.id ?? null);
  return (userId) => activityOf(map, userId, ownId, { game, streaming });
}
