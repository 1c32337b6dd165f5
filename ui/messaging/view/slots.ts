/**
 * Places in the chat panel that other features fill: reactions and the message menu,
 * pins, voice, screen-share tiles, announcements, notifications, search and bookmarks.
 * A place nobody has filled shows nothing, or its control disabled.
 */
import type { ComponentType } from "react";
import type { Channel, Message } from "../../api/records";
import type { ContextMenuEntry } from "../../components/contextMenu";
import { createLocalStore, useLocalStore } from "../../state/localStore";

export interface ChatSlots {
  /** Above the header: service announcements. */
  Announcements?: ComponentType;
  /** Under the notice line: the pins panel. */
  PinsPanel?: ComponentType;
  /** Above the list: screen-share and camera tiles. */
  MediaTiles?: ComponentType;
  /** Under each message: its reaction row. */
  Reactions?: ComponentType<{ message: Message }>;
  /** Header: join or leave a voice channel. */
  VoicePill?: ComponentType<{ channel: Channel }>;
  /** Header: the pins toggle. */
  PinsToggle?: ComponentType;
  /** Header: the channel's notification button. */
  NotificationButton?: ComponentType;
  /** The voice hint's join button: whether the user is in, or joining, that channel. */
  voiceJoin?: {
    useState(channelId: string): { joined: boolean; joining: boolean };
    join(channelId: string): void;
  };
  /** Right-click on a row; without it the view offers reply and forward. */
  openMessageMenu?: (message: Message, x: number, y: number) => void;
  /** The first items of the "Ещё" menu: notification modes and the server mute. */
  notificationMenuItems?: (x: number, y: number) => ContextMenuEntry[];
  openQuickSwitcher?: () => void;
  openSearch?: () => void;
  openBookmarks?: () => void;
  openShortcuts?: () => void;
  /** A click on an author's name or avatar: the author's profile card at the pointer. */
  openProfile?: (userId: string, x: number, y: number) => void;
}

const slots = createLocalStore<ChatSlots>({});

/** Fills one place; returns the way to empty it again. */
export function plugChatSlot<K extends keyof ChatSlots>(name: K, value: ChatSlots[K]): () => void {
  slots.setState({ [name]: value } as Partial<ChatSlots>);
  return () => {
    if (slots.getState()[name] === value)
      slots.setState({ [name]: undefined } as Partial<ChatSlots>);
  };
}

export const useChatSlot = <K extends keyof ChatSlots>(name: K): ChatSlots[K] =>
  useLocalStore(slots, (s) => s[name]);

export const chatSlot = <K extends keyof ChatSlots>(name: K): ChatSlots[K] =>
  slots.getState()[name];
