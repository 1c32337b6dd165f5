/**
 * Who may administer a server: its owner. The tools that only the owner can use are
 * shown to the owner only; the service still refuses everyone else.
 */
import type { Server } from "../api/records";
import { useClientStore } from "../state/store";

export function ownsServer(
  server: Pick<Server, "owner_id"> | null | undefined,
  userId: string | null | undefined,
): boolean {
  return !!server && !!userId && server.owner_id === userId;
}

/** Whether the signed-in user owns the active server. */
export function useOwnsActiveServer(): boolean {
  return useClientStore((s) =>
    ownsServer(
      s.servers.find((server) => server.id === s.activeServerId),
      s.user?.id,
    ),
  );
}
