import type { ReactNode } from "react";
import { ResizeHandle } from "./ResizeHandle";
import { draggedChannelWidth, draggedRightWidth, gridColumns } from "./panelWidths";
import "./main-window.css";

/** What fills the main window; each region belongs to the feature that draws it. */
export interface MainWindowRegions {
  rail: ReactNode;
  /** The home zone: friends and direct conversations. */
  home: ReactNode;
  channelPanel: ReactNode;
  chat: ReactNode;
  rightPanel: ReactNode;
  /** Drawn over the server layout in the settings zone. */
  settings: ReactNode;
}

interface MainWindowProps {
  zone: "server" | "home" | "settings";
  regions: MainWindowRegions;
  channelWidth: number;
  rightWidth: number;
  onChannelWidth: (width: number) => void;
  onRightWidth: (width: number) => void;
}

/**
 * The main window's grid: the server rail and the home area, or the rail, channel panel,
 * chat and right panel with resize handles between them.
 */
export function MainWindow({
  zone,
  regions,
  channelWidth,
  rightWidth,
  onChannelWidth,
  onRightWidth,
}: MainWindowProps) {
  const home = zone === "home";
  return (
    <div
      className="main-window"
      style={{ gridTemplateColumns: gridColumns(home, channelWidth, rightWidth) }}
    >
      <nav className="main-window__rail" aria-label="Серверы">
        {regions.rail}
      </nav>
      {home ? (
        <section className="main-window__home">{regions.home}</section>
      ) : (
        <>
          <aside className="main-window__channels">{regions.channelPanel}</aside>
          <ResizeHandle
            label="Изменить ширину списка каналов"
            width={channelWidth}
            widthAt={draggedChannelWidth}
            onChange={onChannelWidth}
          />
          <main className="main-window__chat">{regions.chat}</main>
          <ResizeHandle
            label="Изменить ширину правой панели"
            width={rightWidth}
            widthAt={draggedRightWidth}
            onChange={onRightWidth}
          />
          <aside className="main-window__right">{regions.rightPanel}</aside>
          {zone === "settings" && regions.settings}
        </>
      )}
    </div>
  );
}
