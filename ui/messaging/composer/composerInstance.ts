/** The composer of this run, bound to the client store, the service and the view. */
import { api } from "../../api/endpoints";
import { clientStore } from "../../state/store";
import { failureText } from "../../api/request";
import { showTransientNotice } from "../../state/notice";
import { frameHooks } from "../../state/startup/hooks";
import { persistentStorage } from "../../state/storage";
import { recordEmoji } from "../emoji/recent";
import { keepLocalViews } from "../view/viewState";
import { createComposer } from "./composer";
import { browserFileRefs } from "./pending";
import { createUploader } from "./upload";

export const composer = createComposer({
  storage: persistentStorage,
  now: () => Date.now(),
  token: () => clientStore.getState().session?.accessToken ?? null,
  activeChannelId: () => clientStore.getState().activeChannelId,
  username: () => clientStore.getState().user?.username ?? null,
  messages: () => clientStore.getState().messages,
  upsertMessage: (message) => void clientStore.getState().upsertMessage(message),
  sendMessage: (token, channelId, body) => api.sendMessage(token, channelId, body),
  sendTyping: (token, channelId) => api.sendTyping(token, channelId),
  upload: createUploader(),
  files: browserFileRefs,
  sendFailed: (failure) =>
    showTransientNotice(failureText(failure, "Не удалось отправить сообщение")),
  keepLocalViews: (messageId, views) => keepLocalViews(messageId, views),
  recordEmoji: (emoji) => void recordEmoji(emoji),
});

/** Follows the active channel: its draft comes back and the targets are cleared. */
export function startComposer(): () => void {
  composer.openChannel(clientStore.getState().activeChannelId);
  const listener = (channelId: string | null) => composer.openChannel(channelId);
  frameHooks.activeChannelChanged.add(listener);
  return () => frameHooks.activeChannelChanged.delete(listener);
}

/** Offered to the message actions: reply to, or forward, a loaded message. */
export const setReplyTarget = (id: string | null): void => composer.setReplyTarget(id);
export const setForwardTarget = (id: string | null): void => composer.setForwardTarget(id);
