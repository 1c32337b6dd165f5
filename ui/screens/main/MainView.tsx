import { useEffect } from "react";
import { useLocalStore } from "../../state/localStore";
import { useClientStore } from "../../state/store";
import { MainWindow, type MainWindowRegions } from "./MainWindow";
import { panelWidths } from "./panelWidths";
import { ChannelPanel } from "./regions/ChannelPanel";
import { ChatPanel, type ChannelDialogs } from "../../messaging/ChatPanel";
import { useNavigation } from "../../messaging/navigation/instance";
import { lazyPart } from "../../messaging/view/lazyPart";
import { navigation } from "../../state/startup/navigation";
import { ChannelCreateDialog, TopicDialog, canEditTopic } from "../../servers/ChannelDialogs";
import { markActiveRead, markActiveUnread } from "../../unread/tracking";
import { HomeArea, HomeZone, UserProfileCard } from "./regions/HomeArea";
import { RightPanel } from "./regions/RightPanel";
import { ServerRail } from "./regions/ServerRail";
import type { SettingsOverlayProps } from "./regions/SettingsOverlay";
import { ProfilePresenceControls } from "../../presence/ProfilePresenceControls";
import "./regions/regions.css";

// Overlays that are not on the main window's first screen come in their own files, the
// first time they open or once the window is idle.
const SettingsOverlay = lazyPart<SettingsOverlayProps>(() =>
  import("./regions/SettingsOverlay").then((m) => m.SettingsOverlay),
);
const NavigationLayer = lazyPart(() =>
  import("../../messaging/navigation/NavigationLayer").then((m) => m.NavigationLayer),
);

/** Fetches the overlays' files once the window has nothing else to do. */
function preloadOverlays(): () => void {
  const fetchAll = () =>
    [SettingsOverlay, NavigationLayer, HomeZone].forEach(
      (part) => void part.preload().catch(() => undefined),
    );
  if (typeof requestIdleCallback !== "function") return () => undefined;
  const id = requestIdleCallback(fetchAll, { timeout: 3_000 });
  return () => cancelIdleCallback(id);
}

/** The server feature's channel dialogs, opened from the chat panel. */
const channelDialogs: ChannelDialogs = {
  canEditTopic,
  TopicDialog,
  CreateDialog: ChannelCreateDialog,
};

/**
 * What fills each region of the main window. A feature that draws a region replaces its
 * entry here.
 */
const regions: MainWindowRegions = {
  rail: <ServerRail />,
  home: <HomeArea />,
  channelPanel: <ChannelPanel />,
  chat: (
    <ChatPanel
      dialogs={channelDialogs}
      readMarks={{ markRead: markActiveRead, markUnread: markActiveUnread }}
    />
  ),
  rightPanel: <RightPanel />,
  settings: <SettingsOverlay presence={<ProfilePresenceControls />} />,
};

/** The signed-in main window in the current zone. */
export function MainView() {
  const zone = useClientStore((s) => s.activeZone);
  const widths = useLocalStore(panelWidths.store, (s) => s);
  const navigating = useNavigation(
    (s) => s.switcherOpen || s.searchOpen || s.bookmarksOpen || s.shortcutsOpen,
  );
  useEffect(preloadOverlays, []);
  return (
    <>
      {navigating && (
        <NavigationLayer
          onServer={(id) => navigation.chooseServer(id, { showServerZone: false })}
          onChannel={(id) => navigation.selectChannel({ id, channel_type: "text" })}
        />
      )}
      <MainWindow
        zone={zone}
        regions={regions}
        channelWidth={widths.channel}
        rightWidth={widths.right}
        onChannelWidth={panelWidths.setChannel}
        onRightWidth={panelWidths.setRight}
      />
      <UserProfileCard />
    </>
  );
}
