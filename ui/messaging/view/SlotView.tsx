import { createElement, type ComponentType } from "react";
import { useChatSlot, type ChatSlots } from "./slots";

type ComponentSlots = {
  [K in keyof ChatSlots]-?: NonNullable<ChatSlots[K]> extends ComponentType<infer P>
    ? K extends "voiceJoin" | "openMessageMenu" | "notificationMenuItems" | "openProfile"
      ? never
      : P
    : never;
};

type SlotName = {
  [K in keyof ComponentSlots]: ComponentSlots[K] extends never ? never : K;
}[keyof ComponentSlots];

/** Draws what another feature put in a place of the chat panel, or nothing. */
export function SlotView<K extends SlotName>({
  name,
  props,
}: {
  name: K;
  props?: ComponentSlots[K];
}) {
  const component = useChatSlot(name) as ComponentType<ComponentSlots[K]> | undefined;
  return component ? createElement(component, props ?? ({} as ComponentSlots[K])) : null;
}
