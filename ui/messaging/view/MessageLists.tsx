import { useState } from "react";
import type { Channel, Message } from "../../api/records";
import { MessageList, type ListHistory } from "./MessageList";

/** How many lists of channels left stay drawn out of sight. */
export const LISTS_KEPT = 3;

/** What one list shows: a channel (or none) with its messages. */
export interface ListView {
  channel: Channel | null;
  messages: readonly Message[];
  history: ListHistory;
}

export interface Lists {
  shown: ListView | null;
  /** Lists of channels left, the one left longest ago first. */
  kept: ListView[];
  /**
   * The lists' keys in the order they stand in the page. It is never reordered: a list
   * moved in the page would lose its scroll position.
   */
  order: string[];
}

const keyOf = (view: ListView): string => view.channel?.id ?? "";

export const NO_LISTS: Lists = { shown: null, kept: [], order: [] };

/**
 * The lists after `shown` became the list in sight: the one it replaces is kept (unless
 * it showed nothing or an older page, which is not what opening it again shows), the
 * one it brings back leaves the kept ones, and the oldest beyond `limit` go.
 */
export function nextLists(lists: Lists, shown: ListView, limit = LISTS_KEPT): Lists {
  const key = keyOf(shown);
  const before = lists.shown;
  const left = before && keyOf(before) !== key ? before : null;
  let kept = lists.kept.filter((view) => keyOf(view) !== key);
  if (left?.channel && left.messages.length > 0 && !left.history.hasNewer)
    kept = [...kept.filter((view) => keyOf(view) !== keyOf(left)), left];
  if (kept.length > limit) kept = kept.slice(kept.length - limit);
  const keys = new Set([...kept.map(keyOf), key]);
  const order = lists.order.filter((k) => keys.has(k));
  for (const k of keys) if (!order.includes(k)) order.push(k);
  return { shown, kept, order };
}

interface Props extends ListView {
  userId: string | null;
  username: string | null;
  serverEmpty: boolean;
  onCreateChannel: (type: "text" | "voice") => void;
}

/**
 * The open channel's message list, with the lists of the last few channels left kept
 * drawn out of sight: opening one of them again shows it at once, at its place, without
 * drawing its rows anew, while its fresh list loads.
 */
export function MessageLists({ channel, messages, history, ...rest }: Props) {
  const [lists, setLists] = useState<Lists>(NO_LISTS);
  const shown = lists.shown;
  if (
    shown === null ||
    shown.channel !== channel ||
    shown.messages !== messages ||
    shown.history !== history
  )
    setLists(nextLists(lists, { channel, messages, history }));
  const keptByKey = new Map(lists.kept.map((view) => [keyOf(view), view]));
  const key = channel?.id ?? "";
  return (
    <div className="message-lists">
      {lists.order.map((k) => {
        const view = k === key ? null : keptByKey.get(k);
        if (view)
          return (
            <MessageList
              key={k}
              {...rest}
              serverEmpty={false}
              channel={view.channel}
              messages={view.messages}
              history={view.history}
              kept
            />
          );
        if (k !== key) return null;
        return (
          <MessageList key={k} {...rest} channel={channel} messages={messages} history={history} />
        );
      })}
    </div>
  );
}
