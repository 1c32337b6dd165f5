import { useSyncExternalStore } from "react";
import { useClientStore } from "../../state/store";
import { MainWindow, type MainWindowRegions } from "./MainWindow";
import { panelWidths } from "./panelWidths";
import { ChannelPanel } from "./regions/ChannelPanel";
import { ChatPanel } from "../../messaging/ChatPanel";
import { HomeArea } from "./regions/HomeArea";
import { RightPanel } from "./regions/RightPanel";
import { ServerRail } from "./regions/ServerRail";
import { SettingsOverlay } from "./regions/SettingsOverlay";
import "./regions/regions.css";

/**
 * What fills each region of the main window. A feature that draws a region replaces its
 * entry here.
 */
const regions: MainWindowRegions = {
  rail: <ServerRail />,
  home: <HomeArea />,
  channelPanel: <ChannelPanel />,
  chat: <ChatPanel />,
  rightPanel: <RightPanel />,
  settings: <SettingsOverlay />,
};

/** The signed-in main window in the current zone. */
export function MainView() {
  const zone = useClientStore((s) => s.activeZone);
  const widths = useSyncExternalStore(panelWidths.subscribe, panelWidths.get);
  return (
    <MainWindow
      zone={zone}
      regions={regions}
      channelWidth={widths.channel}
      rightWidth={widths.right}
      onChannelWidth={panelWidths.setChannel}
      onRightWidth={panelWidths.setRight}
    />
  );
}
