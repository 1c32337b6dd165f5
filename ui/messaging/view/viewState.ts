/**
 * The message view's own state: attachment views kept for the user's just-sent
 * messages, revealed spoilers, typing entries, the jump highlight and the image viewer.
 * Nothing here is persisted.
 */
import { sweepTyping, type TypingEntries } from "../../state/realtime/liveChanges";
import { plugRealtimeEffect } from "../../state/realtime/effects";
import { frameHooks } from "../../state/startup/hooks";
import { systemTimers, type TimerId, type Timers } from "../../state/timers";
import type { AttachmentView } from "./attachments";
import { createLocalStore, useLocalStore, type LocalStore } from "../../state/localStore";

export interface MessageViewState {
  /**
   * Views of own messages whose service record came back without attachments: the
   * composer's local files with their spoiler marks, by message id.
   */
  localViews: Readonly<Record<string, AttachmentView[]>>;
  /** Revealed spoiler attachments, as `messageId/attachmentId`. */
  revealed: ReadonlySet<string>;
  typing: TypingEntries;
  /** The message last jumped to, while it is highlighted. */
  highlighted: string | null;
  /** Counts the jumps, so a second jump to the same message scrolls again. */
  jumps: number;
  /** The picture shown in the full-window viewer. */
  viewer: AttachmentView | null;
  /** Counts the lists loaded from the service (not those shown from memory meanwhile). */
  loads: number;
}

export const TYPING_SWEEP_MS = 1_000;
export const HIGHLIGHT_MS = 1_800;

export function createMessageViewStore(): LocalStore<MessageViewState> {
  return createLocalStore<MessageViewState>({
    localViews: {},
    revealed: new Set(),
    typing: {},
    highlighted: null,
    jumps: 0,
    viewer: null,
    loads: 0,
  });
}

export const messageViewStore = createMessageViewStore();

export const useMessageView = <T>(selector: (state: MessageViewState) => T): T =>
  useLocalStore(messageViewStore, selector);

export const revealKey = (messageId: string, attachmentId: string): string =>
  `${messageId}/${attachmentId}`;

/** Reveals one hidden attachment until the channel is loaded again. */
export function reveal(messageId: string, attachmentId: string, store = messageViewStore): void {
  const revealed = new Set(store.getState().revealed);
  revealed.add(revealKey(messageId, attachmentId));
  store.setState({ revealed });
}

/** Keeps the composer's local views for a just-sent message without service attachments. */
export function keepLocalViews(
  messageId: string,
  views: AttachmentView[],
  store = messageViewStore,
): void {
  store.setState({ localViews: { ...store.getState().localViews, [messageId]: views } });
}

export const openViewer = (view: AttachmentView | null): void =>
  messageViewStore.setState({ viewer: view });

/**
 * Jumps: the highlight goes to `messageId` and is taken away after 1,800 ms unless a
 * later jump has happened. The scroll itself is the list's (it knows the rows).
 */
export function createJumper(store: LocalStore<MessageViewState>, timers: Timers = systemTimers) {
  let timer: TimerId | null = null;
  return {
    jump(messageId: string): void {
      if (timer !== null) timers.clearTimeout(timer);
      store.setState({ highlighted: messageId, jumps: store.getState().jumps + 1 });
      timer = timers.setTimeout(() => {
        timer = null;
        store.setState({ highlighted: null });
      }, HIGHLIGHT_MS);
    },
    /** The list scrolls the row into view when told. */
    onJump(listener: (messageId: string) => void): () => void {
      return store.subscribe((state, previous) => {
        if (state.jumps !== previous.jumps && state.highlighted) listener(state.highlighted);
      });
    },
  };
}

export const jumper = createJumper(messageViewStore);

/** Jump to message, offered to search and bookmarks. */
export const jumpToMessage = (messageId: string): void => jumper.jump(messageId);

/**
 * Joins the message view to the realtime typing events, the typing sweep and the
 * channel loads. Returns the way to stop.
 */
export function startMessageView(
  store: LocalStore<MessageViewState> = messageViewStore,
  timers: Timers = systemTimers,
  now: () => number = Date.now,
): () => void {
  const unplug = plugRealtimeEffect("updateTyping", (change) => {
    const typing = change(store.getState().typing);
    if (typing !== store.getState().typing) store.setState({ typing });
  });
  const sweep = timers.setInterval(() => {
    const typing = sweepTyping(store.getState().typing, now());
    if (typing !== store.getState().typing) store.setState({ typing });
  }, TYPING_SWEEP_MS);
  // A fresh list brings fresh views: local ones and revealed spoilers go.
  const onLoaded = () =>
    store.setState({ localViews: {}, revealed: new Set(), loads: store.getState().loads + 1 });
  frameHooks.messagesLoaded.add(onLoaded);
  return () => {
    unplug();
    timers.clearInterval(sweep);
    frameHooks.messagesLoaded.delete(onLoaded);
  };
}
