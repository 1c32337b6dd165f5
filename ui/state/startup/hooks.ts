/**
 * The places where features drawn elsewhere join the loading and navigation of the main
 * view. Each feature adds its listener once, when its module loads; the frame calls them.
 */
import type { Message } from "../../api/records";

type Listeners<A extends unknown[]> = Set<(...args: A) => void>;

export const frameHooks = {
  /** A new non-empty access token: the realtime connection reopens, presence is published. */
  tokenChanged: new Set() as Listeners<[token: string]>,
  /** The active channel changed, to a channel or to none (drafts, pending reply). */
  activeChannelChanged: new Set() as Listeners<[channelId: string | null]>,
  /** A channel's messages were loaded, oldest first (attachment views, reactions). */
  messagesLoaded: new Set() as Listeners<[channelId: string, messages: Message[]]>,
};

/** Calls every listener; one that throws does not keep the others from running. */
export function emit<A extends unknown[]>(listeners: Listeners<A>, ...args: A): void {
  for (const listener of listeners) {
    try {
      listener(...args);
    } catch (error) {
      console.error(error);
    }
  }
}
