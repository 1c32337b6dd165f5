import { useState, type MouseEvent, type ReactNode } from "react";
import {
  Bookmark,
  CheckCheck,
  Clock,
  Download,
  Hash,
  Keyboard,
  MailWarning,
  MoreHorizontal,
  Radio,
  Search,
  ShieldAlert,
  Shuffle,
  ZoomIn,
  ZoomOut,
} from "lucide-react";
import type { Channel } from "../../api/records";
import { ContextMenu } from "../../components/ContextMenu";
import type { ContextMenuEntry } from "../../components/contextMenu";
import { ConnectionDot } from "../../state/realtime/ConnectionDot";
import { chatAppearance } from "../view/appearance";
import { chatSlot, useChatSlot } from "../view/slots";
import { SlotView } from "../view/SlotView";
import { headerName, slowModeShort } from "./headerText";

interface Props {
  channel: Channel | null;
  isOwner: boolean;
  onEditTopic: () => void;
  onExport: () => void;
  /** "Отметить прочитанным" and "Отметить непрочитанным" of the "Ещё" menu. */
  readMarks: ReadMarks;
}

export interface ReadMarks {
  markRead: () => void;
  markUnread: () => void;
}

/** The open channel's name, state pills, topic and tools. */
export function ChatHeader({ channel, isOwner, onEditTopic, onExport, readMarks }: Props) {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const openQuickSwitcher = useChatSlot("openQuickSwitcher");
  const openSearch = useChatSlot("openSearch");
  const voice = channel?.channel_type === "voice";
  const topic = channel?.topic?.trim() ? channel.topic : null;

  const openMenu = (event: MouseEvent) => setMenu({ x: event.clientX, y: event.clientY });

  return (
    <header className="chat-header">
      {voice ? <Radio size={18} aria-hidden="true" /> : <Hash size={18} aria-hidden="true" />}
      {channel ? (
        <h2 className="chat-header__name" title={channel.name}>
          {headerName(channel.name)}
        </h2>
      ) : (
        <h2 className="chat-header__name chat-header__empty">Канал не выбран</h2>
      )}
      <ConnectionDot />
      {channel && channel.slowmode_seconds > 0 && (
        <span className="header-pill">
          <Clock size={13} aria-hidden="true" />
          {slowModeShort(channel.slowmode_seconds)}
        </span>
      )}
      {channel?.is_nsfw && (
        <span className="header-pill is-nsfw">
          <ShieldAlert size={13} aria-hidden="true" />
          18+
        </span>
      )}
      {channel && channel.channel_type !== "category" && (topic !== null || isOwner) && (
        <>
          <span className="chat-header__divider" aria-hidden="true" />
          {topic !== null ? (
            <button
              type="button"
              className="chat-header__topic"
              title={isOwner ? "Изменить тему канала" : topic}
              disabled={!isOwner}
              onClick={onEditTopic}
            >
              {topic}
            </button>
          ) : (
            <button
              type="button"
              className="chat-header__topic is-add"
              title="Добавить тему канала"
              onClick={onEditTopic}
            >
              Добавить тему
            </button>
          )}
        </>
      )}
      <span className="chat-header__spacer" />
      {voice && channel && <SlotView name="VoicePill" props={{ channel }} />}
      <SlotView name="PinsToggle" />
      <SlotView name="NotificationButton" />
      <HeaderTool title="Быстрый переход" onClick={openQuickSwitcher}>
        <Shuffle size={18} />
      </HeaderTool>
      <HeaderTool title="Поиск по сообщениям" onClick={openSearch}>
        <Search size={18} />
      </HeaderTool>
      <HeaderTool title="Ещё" onClick={openMenu} pressed={menu !== null}>
        <MoreHorizontal size={18} />
      </HeaderTool>
      {menu && (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          entries={moreMenuEntries(menu.x, menu.y, channel !== null, onExport, readMarks)}
          onClose={() => setMenu(null)}
        />
      )}
    </header>
  );
}

function HeaderTool({
  title,
  onClick,
  pressed,
  children,
}: {
  title: string;
  onClick?: (event: MouseEvent) => void;
  pressed?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={"header-tool" + (pressed ? " is-active" : "")}
      // A tool whose feature is not there says so instead of sitting dimmed and mute.
      title={onClick ? title : `${title} — недоступно в этой сборке`}
      aria-label={title}
      disabled={!onClick}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/** The "Ещё" menu; items of features not present yet are shown dimmed. */
export function moreMenuEntries(
  x: number,
  y: number,
  channelActive: boolean,
  onExport: () => void,
  readMarks: ReadMarks,
): ContextMenuEntry[] {
  const openBookmarks = chatSlot("openBookmarks");
  const openShortcuts = chatSlot("openShortcuts");
  const notificationItems = chatSlot("notificationMenuItems");
  return [
    ...(notificationItems ? notificationItems(x, y) : []),
    {
      kind: "item",
      label: "Закладки",
      icon: <Bookmark size={16} />,
      disabled: !openBookmarks,
      onSelect: () => openBookmarks?.(),
    },
    {
      kind: "item",
      label: "Экспорт канала",
      icon: <Download size={16} />,
      disabled: !channelActive,
      onSelect: onExport,
    },
    {
      kind: "item",
      label: "Отметить прочитанным",
      icon: <CheckCheck size={16} />,
      onSelect: readMarks.markRead,
    },
    {
      kind: "item",
      label: "Отметить непрочитанным",
      icon: <MailWarning size={16} />,
      onSelect: readMarks.markUnread,
    },
    { kind: "separator" },
    {
      kind: "item",
      label: "Уменьшить чат",
      icon: <ZoomOut size={16} />,
      onSelect: () => chatAppearance.zoom(-1),
    },
    {
      kind: "item",
      label: "Увеличить чат",
      icon: <ZoomIn size={16} />,
      onSelect: () => chatAppearance.zoom(1),
    },
    { kind: "separator" },
    {
      kind: "item",
      label: "Горячие клавиши (Ctrl+/)",
      icon: <Keyboard size={16} />,
      disabled: !openShortcuts,
      onSelect: () => openShortcuts?.(),
    },
  ];
}
