import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
  type ReactNode,
} from "react";
import {
  observeElementRect,
  useVirtualizer,
  type VirtualItem,
  type Virtualizer,
} from "@tanstack/react-virtual";
import { ArrowDown, CornerUpLeft, Forward, Hash, History, Radio } from "lucide-react";
import type { Channel, Message } from "../../api/records";
import { ContextMenu } from "../../components/ContextMenu";
import type { ContextMenuEntry } from "../../components/contextMenu";
import { setForwardTarget, setReplyTarget } from "../composer/composerInstance";
import { useChatAppearance } from "./appearance";
import { viewsFromRecord, type AttachmentView } from "./attachments";
import { mentionsReader } from "./authors";
import { MessageRow } from "./MessageRow";
import { replyText } from "./rowText";
import { chatSlot, useChatSlot } from "./slots";
import {
  atBottom,
  BOTTOM_SLACK_PX,
  firstUnreadId,
  follow,
  newMessagesText,
  timeline,
  type TimelineEntry,
} from "./timeline";
import { useAuthors } from "./useAuthors";
import { jumper, useMessageView } from "./viewState";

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
  /**
   * The list of a channel left a moment ago, kept drawn but out of sight so that going
   * back to it shows it at once, where it was.
   */
  kept?: boolean;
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
}

/** One entry of the drawn list: a card above the messages, or a message with its separators. */
type ListItem =
  | { kind: "emptyServer"; key: string }
  | { kind: "voiceHint"; key: string; channelId: string }
  | { kind: "historyStart"; key: string; name: string }
  | { kind: "message"; key: string; entry: TimelineEntry; unreadStart: boolean };

/** First guesses of a row's height, before it is measured (px at zoom 1). */
function estimate(item: ListItem | undefined, compact: boolean): number {
  if (!item) return 40;
  if (item.kind !== "message") return item.kind === "emptyServer" ? 220 : 96;
  const { entry, unreadStart } = item;
  let height = compact ? 26 : entry.grouped ? 26 : 62;
  if (entry.dayStart) height += 44;
  if (unreadStart) height += 34;
  if (entry.message.content.includes("\n")) height += 20;
  return height;
}

/**
 * The list's size as the virtualiser sees it. A list without a layout box yet (not
 * displayed, or a document that lays nothing out) counts as a window high, so it still
 * draws a screenful of rows rather than none.
 */
function observeListRect(
  instance: Virtualizer<HTMLOListElement, Element>,
  report: (rect: { width: number; height: number }) => void,
) {
  return observeElementRect(instance, (rect) => {
    const list = instance.scrollElement;
    const boxless = rect.height === 0 && list !== null && list.getClientRects().length === 0;
    report(boxless ? { width: rect.width, height: window.innerHeight } : rect);
  });
}

/** Runs `task` after the next two frames: rows drawn in the first are measured by the second. */
function afterSettle(task: () => void): void {
  if (typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() => requestAnimationFrame(task));
}

function keepReadPlace(
  item: VirtualItem,
  _delta: number,
  instance: Virtualizer<HTMLOListElement, Element>,
): boolean {
  return item.start <= (instance.scrollOffset ?? 0) + LIST_PADDING_TOP;
}

/** Space above the first row and below the last, px. */
const LIST_PADDING_TOP = 12;
const LIST_PADDING_BOTTOM = 16;

/** Rows kept drawn beyond each edge of the visible part, so scrolling shows no gaps. */
const OVERSCAN = 8;

/**
 * The scrolling list of the open channel's messages, oldest first. Only the rows near the
 * visible part are in the page; the others are stood in for by their measured (or
 * guessed) heights, so a channel of thousands of messages draws as fast as one of ten.
 */
export const MessageList = memo(function MessageList({
  channel,
  messages,
  userId,
  username,
  serverEmpty,
  onCreateChannel,
  history,
  kept = false,
}: Props) {
  const listRef = useRef<HTMLOListElement>(null);
  const { zoom, density } = useChatAppearance((s) => s);
  const localViews = useMessageView((s) => s.localViews);
  const highlighted = useMessageView((s) => s.highlighted);
  const openProfile = useChatSlot("openProfile");
  const authorOf = useAuthors();
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const [unseen, setUnseen] = useState(0);
  const loads = useMessageView((s) => s.loads);
  // The divider is placed once per opening of a channel, from what was seen before, and
  // again when the service's list comes in after one kept from the last visit was shown.
  // A kept list opened again counts as an opening; while out of sight it stays as it is.
  const [divider, setDivider] = useState<{
    channelId: string | null;
    loads: number;
    id: string | null;
    kept: boolean;
  }>({ channelId: null, loads, id: null, kept });
  const stuck = useRef(true);
  const snapshot = useRef<Snapshot>({ channelId: null, ids: [] });
  const pendingJump = useRef<string | null>(null);
  const channelId = channel?.id ?? null;
  const listed = messages.length > 0;
  if (kept !== divider.kept) {
    setDivider({ ...divider, kept, loads: kept ? divider.loads : -1 });
  } else if (
    !kept &&
    (divider.channelId !== (listed ? channelId : null) || (listed && divider.loads !== loads))
  ) {
    const seen = channelId ? (lastSeen.get(channelId) ?? null) : null;
    setDivider({
      channelId: listed ? channelId : null,
      loads,
      id: listed ? firstUnreadId(messages, seen, userId) : null,
      kept,
    });
  }

  const compact = density === "compact";
  const entries = useMemo(() => timeline(messages), [messages]);
  const items = useMemo(() => {
    const list: ListItem[] = [];
    if (serverEmpty) list.push({ kind: "emptyServer", key: "empty-server" });
    if (channel?.channel_type === "voice")
      list.push({ kind: "voiceHint", key: "voice-hint", channelId: channel.id });
    if (channel && entries.length > 0 && !history?.hasOlder)
      list.push({ kind: "historyStart", key: "history-start", name: channel.name });
    if (channel)
      for (const entry of entries)
        list.push({
          kind: "message",
          key: entry.message.id,
          entry,
          unreadStart: divider.id === entry.message.id,
        });
    return list;
  }, [entries, serverEmpty, channel, history?.hasOlder, divider.id]);
  // Replies name their target by its loaded text: one look-up table per list.
  const byId = useMemo(() => new Map(messages.map((m) => [m.id, m])), [messages]);

  // Both change only with the rows: the virtualiser lays its thousand rows out again
  // whenever either is a new function.
  const estimateSize = useCallback(
    (index: number) => estimate(items[index], compact) * zoom,
    [items, compact, zoom],
  );
  const getItemKey = useCallback((index: number) => items[index].key, [items]);

  // The virtualiser is read afresh at every draw of the list (its rows are what it says).
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => listRef.current,
    estimateSize,
    getItemKey,
    overscan: OVERSCAN,
    paddingStart: LIST_PADDING_TOP,
    paddingEnd: LIST_PADDING_BOTTOM,
    // Older pages come in above without moving the rows being read, and a list at its
    // end stays there while the last row grows (a picture loading).
    anchorTo: "end",
    observeElementRect: observeListRect,
    scrollEndThreshold: BOTTOM_SLACK_PX,
  });
  // A row that changes height while its top is above the view (a date separator that
  // goes when the older page brings that day's earlier messages) keeps what is below its
  // top still: the reader is reading there.
  virtualizer.shouldAdjustScrollPositionOnItemSizeChange = keepReadPlace;
  const indexOf = useCallback(
    (id: string) => items.findIndex((item) => item.key === id && item.kind === "message"),
    [items],
  );

  const scrollToRow = useCallback(
    (id: string): boolean => {
      const index = indexOf(id);
      if (index < 0) return false;
      virtualizer.scrollToIndex(index, { align: "center", behavior: "smooth" });
      return true;
    },
    [indexOf, virtualizer],
  );

  // Jumps: a row not listed yet (its page is still loading) is scrolled to once it is.
  // Only the list in sight follows them.
  useEffect(
    () =>
      kept
        ? undefined
        : jumper.onJump((id) => {
            stuck.current = false;
            pendingJump.current = scrollToRow(id) ? null : id;
          }),
    [scrollToRow, kept],
  );

  const toBottom = (smooth = false) => {
    if (items.length > 0) virtualizer.scrollToEnd({ behavior: smooth ? "smooth" : "auto" });
    stuck.current = true;
    setUnseen(0);
    // The end is reached from the rows' guessed heights first; once the new rows are
    // measured (a reaction row may have come to the last rows meanwhile) the list is put
    // at its real end, not a pixel or two short of it.
    if (!smooth && items.length > 0) afterSettle(settleAtEnd);
  };

  // Where the list stands after its messages changed: a newly opened channel at its
  // newest message, an older page above without moving what the reader sees (the
  // virtualiser keeps the row in view where it was), and new messages followed only
  // while the reader is at the bottom (or sent them).
  // A kept list opened again is where it was left: it moves only when the reader had
  // scrolled away from the newest message (an opened channel shows its newest).
  const shownAgain = useRef(false);
  useLayoutEffect(() => {
    if (kept) {
      shownAgain.current = snapshot.current.ids.length > 0;
      return;
    }
    const before = snapshot.current;
    const ids = messages.map((m) => m.id);
    const opened = before.channelId !== channelId || before.ids.length === 0;
    const reopened = shownAgain.current;
    shownAgain.current = false;
    if (pendingJump.current && scrollToRow(pendingJump.current)) {
      pendingJump.current = null;
    } else if (opened) {
      toBottom();
    } else if (reopened && !stuck.current) {
      toBottom();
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
    snapshot.current = { channelId, ids };
    if (channelId && stuck.current && !history?.hasNewer && ids.length > 0)
      lastSeen.set(channelId, ids[ids.length - 1]);
    // `unseen` is read, not followed: it changes only here and on scrolling.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [messages, channelId, userId, history?.hasNewer, scrollToRow, kept]);

  const settleAtEnd = () => {
    const list = listRef.current;
    if (!list || kept || !stuck.current) return;
    const end = list.scrollHeight - list.clientHeight;
    if (list.scrollTop < end) list.scrollTop = end;
  };

  const onScroll = () => {
    const list = listRef.current;
    if (!list) return;
    stuck.current = atBottom(list);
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

  // A channel opens at its newest message: its first rows are drawn there at once, not at
  // the top first, to be replaced by the bottom ones when the list has been scrolled down.
  const before = snapshot.current;
  if (
    !kept &&
    items.length > 0 &&
    pendingJump.current === null &&
    (before.channelId !== channelId || before.ids.length === 0)
  ) {
    const end = virtualizer.getTotalSize() - (virtualizer.scrollRect?.height ?? 0);
    if (end > (virtualizer.scrollOffset ?? 0)) virtualizer.scrollOffset = end;
  }
  const drawn = virtualizer.getVirtualItems();
  const total = virtualizer.getTotalSize();
  const above = drawn.length > 0 ? drawn[0].start : 0;
  const below = drawn.length > 0 ? total - drawn[drawn.length - 1].end : total;

  const draw = (item: ListItem): ReactNode => {
    switch (item.kind) {
      case "emptyServer":
        return <EmptyServerCard onCreate={onCreateChannel} />;
      case "voiceHint":
        return <VoiceHint channelId={item.channelId} />;
      case "historyStart":
        return (
          <div className="history-start">
            <Hash size={28} aria-hidden="true" />
            <strong>Начало канала #{item.name}</strong>
          </div>
        );
      case "message": {
        const { message, dayStart, grouped } = item.entry;
        const target = message.reply_to_message_id;
        return (
          <>
            {dayStart && (
              <div className="day-separator" role="separator">
                <span>{dayStart}</span>
              </div>
            )}
            {item.unreadStart && (
              <div className="unread-divider" role="separator">
                <span>Новые сообщения</span>
              </div>
            )}
            <MessageRow
              message={message}
              author={authorOf(message.author_id)}
              grouped={grouped && !compact && !dayStart && !item.unreadStart}
              mention={
                message.author_id !== userId && mentionsReader(message.content, userId, username)
              }
              reply={target ? replyText(byId.get(target)) : null}
              views={viewsOf(message) ?? localViews[message.id] ?? NO_VIEWS}
              highlighted={highlighted === message.id}
              onMenu={onMenu}
              onAuthor={onAuthor}
            />
          </>
        );
      }
    }
  };

  return (
    <div className={kept ? "message-list-frame is-kept" : "message-list-frame"} inert={kept}>
      <ol
        ref={listRef}
        className={`message-list is-${density}`}
        style={{ fontSize: `${zoom}rem` }}
        aria-label="Сообщения"
        onScroll={onScroll}
        // Pictures that finish loading push the rows up: a list at the bottom stays there.
        onLoadCapture={() => {
          if (!kept && stuck.current && items.length > 0) virtualizer.scrollToEnd();
        }}
      >
        {above > 0 && (
          <li className="message-list__spacer" style={{ height: above }} aria-hidden="true" />
        )}
        {drawn.map((virtual) => {
          const item = items[virtual.index];
          return (
            <li
              key={virtual.key}
              ref={virtualizer.measureElement}
              data-index={virtual.index}
              className="message-list__item"
            >
              {draw(item)}
            </li>
          );
        })}
        {below > 0 && (
          <li className="message-list__spacer" style={{ height: below }} aria-hidden="true" />
        )}
      </ol>
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} entries={menuEntries} onClose={() => setMenu(null)} />
      )}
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
});

function VoiceHint({ channelId }: { channelId: string }) {
  const voice = useChatSlot("voiceJoin");
  const state = voice?.useState(channelId) ?? { joined: false, joining: false };
  return (
    <div className="voice-hint">
      <Radio size={18} aria-hidden="true" />
      <span>Это текстовый чат голосового канала — пишите сюда, даже не заходя в голос.</span>
      {!state.joined && (
        <button
          type="button"
          className="button-secondary"
          disabled={!voice || state.joining}
          // A disabled button says why, so it does not look broken.
          title={
            !voice
              ? "Голосовая связь в этой сборке пока недоступна"
              : state.joining
                ? "Подключение…"
                : undefined
          }
          onClick={() => voice?.join(channelId)}
        >
          Войти в голос
        </button>
      )}
    </div>
  );
}

function EmptyServerCard({ onCreate }: { onCreate: (type: "text" | "voice") => void }) {
  return (
    <div className="empty-server">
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
    </div>
  );
}
