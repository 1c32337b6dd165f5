/** Moving between servers, channels and the zones of the main window. */
import type { StoreApi } from "zustand";
import type { Channel } from "../../api/records";
import { clientStore, type ClientState } from "../store";
import { noticeLine, type NoticeLine } from "../notice";

export interface NavigationDeps {
  store: StoreApi<ClientState>;
  notice: Pick<NoticeLine, "endTransient">;
}

export function createNavigation({ store, notice }: NavigationDeps) {
  const state = () => store.getState();
  return {
    /**
     * Makes a server active. The rail, template creation and joining by invite also
     * bring the server layout forward; the quick switcher and plain creation leave the
     * zone as it is.
     */
    chooseServer(serverId: string, { showServerZone }: { showServerZone: boolean }) {
      state().setActiveServerId(serverId);
      if (showServerZone) state().setActiveZone("server");
    },
    /** The rail's home button and the welcome screen's action. */
    goHome() {
      state().setActiveZone("home");
    },
    openSettings() {
      state().setActiveZone("settings");
    },
    /** Back to the server layout, or home when there is no server to show. */
    closeSettings() {
      state().setActiveZone(state().activeServerId ? "server" : "home");
    },
    /** Categories are not selectable; a running transient notice ends with the choice. */
    selectChannel(channel: Pick<Channel, "id" | "channel_type">) {
      if (channel.channel_type === "category") return;
      notice.endTransient();
      state().setActiveChannelId(channel.id);
      // Whatever was new in it is seen now.
      state().forgetUnread(channel.id);
    },
  };
}

export type Navigation = ReturnType<typeof createNavigation>;

/** The navigation of this run. */
export const navigation: Navigation = createNavigation({ store: clientStore, notice: noticeLine });
