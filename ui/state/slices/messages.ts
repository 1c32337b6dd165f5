import type { Message, PinnedMessage } from "../../api/records";
import type { Slice } from "./slice";

/** What the active channel shows: its messages and its pins. */
export interface MessagesFields {
  /** Messages of the active channel, oldest first, in arrival order. */
  messages: Message[];
  /** Pinned messages of the active channel. */
  pins: PinnedMessage[];
}

export interface MessagesActions {
  setMessages(messages: Message[]): void;
  setPins(pins: PinnedMessage[]): void;
  /**
   * Appends a message unless one with its id is listed: the copy from a send's answer
   * and the one from the realtime event meet as one entry. True when it was appended.
   */
  upsertMessage(message: Message): boolean;
  /** Replaces the listed message with the same id; nothing when it is not listed. */
  updateMessage(message: Message): void;
  removeMessage(id: string): void;
}

export const messagesSlice: Slice<MessagesFields, MessagesActions> = {
  name: "messages",
  account: true,
  initial: () => ({ messages: [], pins: [] }),
  actions: ({ set, get }) => ({
    setMessages: (messages) => set({ messages }),
    setPins: (pins) => set({ pins }),
    upsertMessage(message) {
      const { messages } = get();
      if (messages.some((m) => m.id === message.id)) return false;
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
  }),
};
