/**
 * Effects of realtime events whose owners plug in from their own modules: reactions
 * (message actions), the activity map (presence), the typing entries (message view),
 * desktop notifications, the unread list with the mention counts (unread tracking), and
 * live direct messages (the home zone).
 * Until an owner has plugged in, its effect is skipped.
 */
import type { DmChannel, DmMessage, Message, ReactionSummary } from "../../api/records";
import type { ActivityMap, TypingEntries } from "./liveChanges";

type Change<T> = (current: T) => T;

export interface PluggedEffects {
  setReactions(messageId: string, reactions: ReactionSummary[]): void;
  updateActivity(change: Change<ActivityMap>): void;
  updateTyping(change: Change<TypingEntries>): void;
  notifyNewMessage(message: Message): void;
  /** Adds a channel to the unread list unless it is there. */
  markUnread(channelId: string): void;
  /** Fetches the mention counts again; failures are ignored by the owner. */
  refreshMentionCounts(): void;
  receiveDmMessage(dmId: string, message: DmMessage): void;
  receiveDmChannel(dm: DmChannel): void;
}

const plugs: Partial<PluggedEffects> = {};

/** Makes `effect` receive its events; returns the way to unplug it again. */
export function plugRealtimeEffect<K extends keyof PluggedEffects>(
  name: K,
  effect: PluggedEffects[K],
): () => void {
  plugs[name] = effect;
  return () => {
    if (plugs[name] === effect) delete plugs[name];
  };
}

/** Forwards each effect to whatever is plugged in when the event arrives. */
export const pluggedEffects: PluggedEffects = {
  setReactions: (messageId, reactions) => plugs.setReactions?.(messageId, reactions),
  updateActivity: (change) => plugs.updateActivity?.(change),
  updateTyping: (change) => plugs.updateTyping?.(change),
  notifyNewMessage: (message) => plugs.notifyNewMessage?.(message),
  markUnread: (channelId) => plugs.markUnread?.(channelId),
  refreshMentionCounts: () => plugs.refreshMentionCounts?.(),
  receiveDmMessage: (dmId, message) => plugs.receiveDmMessage?.(dmId, message),
  receiveDmChannel: (dm) => plugs.receiveDmChannel?.(dm),
};
