import type { Message, PinnedMessage } from "../../api/records";
import type { Slice } from "./slice";

/** A full answer of the plain message list; fewer means the channel has no older ones. */
export const LATEST_PAGE = 100;

/** What the active channel shows: its messages and its pins. */
export interface MessagesFields {
  /** Messages of the active channel, oldest first, in arrival order. */
  messages: Message[];
  /** Pinned messages of the active channel. */
  pins: PinnedMessage[];
  /** Older messages than the first listed may exist on the service. */
  hasOlder: boolean;
  /**
   * The list is a page from the middle of the history (after a jump to an old message):
   * newer messages exist that are not listed, and live ones are not appended to it.
   */
  hasNewer: boolean;
  /** A message of the user's own arrived while `hasNewer`: the latest page is wanted. */
  wantsLatest: boolean;
}

export interface MessagesActions {
  /** The channel's latest messages (a plain load): live messages append to them. */
  setMessages(messages: Message[]): void;
  setPins(pins: PinnedMessage[]): void;
  /**
   * Appends a message unless one with its id is listed: the copy from a send's answer
   * and the one from the realtime event meet as one entry. True when it was new. While
   * the list shows an older page, a new message is not appended (it would leave a gap).
   */
  upsertMessage(message: Message): boolean;
  /** Replaces the listed message with the same id; nothing when it is not listed. */
  updateMessage(message: Message): void;
  removeMessage(id: string): void;
  /** Puts a page of older messages before the list; `more`: still older ones exist. */
  prependMessages(older: Message[], more: boolean): void;
  /** Shows a page from the middle of the history in place of the list. */
  showHistoryPage(page: Message[], hasOlder: boolean): void;
}

export const messagesSlice: Slice<MessagesFields, MessagesActions> = {
  name: "messages",
  account: true,
  initial: () => ({ messages: [], pins: [], hasOlder: false, hasNewer: false, wantsLatest: false }),
  actions: ({ set, get }) => ({
    setMessages: (messages) =>
      set({
        messages,
        hasOlder: messages.length >= LATEST_PAGE,
        hasNewer: false,
        wantsLatest: false,
      }),
    setPins: (pins) => set({ pins }),
    upsertMessage(message) {
      const { messages, hasNewer, user } = get();
      if (messages.some((m) => m.id === message.id)) return false;
      if (hasNewer) {
        if (message.author_id === user?.id) set({ wantsLatest: true });
        return true;
      }
      set({ messages: [...messages, message] });
      return true;
    },
    updateMessage(message) {
      const { messages } = get();
      if (messages.some((m) => m.id === message.id))
        set({ messages: messages.map((m) => (m.id === message.id ? message : m)) });
    },
    removeMessage(id) {
      const { messages } = get();
      if (messages.some((m) => m.id === id)) set({ messages: messages.filter((m) => m.id !== id) });
    },
    prependMessages(older, more) {
      const { messages } = get();
      const known = new Set(messages.map((m) => m.id));
      const fresh = older.filter((m) => !known.has(m.id));
      set({ messages: [...fresh, ...messages], hasOlder: more });
    },
    showHistoryPage: (page, hasOlder) =>
      set({ messages: page, hasOlder, hasNewer: true, wantsLatest: false }),
  }),
};
