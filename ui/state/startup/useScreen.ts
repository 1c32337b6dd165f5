import { useClientStore } from "../store";
import { chooseScreen, type ScreenName } from "./screenChoice";

/** The screen the window shows now; re-drawn whenever one of its inputs changes. */
export function useScreen(): ScreenName {
  const signedIn = useClientStore((s) => s.session !== null);
  const hasUser = useClientStore((s) => s.user !== null);
  const serverCount = useClientStore((s) => s.servers.length);
  const zone = useClientStore((s) => s.activeZone);
  return chooseScreen({ signedIn, hasUser, serverCount, zone });
}
