import { useLocalStore } from "../state/localStore";
import { useClientStore } from "../state/store";
import type { HomeActions } from "./actions";
import { DmView } from "./DmView";
import { FriendsPage } from "./FriendsPage";
import { GroupDmDialog } from "./GroupDmDialog";
import { HomeSidebar } from "./HomeSidebar";
import { homeView } from "./homeView";
import "./home.css";

/** The home zone: the sidebar, and the open conversation or the friends page. */
export function HomeZone({ actions }: { actions: HomeActions }) {
  const dm = useClientStore((s) => s.dmChannels.find((c) => c.id === s.openDmId) ?? null);
  const notice = useClientStore((s) => s.notice);
  const groupOpen = useLocalStore(homeView, (s) => s.groupDialogOpen);
  return (
    <div className="home-zone">
      <HomeSidebar actions={actions} />
      <div className="home-zone__main">
        {notice && (
          <p className="home-zone__notice notice" role="status">
            {notice}
          </p>
        )}
        {dm ? <DmView dm={dm} actions={actions} /> : <FriendsPage actions={actions} />}
      </div>
      {groupOpen && <GroupDmDialog actions={actions} />}
    </div>
  );
}
