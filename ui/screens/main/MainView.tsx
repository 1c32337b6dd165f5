import { useLocalStore } from "../../state/localStore";
import { useClientStore } from "../../state/store";
import { MainWindow, type MainWindowRegions } from "./MainWindow";
import { panelWidths } from "./panelWidths";
import { ChannelPanel } from "./regions/ChannelPanel";
import { ChatPanel, type ChannelDialogs } from "../../messaging/ChatPanel";
import { NavigationLayer } from "../../messaging/navigation/NavigationLayer";
import { navigation } from "../../state/startup/navigation";
import { ChannelCreateDialog, TopicDialog, canEditTopic } from "../../servers/ChannelDialogs";
import { markActiveRead, markActiveUnread } from "../../unread/tracking";
import { HomeArea, UserProfileCard } from "./regions/HomeArea";
import { RightPanel } from "./regions/RightPanel";
import { ServerRail } from "./regions/ServerRail";
import { SettingsOverlay } from "./regions/SettingsOverlay";
import { ProfilePresenceControls } from "../../presence/ProfilePresenceControls";
import "./regions/regions.css";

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
  return (
    <>
      <NavigationLayer
        onServer={(id) => navigation.chooseServer(id, { showServerZone: false })}
        onChannel={(id) => navigation.selectChannel({ id, channel_type: "text" })}
      />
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
