import {
  Bookmark,
  BookmarkCheck,
  Copy,
  CornerUpLeft,
  Forward,
  Pencil,
  Pin,
  PinOff,
  Smile,
  Trash2,
} from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import type { Message } from "../../api/records";
import { ContextMenu } from "../../components/ContextMenu";
import type { ContextMenuEntry, ContextMenuItem } from "../../components/contextMenu";
import { TextInputDialog } from "../../components/TextInputDialog";
import { useClientStore } from "../../state/store";
import { setForwardTarget, setReplyTarget } from "../composer/composerInstance";
import { useCatalogue } from "../emoji";
import { toggleBookmarkOf, useNavigation } from "../navigation/instance";
import { actionsStore, messageActions, openReactionPicker, useActions } from "./instance";
import { menuItems, pickerPlace, type MenuItemKind } from "./messageActions";
import "./actions.css";

const MESSAGE_LIMIT = 4_000;

/** The message menu, the reaction picker and the edit dialog of the open channel. */
export function ActionsLayer() {
  const menu = useActions((s) => s.menu);
  const picker = useActions((s) => s.picker);
  const editing = useActions((s) => s.editing);
  const messages = useClientStore((s) => s.messages);
  const find = (id: string | undefined) => (id ? messages.find((m) => m.id === id) : undefined);
  const menuMessage = find(menu?.messageId);
  const pickerMessage = find(picker?.messageId);
  const edited = find(editing ?? undefined);
  return (
    <>
      {menu && menuMessage && <MessageMenu message={menuMessage} x={menu.x} y={menu.y} />}
      {picker && pickerMessage && (
        <ReactionPicker message={pickerMessage} x={picker.x} y={picker.y} />
      )}
      {edited && (
        <TextInputDialog
          title="Редактировать сообщение"
          label="Текст сообщения"
          initialValue={edited.content}
          multiline
          maxLength={MESSAGE_LIMIT}
          submitLabel="Сохранить"
          isValid={(value) => value !== edited.content}
          onSubmit={(value) => messageActions.saveEdit(edited, value)}
          onClose={() => actionsStore.setState({ editing: null })}
        />
      )}
    </>
  );
}

const closeMenu = () => actionsStore.setState({ menu: null });

function MessageMenu({ message, x, y }: { message: Message; x: number; y: number }) {
  const own = useClientStore((s) => s.user?.id === message.author_id);
  const pinned = useClientStore((s) => s.pins.some((p) => p.message_id === message.id));
  const bookmarked = useNavigation((s) => s.bookmarks.includes(message.id));
  const entry = (kind: MenuItemKind): ContextMenuEntry => {
    switch (kind) {
      case "reply":
        return item("Ответить", <CornerUpLeft size={16} />, () => setReplyTarget(message.id));
      case "forward":
        return item("Переслать", <Forward size={16} />, () => setForwardTarget(message.id));
      case "react":
        return item("Добавить реакцию", <Smile size={16} />, () =>
          openReactionPicker(message.id, x, y),
        );
      case "copy":
        return item("Копировать текст", <Copy size={16} />, () => messageActions.copy(message));
      case "bookmark":
        return item("В закладки", <Bookmark size={16} />, () => toggleBookmarkOf(message.id));
      case "unbookmark":
        return item("Убрать закладку", <BookmarkCheck size={16} />, () =>
          toggleBookmarkOf(message.id),
        );
      case "pin":
        return item("Закрепить", <Pin size={16} />, () => void messageActions.togglePin(message));
      case "unpin":
        return item(
          "Открепить",
          <PinOff size={16} />,
          () => void messageActions.togglePin(message),
        );
      case "separator":
        return { kind: "separator" };
      case "edit":
        return item("Редактировать", <Pencil size={16} />, () =>
          actionsStore.setState({ editing: message.id }),
        );
      case "delete":
        return {
          ...item(
            "Удалить",
            <Trash2 size={16} />,
            () => void messageActions.deleteMessage(message),
          ),
          danger: true,
        };
    }
  };
  return (
    <ContextMenu
      x={x}
      y={y}
      entries={menuItems(own, bookmarked, pinned).map(entry)}
      onClose={closeMenu}
    />
  );
}

function item(label: string, icon: ReactNode, onSelect: () => void): ContextMenuItem {
  return { kind: "item", label, icon, onSelect };
}

function ReactionPicker({ message, x, y }: { message: Message; x: number; y: number }) {
  const panelRef = useRef<HTMLDivElement>(null);
  const close = () => actionsStore.setState({ picker: null });
  const place = pickerPlace(x, y, window);
  // The palette comes with the catalogue's file, at once when it was loaded before.
  const catalogue = useCatalogue();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") actionsStore.setState({ picker: null });
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
  useEffect(() => panelRef.current?.querySelector("button")?.focus(), [catalogue]);
  return (
    <div
      className="reaction-picker-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        if (event.target === event.currentTarget) close();
      }}
    >
      <div
        ref={panelRef}
        className="reaction-picker"
        role="dialog"
        aria-label="Добавить реакцию"
        aria-busy={catalogue === null}
        style={{ left: place.left, top: place.top }}
      >
        {catalogue?.ALL_EMOJI.map((emoji) => (
          <button
            key={emoji}
            type="button"
            className="reaction-picker__emoji"
            title={emoji}
            onClick={() => {
              close();
              void messageActions.toggleReaction(message, emoji);
            }}
          >
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
