/** Widths of the two resizable side panels of the server layout. */
import { KEYS } from "../../state/keys";
import { readBoundedNumber } from "../../state/settings";
import { createLocalStore, type LocalStore } from "../../state/localStore";
import { persistentStorage, type SettingsStorage } from "../../state/storage";

/** Bounds a stored width is brought into at start, and its default. */
export const CHANNEL_PANEL_STORED = { fallback: 288, min: 260, max: 380 } as const;
export const RIGHT_PANEL_STORED = { fallback: 320, min: 280, max: 420 } as const;

/** Bounds while dragging. The channel panel is held narrower than it may be stored. */
export const CHANNEL_PANEL_DRAG = { min: 240, max: 300 } as const;
export const RIGHT_PANEL_DRAG = { min: 280, max: 420 } as const;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** The channel panel grows as the pointer moves right of where the drag began. */
export function draggedChannelWidth(startWidth: number, startX: number, x: number): number {
  return clamp(startWidth + (x - startX), CHANNEL_PANEL_DRAG.min, CHANNEL_PANEL_DRAG.max);
}

/** The right panel grows as the pointer moves left of where the drag began. */
export function draggedRightWidth(startWidth: number, startX: number, x: number): number {
  return clamp(startWidth - (x - startX), RIGHT_PANEL_DRAG.min, RIGHT_PANEL_DRAG.max);
}

/** Columns of the main window: rail, then either one home column or the server layout. */
export function gridColumns(home: boolean, channelWidth: number, rightWidth: number): string {
  if (home) return "86px minmax(0, 1fr)";
  return `86px ${channelWidth}px 6px minmax(360px, 1fr) 6px ${rightWidth}px`;
}

/** The two widths with their persistence; read and written back once at start. */
export interface PanelWidths {
  store: LocalStore<{ channel: number; right: number }>;
  get(): { channel: number; right: number };
  setChannel(width: number): void;
  setRight(width: number): void;
}

export function createPanelWidths(storage: SettingsStorage): PanelWidths {
  const store = createLocalStore({
    channel: readBoundedNumber(
      KEYS.channelPanelWidth,
      CHANNEL_PANEL_STORED.fallback,
      CHANNEL_PANEL_STORED.min,
      CHANNEL_PANEL_STORED.max,
      storage,
    ),
    right: readBoundedNumber(
      KEYS.rightPanelWidth,
      RIGHT_PANEL_STORED.fallback,
      RIGHT_PANEL_STORED.min,
      RIGHT_PANEL_STORED.max,
      storage,
    ),
  });
  const write = (widths: { channel: number; right: number }) => {
    storage.setItem(KEYS.channelPanelWidth, String(widths.channel));
    storage.setItem(KEYS.rightPanelWidth, String(widths.right));
  };
  const update = (change: Partial<{ channel: number; right: number }>) => {
    write({ ...store.getState(), ...change });
    store.setState(change);
  };
  write(store.getState());
  return {
    store,
    get: () => store.getState(),
    setChannel: (channel) => update({ channel }),
    setRight: (right) => update({ right }),
  };
}

/** The panel widths of this run. */
export const panelWidths: PanelWidths = createPanelWidths(persistentStorage);
