import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
} from "react";
import { ArrowDown, CornerUpLeft, Forward, Hash, History, Radio } from "lucide-react";
import type { Channel, Message } from "../../api/records";
import { ContextMenu } from "../../components/ContextMenu";
import type { ContextMenuEntry } from "../../components/contextMenu";
import { setForwardTarget, setReplyTarget } from "../composer/composerInstance";
import { useChatAppearance } from "./appearance";
import { viewsFromRecord, type AttachmentView } from "./attachments";
import { mentionsReader } from "./authors";
import { MessageRow } from "./MessageRow";
import { replyLine } from "./rowText";
import { chatSlot, useChatSlot } from "./slots";
import { atBottom, firstUnreadId, follow, newMessagesText, timeline } from "./timeline";
import { useAuthors } from "./useAuthors";
import { jumper, useMessageView } from "./viewState";
import { useDrawTime } from "./useDrawTime";

/** What the list needs from the history of the channel. */
export interface ListHistory {
  /** Older messages than the first listed may exist. */
  hasOlder: boolean;
  /** The list shows an older page; newer messages are not listed. */
  hasNewer: boolean;
  loadOlder(): void;
  showLatest(): void;
}

interface Props {
  channel: Channel | null;
  messages: readonly Message[];
  userId: string | null;
  username: string | null;
  /** The active server has no channels at all. */
  serverEmpty: boolean;
  onCreateChannel: (type: "text" | "voice") => void;
  history?: ListHistory;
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

/** The newest message the reader has seen in each channel, for the unread divider. */
const lastSeen = new Map<string, string>();

/** Older pages are asked for when the list is this close to its top. */
const TOP_SLACK_PX = 120;

interface Snapshot {
  channelId: string | null;
  ids: string[];
  scrollHeight: number;
  scrollTop: number;
}

/** The scrolling list of the open channel's messages, oldest first. */
export function MessageList({
  channel,
  messages,
  userId,
  username,
  serverEmpty,
  onCreateChannel,
  history,
}: Props) {
  const listRef = useRef<HTMLOListElement>(null);
  const { zoom, density } = useChatAppearance((s) => s);
  const localViews = useMessageView((s) => s.localViews);
  const highlighted = useMessageView((s) => s.highlighted);
  const openProfile = useChatSlot("openProfile");
  const authorOf = useAuthors();
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const [unseen, setUnseen] = useState(0);
  // The divider is placed once per opening of a channel, from what was seen before.
  const [divider, setDivider] = useState<{ channelId: string | null; id: string | null }>({
    channelId: null,
    id: null,
  });
  const stuck = useRef(true);
  const snapshot = useRef<Snapshot>({ channelId: null, ids: [], scrollHeight: 0, scrollTop: 0 });
  const pendingJump = useRef<string | null>(null);
  const channelId = channel?.id ?? null;
  const listed = messages.length > 0;
  if (divider.channelId !== (listed ? channelId : null)) {
    const seen = channelId ? (lastSeen.get(channelId) ?? null) : null;
    setDivider({
      channelId: listed ? channelId : null,
      id: listed ? firstUnreadId(messages, seen, userId) : null,
    });
  }

  const scrollToRow = useCallback((id: string): boolean => {
    const row = listRef.current?.querySelector(`[data-message-id="${CSS.escape(id)}"]`);
    if (!row) return false;
    row.scrollIntoView({ behavior: "smooth", block: "center" });
    return true;
  }, []);

  // Jumps: a row not drawn yet (its page is still loading) is scrolled to once it is.
  useEffect(
    () =>
      jumper.onJump((id) => {
        stuck.current = false;
        pendingJump.current = scrollToRow(id) ? null : id;
      }),
    [scrollToRow],
  );

  const toBottom = (smooth = false) => {
    const list = listRef.current;
    if (!list) return;
    if (smooth) list.scrollTo({ top: list.scrollHeight, behavior: "smooth" });
    else list.scrollTop = list.scrollHeight;
    stuck.current = true;
    setUnseen(0);
  };

  // Where the list stands after its messages changed: a newly opened channel at its
  // newest message, an older page above without moving what the reader sees, and new
  // messages followed only while the reader is at the bottom (or sent them).
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const before = snapshot.current;
    const ids = messages.map((m) => m.id);
    const opened = before.channelId !== channelId || before.ids.length === 0;
    if (pendingJump.current && scrollToRow(pendingJump.current)) {
      pendingJump.current = null;
    } else if (opened) {
      toBottom();
    } else if (ids[0] !== before.ids[0] && ids.includes(before.ids[0])) {
      // Older messages came in above: the rows read keep their place on screen.
      list.scrollTop = list.scrollHeight - (before.scrollHeight - before.scrollTop);
    } else if (ids.at(-1) !== before.ids.at(-1)) {
      const lastBefore = before.ids.at(-1);
      const at = lastBefore ? ids.indexOf(lastBefore) : -1;
      if (at < 0) {
        // A different page altogether (back to the latest messages).
        toBottom();
      } else {
        const added = messages.slice(at + 1);
        const own = added.some((m) => m.author_id === userId);
        const action = follow(stuck.current, added.length, unseen, own);
        if (action.kind === "bottom") toBottom();
        else setUnseen(action.unseen);
      }
    }
    snapshot.current = {
      channelId,
      ids,
      scrollHeight: list.scrollHeight,
      scrollTop: list.scrollTop,
    };
    if (channelId && stuck.current && !history?.hasNewer && ids.length > 0)
      lastSeen.set(channelId, ids[ids.length - 1]);
    // `unseen` is read, not followed: it changes only here and on scrolling.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [messages, channelId, userId, history?.hasNewer, scrollToRow]);

  const onScroll = () => {
    const list = listRef.current;
    if (!list) return;
    stuck.current = atBottom(list);
    snapshot.current.scrollTop = list.scrollTop;
    snapshot.current.scrollHeight = list.scrollHeight;
    if (stuck.current) {
      if (unseen > 0) setUnseen(0);
      if (channelId && messages.length > 0 && !history?.hasNewer)
        lastSeen.set(channelId, messages[messages.length - 1].id);
    }
    if (list.scrollTop < TOP_SLACK_PX && history?.hasOlder) history.loadOlder();
  };

  const onMenu = useMemo(
    () => (message: Message, event: MouseEvent) => {
      const open = chatSlot("openMessageMenu");
      if (open) open(message, event.clientX, event.clientY);
      else setMenu({ x: event.clientX, y: event.clientY, id: message.id });
    },
    [],
  );

  const onAuthor = useMemo(
    () =>
      openProfile
        ? (authorId: string, event: MouseEvent) =>
            openProfile(authorId, event.clientX, event.clientY)
        : undefined,
    [openProfile],
  );

  const now = useDrawTime();
  const entries = useMemo(() => timeline(messages), [messages]);
  const compact = density === "compact";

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
    <div className="message-list-frame">
      <ol
        ref={listRef}
        className={`message-list is-${density}`}
        style={{ fontSize: `${zoom}rem` }}
        aria-label="Сообщения"
        onScroll={onScroll}
      >
        {serverEmpty && <EmptyServerCard onCreate={onCreateChannel} />}
        {channel?.channel_type === "voice" && <VoiceHint channelId={channel.id} />}
        {channel && messages.length > 0 && !history?.hasOlder && (
          <li className="history-start">
            <Hash size={28} aria-hidden="true" />
            <strong>Начало канала #{channel.name}</strong>
          </li>
        )}
        {channel &&
          entries.map(({ message, dayStart, grouped }) => {
            const unreadStart = divider.id === message.id;
            return [
              dayStart && (
                <li key={`day-${message.id}`} className="day-separator" role="separator">
                  <span>{dayStart}</span>
                </li>
              ),
              unreadStart && (
                <li key={`unread-${message.id}`} className="unread-divider" role="separator">
                  <span>Новые сообщения</span>
                </li>
              ),
              <MessageRow
                key={message.id}
                message={message}
                author={authorOf(message.author_id)}
                grouped={grouped && !compact && !dayStart && !unreadStart}
                mention={
                  message.author_id !== userId && mentionsReader(message.content, userId, username)
                }
                reply={
                  message.reply_to_message_id
                    ? replyLine(message.reply_to_message_id, messages)
                    : null
                }
                views={viewsOf(message) ?? localViews[message.id] ?? NO_VIEWS}
                highlighted={highlighted === message.id}
                now={now}
                onMenu={onMenu}
                onAuthor={onAuthor}
              />,
            ];
          })}
        {menu && (
          <ContextMenu x={menu.x} y={menu.y} entries={menuEntries} onClose={() => setMenu(null)} />
        )}
      </ol>
      {history?.hasNewer ? (
        <button type="button" className="new-messages" onClick={() => history.showLatest()}>
          <History size={15} aria-hidden="true" />
          Вы смотрите старые сообщения — к новым
        </button>
      ) : (
        unseen > 0 && (
          <button type="button" className="new-messages" onClick={() => toBottom(true)}>
            <ArrowDown size={15} aria-hidden="true" />
            {newMessagesText(unseen)}
          </button>
        )
      )}
    </div>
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
