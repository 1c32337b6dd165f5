/**
 * Reading further back than the latest page: older pages when the list reaches its top,
 * the page around a message that a search result or a bookmark points at, and the way
 * back to the latest messages.
 */
import type { Api } from "../../api/endpoints";
import { api as defaultApi } from "../../api/endpoints";
import type { Message } from "../../api/records";
import { showFailureNotice } from "../../state/notice";
import { clientStore } from "../../state/store";
import type { ClientState } from "../../state/store";
import type { LocalStore } from "../../state/localStore";
import { HISTORY_PAGE, historyApi as defaultHistoryApi, type HistoryApi } from "./historyApi";

const REQUEST_FAILED = "Ошибка запроса";

/** Ids are decimal texts of growing numbers: a longer one is larger. */
export function compareIds(a: string, b: string): number {
  return a.length - b.length || (a < b ? -1 : a > b ? 1 : 0);
}

/** Pages are kept oldest first whichever order the service answers in. */
export function oldestFirst(page: readonly Message[]): Message[] {
  return [...page].sort((a, b) => compareIds(a.id, b.id));
}

export interface HistoryDeps {
  store: LocalStore<ClientState>;
  api: Pick<Api, "listMessages">;
  history: HistoryApi;
  /** Reactions of messages added to the list (they are not part of the record). */
  loadReactions(channelId: string, messages: readonly Message[]): void;
  jump(messageId: string): void;
  showFailure(error: unknown, fallback: string): void;
}

export function createHistory(deps: HistoryDeps) {
  const { store } = deps;
  let loadingOlder = false;
  const token = () => store.getState().session?.accessToken || null;

  const history = {
    /** Whether an older page is being fetched. */
    loadingOlder: () => loadingOlder,

    /** Fetches the page before the first listed message; true when one was asked for. */
    async loadOlder(): Promise<boolean> {
      const state = store.getState();
      const channelId = state.activeChannelId;
      const first = state.messages.find((m) => m.channel_id === channelId);
      const access = token();
      if (loadingOlder || !state.hasOlder || !channelId || !first || !access) return false;
      loadingOlder = true;
      try {
        const page = oldestFirst(
          await deps.history.messagesBefore(access, channelId, first.id, HISTORY_PAGE),
        );
        if (store.getState().activeChannelId !== channelId) return true;
        store.getState().prependMessages(page, page.length >= HISTORY_PAGE);
        deps.loadReactions(channelId, page);
      } catch (error) {
        if (store.getState().activeChannelId === channelId) deps.showFailure(error, REQUEST_FAILED);
      } finally {
        loadingOlder = false;
      }
      return true;
    },

    /**
     * Jumps to a message of the active channel; one that is not listed is fetched with
     * the page around it first.
     */
    async jumpTo(messageId: string, channelId: string): Promise<void> {
      const state = store.getState();
      if (state.activeChannelId !== channelId) return;
      if (state.messages.some((m) => m.id === messageId)) {
        deps.jump(messageId);
        return;
      }
      const access = token();
      if (!access) return;
      try {
        const page = oldestFirst(
          await deps.history.messagesAround(access, channelId, messageId, HISTORY_PAGE),
        );
        if (store.getState().activeChannelId !== channelId) return;
        store.getState().showHistoryPage(page, page.length > 0);
        deps.loadReactions(channelId, page);
        deps.jump(messageId);
      } catch (error) {
        if (store.getState().activeChannelId === channelId) deps.showFailure(error, REQUEST_FAILED);
      }
    },

    /** Back from an older page to the channel's latest messages. */
    async showLatest(): Promise<void> {
      const channelId = store.getState().activeChannelId;
      const access = token();
      if (!channelId || !access) return;
      try {
        const newestFirst = await deps.api.listMessages(access, channelId);
        if (store.getState().activeChannelId !== channelId) return;
        const messages = oldestFirst(newestFirst);
        store.getState().setMessages(messages);
        deps.loadReactions(channelId, messages);
      } catch (error) {
        if (store.getState().activeChannelId === channelId) deps.showFailure(error, REQUEST_FAILED);
      }
    },

    /** The user's own message sent while an older page was shown brings the latest back. */
    follow(): () => void {
      return store.subscribe((state, previous) => {
        if (state.wantsLatest && !previous.wantsLatest) void history.showLatest();
      });
    },
  };
  return history;
}

export type History = ReturnType<typeof createHistory>;

/** Wired to the client's store and service; `loadReactions` and `jump` come in later. */
export function clientHistory(
  loadReactions: HistoryDeps["loadReactions"],
  jump: HistoryDeps["jump"],
): History {
  return createHistory({
    store: clientStore,
    api: defaultApi,
    history: defaultHistoryApi,
    loadReactions,
    jump,
    showFailure: showFailureNotice,
  });
}
