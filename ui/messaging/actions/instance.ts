/**
 * The message actions and history of this run, wired to the client's store and service.
 */
import { api } from "../../api/endpoints";
import type { Message } from "../../api/records";
import { useLocalStore } from "../../state/localStore";
import { showFailureNotice } from "../../state/notice";
import { clientStore } from "../../state/store";
import { clientHistory } from "../history/history";
import { jumpToMessage } from "../view/viewState";
import { createActionsStore, createMessageActions, type ActionsState } from "./messageActions";

export const actionsStore = createActionsStore();

export const useActions = <T>(select: (state: ActionsState) => T): T =>
  useLocalStore(actionsStore, select);

export const messageActions = createMessageActions({
  client: clientStore,
  state: actionsStore,
  api,
  showFailure: showFailureNotice,
  writeClipboard: (text) => navigator.clipboard?.writeText(text),
});

export const history = clientHistory(
  (channelId, messages) => void messageActions.loadReactions(channelId, messages, false),
  jumpToMessage,
);

export const openMessageMenu = (message: Message, x: number, y: number): void => {
  if (clientStore.getState().messages.some((m) => m.id === message.id))
    actionsStore.setState({ menu: { x, y, messageId: message.id }, picker: null });
};

export const openReactionPicker = (messageId: string, x: number, y: number): void =>
  actionsStore.setState({ picker: { x, y, messageId }, menu: null });
