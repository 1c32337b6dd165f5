import { useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { CornerUpLeft, Forward, Hash, Radio } from "lucide-react";
import type { Channel, Message } from "../../api/records";
import { ContextMenu } from "../../components/ContextMenu";
import type { ContextMenuEntry } from "../../components/contextMenu";
import { setForwardTarget, setReplyTarget } from "../composer/composerInstance";
import { useChatAppearance } from "./appearance";
import { viewsFromRecord, type AttachmentView } from "./attachments";
import { MessageRow } from "./MessageRow";
import { authorLabel, replyLine } from "./rowText";
import { chatSlot, useChatSlot } from "./slots";
import { jumper, useMessageView } from "./viewState";
import { useDrawTime } from "./useDrawTime";

interface Props {
  channel: Channel | null;
  messages: readonly Message[];
  userId: string | null;
  ownName: string;
  /** The active server has no channels at all. */
  serverEmpty: boolean;
  onCreateChannel: (type: "text" | "voice") => void;
}

const NO_VIEWS: AttachmentView[] = [];

// Views built once per record, so a row is drawn again only when its record changes.
const recordViews = new WeakMap<Message, AttachmentView[]>();

function viewsOf(message: Message): AttachmentView[] | undefined {
  if (!message.attachments?.length) return undefined;
  let views = recordViews.get(message);
  if (!views) recordViews.set(message, (views = viewsFromRecord(message.attachments)));
  return views;
}

/** The scrolling list of the open channel's messages, oldest first. */
export function MessageList({
  channel,
  messages,
  userId,
  ownName,
  serverEmpty,
  onCreateChannel,
}: Props) {
  const listRef = useRef<HTMLOListElement>(null);
  const { zoom, density } = useChatAppearance((s) => s);
  const localViews = useMessageView((s) => s.localViews);
  const highlighted = useMessageView((s) => s.highlighted);
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);

  // The list moves by itself only on a jump.
  useEffect(
    () =>
      jumper.onJump((id) => {
        const row = listRef.current?.querySelector(`[data-message-id="${CSS.escape(id)}"]`);
        row?.scrollIntoView({ behavior: "smooth", block: "center" });
      }),
    [],
  );

  const onMenu = useMemo(
    () => (message: Message, event: MouseEvent) => {
      const open = chatSlot("openMessageMenu");
      if (open) open(message, event.clientX, event.clientY);
      else setMenu({ x: event.clientX, y: event.clientY, id: message.id });
    },
    [],
  );

  const now = useDrawTime();

  const menuEntries: ContextMenuEntry[] = menu
    ? [
        {
          kind: "item",
          label: "Ответить",
          icon: <CornerUpLeft size={16} />,
          onSelect: () => setReplyTarget(menu.id),
        },
        {
          kind: "item",
          label: "Переслать",
          icon: <Forward size={16} />,
          onSelect: () => setForwardTarget(menu.id),
        },
      ]
    : [];

  return (
    <ol
      ref={listRef}
      className={`message-list is-${density}`}
      style={{ fontSize: `${zoom}rem` }}
      aria-label="Сообщения"
    >
      {serverEmpty && <EmptyServerCard onCreate={onCreateChannel} />}
      {channel?.channel_type === "voice" && <VoiceHint channelId={channel.id} />}
      {channel &&
        messages.map((message) => (
          <MessageRow
            key={message.id}
            message={message}
            author={authorLabel(message.author_id, userId, ownName)}
            reply={
              message.reply_to_message_id ? replyLine(message.reply_to_message_id, messages) : null
            }
            views={viewsOf(message) ?? localViews[message.id] ?? NO_VIEWS}
            highlighted={highlighted === message.id}
            now={now}
            onMenu={onMenu}
          />
        ))}
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} entries={menuEntries} onClose={() => setMenu(null)} />
      )}
    </ol>
  );
}

function VoiceHint({ channelId }: { channelId: string }) {
  const voice = useChatSlot("voiceJoin");
  const state = voice?.useState(channelId) ?? { joined: false, joining: false };
  return (
    <li className="voice-hint">
      <Radio size={18} aria-hidden="true" />
      <span>Это текстовый чат голосового канала — пишите сюда, даже не заходя в голос.</span>
      {!state.joined && (
        <button
          type="button"
          className="button-secondary"
          disabled={!voice || state.joining}
          onClick={() => voice?.join(channelId)}
        >
          Войти в голос
        </button>
      )}
    </li>
  );
}

function EmptyServerCard({ onCreate }: { onCreate: (type: "text" | "voice") => void }) {
  return (
    <li className="empty-server">
      <Hash size={32} aria-hidden="true" />
      <strong>На сервере пока нет каналов</strong>
      <span>Создайте первый текстовый или голосовой канал, чтобы начать общение.</span>
      <div className="empty-server__actions">
        <button type="button" className="button-primary" onClick={() => onCreate("text")}>
          Текстовый канал
        </button>
        <button type="button" className="button-secondary" onClick={() => onCreate("voice")}>
          Голосовой канал
        </button>
      </div>
    </li>
  );
}
