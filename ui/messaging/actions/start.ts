/**
 * The message actions start with the main view: reactions follow every loaded list and
 * the live reaction events, and the chat panel's places for them are filled.
 */
import type { Message } from "../../api/records";
import { plugRealtimeEffect } from "../../state/realtime/effects";
import { afterDraw } from "../../state/startup/firstDraw";
import { frameHooks } from "../../state/startup/hooks";
import { plugChatSlot } from "../view/slots";
import { actionsStore, history, messageActions, openMessageMenu } from "./instance";
import { PinsPanel, PinsToggle } from "./Pins";
import { ReactionRow } from "./ReactionRow";

export function startMessageActions(): () => void {
  // A channel's list is drawn first: its many reaction requests wait for that frame.
  const onLoaded = (channelId: string, messages: Message[]) =>
    afterDraw(() => void messageActions.loadReactions(channelId, messages, true));
  frameHooks.messagesLoaded.add(onLoaded);
  // The pins panel, the menus and the dialog belong to the channel they were opened in.
  const onChannel = () =>
    actionsStore.setState({ menu: null, picker: null, editing: null, pinsPanelOpen: false });
  frameHooks.activeChannelChanged.add(onChannel);
  const stops = [
    plugRealtimeEffect("setReactions", (messageId, list) =>
      messageActions.setReactions(messageId, list),
    ),
    plugChatSlot("Reactions", ReactionRow),
    plugChatSlot("PinsToggle", PinsToggle),
    plugChatSlot("PinsPanel", PinsPanel),
    plugChatSlot("openMessageMenu", openMessageMenu),
    history.follow(),
  ];
  return () => {
    frameHooks.messagesLoaded.delete(onLoaded);
    frameHooks.activeChannelChanged.delete(onChannel);
    stops.forEach((stop) => stop());
  };
}
