/** Entries and placement of the floating action menu opened at a pointer position. */
import type { ReactNode } from "react";

/** A thin line between groups of items. */
export interface ContextMenuSeparator {
  kind: "separator";
}

/** One action of the menu. */
export interface ContextMenuItem {
  kind: "item";
  label: string;
  icon?: ReactNode;
  /** Drawn in the danger colour (destructive actions). */
  danger?: boolean;
  /** Dimmed and inert. */
  disabled?: boolean;
  onSelect: () => void;
}

export type ContextMenuEntry = ContextMenuItem | ContextMenuSeparator;

/** Height every entry is counted with when the menu is kept inside the window. */
export const MENU_ENTRY_HEIGHT = 34;
/** Least distance from the window's top and left edges. */
const EDGE = 8;
/** Room kept below the last entry. */
const BOTTOM_ROOM = 16;
/** The menu's width (200 px) plus room to the right edge. */
const RIGHT_ROOM = 232;

/**
 * Where the menu's top-left corner goes so that it stays inside the window: at the
 * pointer when it fits, otherwise pulled up or left, never closer than 8 px to the edge.
 */
export function placeContextMenu(
  x: number,
  y: number,
  entryCount: number,
  window: { innerWidth: number; innerHeight: number },
): { left: number; top: number } {
  const top = Math.max(
    EDGE,
    Math.min(y, window.innerHeight - entryCount * MENU_ENTRY_HEIGHT - BOTTOM_ROOM),
  );
  const left = Math.max(EDGE, Math.min(x, window.innerWidth - RIGHT_ROOM));
  return { left, top };
}
