import { useEffect } from "react";
import { useLocalStore } from "../../state/localStore";
import { useClientStore } from "../../state/store";
import { MainWindow, type MainWindowRegions } from "./MainWindow";
import { panelWidths } from "./panelWidths";
import { ChannelPanel } from "./regions/ChannelPanel";
import { ChatPanel, type ChannelDialogs } from "../../messaging/ChatPanel";
import { useNavigation } from "../../messaging/navigation/instance";
import { lazyPart } from "../../messaging/view/lazyPart";
import { firstDraw } from "../../state/startup/firstDraw";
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

/**
 * Fetches the overlays' files once the window has nothing else to do, after the open
 * channel's messages are on screen (their files are read and run when they come).
 */
function preloadOverlays(): () => void {
  const fetchAll = () =>
    [SettingsOverlay, NavigationLayer, HomeZone].forEach(
      (part) => void part.preload().catch(() => undefined),
    );
  if (typeof requestIdleCallback !== "function") return () => undefined;
  let id: number | null = null;
  const stopWaiting = firstDraw.whenDrawn(() => {
    id = requestIdleCallback(fetchAll, { timeout: 3_000 });
  });
  return () => {
    stopWaiting();
    if (id !== null) cancelIdleCallback(id);
  };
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
  // A window with no list of messages to show has nothing to wait for.
  const noList = useClientStore(
    (s) =>
      s.activeZone === "home" ||
      (s.activeServerId !== null &&
        s.activeServerId in s.channelsByServer &&
        s.activeChannelId === null),
  );
  useEffect(() => {
    if (noList) firstDraw.nothingToDraw();
  }, [noList]);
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
