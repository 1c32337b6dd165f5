/**
 * Applies one received realtime text to the client's state. The store is read when the
 * event is handled, never earlier, so an event always meets the latest selection.
 */
import { decodeEvent } from "./events";
import {
  addPin,
  applyOnline,
  applyReportedStatus,
  editPin,
  removePin,
  setActivity,
  startTyping,
  type ActivityMap,
  type PresenceMap,
  type TypingEntries,
} from "./liveChanges";
import type {
  DmChannel,
  DmMessage,
  Message,
  PinnedMessage,
  ReactionSummary,
} from "../../api/records";
import type { ClientState } from "../store";

/** The client store's fields and message actions the handler uses. */
export type MessageStoreAccess = Pick<
  ClientState,
  "upsertMessage" | "updateMessage" | "removeMessage"
> & {
  activeChannelId(): string | null;
  userId(): string | null;
};

type Change<T> = (current: T) => T;

/**
 * Where event effects land. Each feature plugs its own state in here; the handler
 * decides what changes, the owner decides where it is kept and how it is drawn.
 */
export interface RealtimeEffects {
  /** Pins of the active channel, newest first. */
  updatePins(change: Change<readonly PinnedMessage[]>): void;
  /** Gives a message its reaction list. */
  setReactions(messageId: string, reactions: ReactionSummary[]): void;
  updatePresence(change: Change<PresenceMap>): void;
  updateActivity(change: Change<ActivityMap>): void;
  updateTyping(change: Change<TypingEntries>): void;
  /** Adds a channel to the unread list unless it is there. */
  markUnread(channelId: string): void;
  /** Fetches the mention counts again; failures are ignored by the owner. */
  refreshMentionCounts(): void;
  /** Hands a new message to the desktop notification rules. */
  notifyNewMessage(message: Message): void;
  /** A message of a direct conversation (the home zone). */
  receiveDmMessage?(dmId: string, message: DmMessage): void;
  /** A conversation someone else started with the user (the home zone). */
  receiveDmChannel?(dm: DmChannel): void;
  now(): number;
}

export function handleRealtimeText(
  data: unknown,
  store: MessageStoreAccess,
  effects: RealtimeEffects,
): void {
  const event = decodeEvent(data);
  if (!event) return;
  const activeChannelId = store.activeChannelId();
  const userId = store.userId();

  switch (event.kind) {
    case "pin":
      if (event.pin.channel_id === activeChannelId)
        effects.updatePins((pins) => addPin(pins, event.pin));
      return;
    case "unpin":
      if (event.channelId === activeChannelId)
        effects.updatePins((pins) => removePin(pins, event.messageId));
      return;
    case "presence": {
      const { userId: who, activityName, streaming, status } = event;
      effects.updateActivity((map) => setActivity(map, who, { activityName, streaming }));
      if (status) effects.updatePresence((map) => applyReportedStatus(map, who, status));
      return;
    }
    case "online":
      effects.updatePresence((map) => applyOnline(map, event.userId, event.online));
      return;
    case "typing": {
      const now = effects.now();
      effects.updateTyping((entries) =>
        startTyping(entries, event.channelId, event.userId, event.username, now),
      );
      return;
    }
    case "dm-message":
      effects.receiveDmMessage?.(event.dmId, event.message);
      return;
    case "dm-create":
      effects.receiveDmChannel?.(event.dm);
      return;
    case "reactions":
      if (event.channelId === activeChannelId)
        effects.setReactions(event.messageId, event.reactions);
      return;
    case "message":
      break;
  }

  const { op, message } = event;
  if (message.channel_id !== activeChannelId) {
    if (op !== "message.create") return;
    // Also the user's own message from another device: the channel has news.
    effects.markUnread(message.channel_id);
    effects.notifyNewMessage(message);
    effects.refreshMentionCounts();
    return;
  }

  if (op === "message.delete") {
    store.removeMessage(message.id);
    effects.updatePins((pins) => removePin(pins, message.id));
    return;
  }
  if (op === "message.update") {
    store.updateMessage(message);
    effects.updatePins((pins) => editPin(pins, message));
    return;
  }
  // A create (or any other op carrying a message): the own message just sent is
  // already in the list from the send's answer, and the two meet as one entry.
  if (!store.upsertMessage(message)) return;
  effects.setReactions(message.id, []);
  if (message.author_id !== userId) effects.notifyNewMessage(message);
  effects.refreshMentionCounts();
}
