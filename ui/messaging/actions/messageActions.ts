/**
 * What a user does with one message: reactions (loaded per message, toggled, names of
 * who reacted fetched on demand), pins, copy, edit and delete, and the menu that offers
 * them. The state lives here; the components only draw it.
 */
import type { Api } from "../../api/endpoints";
import type { Message, PinnedMessage, ReactionSummary } from "../../api/records";
import type { ClientState } from "../../state/store";
import { createLocalStore, type LocalStore } from "../../state/localStore";
import { removePin } from "../../state/realtime/liveChanges";
import { eachLimited } from "./limited";

export interface ActionsState {
  /** message id → its reactions, in the service's order. */
  reactions: Readonly<Record<string, readonly ReactionSummary[]>>;
  /** `messageId:emoji` → names of who reacted ("name#0001"). */
  reactorNames: Readonly<Record<string, readonly string[]>>;
  pinsPanelOpen: boolean;
  menu: { x: number; y: number; messageId: string } | null;
  picker: { x: number; y: number; messageId: string } | null;
  /** The message being edited. */
  editing: string | null;
}

export const createActionsStore = (): LocalStore<ActionsState> =>
  createLocalStore<ActionsState>({
    reactions: {},
    reactorNames: {},
    pinsPanelOpen: false,
    menu: null,
    picker: null,
    editing: null,
  });

export const reactorKey = (messageId: string, emoji: string): string => `${messageId}:${emoji}`;

/** Names shown in full before the rest is counted. */
const NAMES_SHOWN = 8;

/** The tooltip of one reaction button. */
export function reactionTooltip(
  emoji: string,
  count: number,
  names: readonly string[] | undefined,
): string {
  if (names === undefined) return `${emoji} — наведите, чтобы увидеть кто`;
  if (names.length === 0) return emoji;
  if (names.length <= NAMES_SHOWN) return `${names.join(", ")} — ${emoji}`;
  return `${names.slice(0, NAMES_SHOWN).join(", ")} и ещё ${count - NAMES_SHOWN} — ${emoji}`;
}

export const PICKER_RIGHT_ROOM = 312;
export const PICKER_BOTTOM_ROOM = 268;

/** The picker's top-left corner: at the pointer, pulled in near the right and bottom edges. */
export function pickerPlace(
  x: number,
  y: number,
  window: { innerWidth: number; innerHeight: number },
): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, window.innerWidth - PICKER_RIGHT_ROOM)),
    top: Math.max(0, Math.min(y, window.innerHeight - PICKER_BOTTOM_ROOM)),
  };
}

/** The reactions worth a button: those with a count above 0. */
export const shownReactions = (list: readonly ReactionSummary[] | undefined) =>
  (list ?? []).filter((r) => r.count > 0);

/** Which items the menu of a message offers, in order. */
export type MenuItemKind =
  | "reply"
  | "forward"
  | "react"
  | "copy"
  | "bookmark"
  | "unbookmark"
  | "pin"
  | "unpin"
  | "separator"
  | "edit"
  | "delete";

export function menuItems(own: boolean, bookmarked: boolean, pinned: boolean): MenuItemKind[] {
  const items: MenuItemKind[] = [
    "reply",
    "forward",
    "react",
    "copy",
    bookmarked ? "unbookmark" : "bookmark",
    pinned ? "unpin" : "pin",
  ];
  return own ? [...items, "separator", "edit", "delete"] : items;
}

/** Puts a returned pin first, in place of any older entry for the same message. */
export function putPinFirst(pins: readonly PinnedMessage[], pin: PinnedMessage): PinnedMessage[] {
  return [pin, ...pins.filter((p) => p.message_id !== pin.message_id)];
}

type ActionsApi = Pick<
  Api,
  | "listReactions"
  | "listReactionUsers"
  | "addReaction"
  | "removeReaction"
  | "pinMessage"
  | "unpinMessage"
  | "updateMessage"
  | "deleteMessage"
>;

export interface ActionsDeps {
  client: LocalStore<ClientState>;
  state: LocalStore<ActionsState>;
  api: ActionsApi;
  /** The service's text on the notice line (a refusal must not look like success). */
  showFailure(error: unknown, fallback: string): void;
  writeClipboard?: (text: string) => Promise<void> | void;
}

export const ACTION_FAILED = "Ошибка запроса";

/**
 * Reaction requests under way at once: about what the page's connection pool sends to
 * one service at a time, so the list is not slower to fill and the page's thread is free.
 */
export const REACTION_REQUESTS_AT_ONCE = 6;

/**
 * Channels whose reactions stay in the map when another channel's list replaces it: the
 * lists of the channels left a moment ago are kept drawn, and show theirs at once when
 * opened again (the fresh answers then replace them).
 */
export const REACTION_CHANNELS_KEPT = 4;

export function createMessageActions(deps: ActionsDeps) {
  const { client, state, api } = deps;
  const token = () => client.getState().session?.accessToken || null;
  const active = () => client.getState().activeChannelId;
  const forgetNames = (messageId: string, emoji?: string) => {
    const prefix = emoji === undefined ? `${messageId}:` : reactorKey(messageId, emoji);
    const names = state.getState().reactorNames;
    const kept = Object.fromEntries(
      Object.entries(names).filter(([key]) =>
        emoji === undefined ? !key.startsWith(prefix) : key !== prefix,
      ),
    );
    if (Object.keys(kept).length !== Object.keys(names).length)
      state.setState({ reactorNames: kept });
  };
  // Live changes made while reactions are being loaded: an answer asked for before one of
  // them may be older than it, so the live list wins when the load lands.
  let changes = 0;
  let loading = 0;
  const changedAt = new Map<string, number>();
  const setList = (messageId: string, list: readonly ReactionSummary[]) => {
    if (loading > 0) changedAt.set(messageId, ++changes);
    state.setState({ reactions: { ...state.getState().reactions, [messageId]: list } });
  };
  // The messages each of the last channels loaded put in the map, the latest last.
  const loadedBy = new Map<string, readonly string[]>();
  /** The map after `channelId`'s answers: the other recent channels' entries stay. */
  const withAnswers = (
    channelId: string,
    answered: Record<string, readonly ReactionSummary[]>,
    replace: boolean,
  ) => {
    const current = state.getState().reactions;
    const ids = Object.keys(answered);
    const before = loadedBy.get(channelId) ?? [];
    loadedBy.delete(channelId);
    loadedBy.set(channelId, replace ? ids : [...before, ...ids]);
    for (const old of loadedBy.keys()) {
      if (loadedBy.size <= REACTION_CHANNELS_KEPT) break;
      loadedBy.delete(old);
    }
    if (!replace) return { ...current, ...answered };
    const kept: Record<string, readonly ReactionSummary[]> = {};
    for (const [channel, listed] of loadedBy)
      if (channel !== channelId) for (const id of listed) if (id in current) kept[id] = current[id];
    return { ...kept, ...answered };
  };

  return {
    /**
     * Asks for the reactions of every message, a few requests under way at a time; the
     * answers replace the map (or, for a page added to the list, join it) in one change
     * when all have come, for the same channel. Once the channel is left nothing more is
     * asked.
     */
    async loadReactions(
      channelId: string,
      messages: readonly Message[],
      replace: boolean,
    ): Promise<void> {
      const access = token();
      if (!access) return;
      const since = changes;
      loading++;
      try {
        const lists = await eachLimited(
          messages,
          REACTION_REQUESTS_AT_ONCE,
          (m) => api.listReactions(access, channelId, m.id),
          () => active() === channelId && token() === access,
        );
        if (lists === null || active() !== channelId) return;
        const current = state.getState().reactions;
        const answered = Object.fromEntries(
          messages.map((m, i) => {
            const live = (changedAt.get(m.id) ?? 0) > since && m.id in current;
            return [m.id, live ? current[m.id] : lists[i]];
          }),
        );
        state.setState({ reactions: withAnswers(channelId, answered, replace) });
      } catch {
        // Asked again the next time the list loads.
      } finally {
        if (--loading === 0) changedAt.clear();
      }
    },

    /** A live change of a message's reactions; who reacted may have changed too. */
    setReactions(messageId: string, list: readonly ReactionSummary[]): void {
      setList(messageId, list);
      if (list.length > 0) forgetNames(messageId);
    },

    /** Fetches who reacted once per key; a failure is forgotten so the next hover asks again. */
    async loadReactors(message: Message, emoji: string): Promise<void> {
      const key = reactorKey(message.id, emoji);
      const access = token();
      if (!access || key in state.getState().reactorNames) return;
      try {
        const users = await api.listReactionUsers(access, message.channel_id, message.id, emoji);
        state.setState({
          reactorNames: {
            ...state.getState().reactorNames,
            [key]: users.map((u) => `${u.username}#${u.discriminator}`),
          },
        });
      } catch {
        // Asked again on the next hover.
      }
    },

    async toggleReaction(message: Message, emoji: string): Promise<void> {
      const access = token();
      if (!access) return;
      const mine = state
        .getState()
        .reactions[message.id]?.some((r) => r.emoji_name === emoji && r.reacted_by_me);
      try {
        const list = mine
          ? await api.removeReaction(access, message.channel_id, message.id, emoji)
          : await api.addReaction(access, message.channel_id, message.id, emoji);
        setList(message.id, list);
        forgetNames(message.id, emoji);
      } catch (error) {
        deps.showFailure(error, ACTION_FAILED);
      }
    },

    /** Pins, or unpins when the message is pinned. */
    async togglePin(message: Pick<Message, "id" | "channel_id">): Promise<void> {
      const access = token();
      if (!access) return;
      const pinned = client.getState().pins.some((p) => p.message_id === message.id);
      try {
        if (pinned) {
          await api.unpinMessage(access, message.channel_id, message.id);
          const { pins, setPins } = client.getState();
          setPins([...removePin(pins, message.id)]);
        } else {
          const pin = await api.pinMessage(access, message.channel_id, message.id);
          if (active() !== pin.channel_id) return;
          const { pins, setPins } = client.getState();
          setPins(putPinFirst(pins, pin));
        }
      } catch (error) {
        deps.showFailure(error, ACTION_FAILED);
      }
    },

    /** Saves an edit; a failure is thrown for the dialog to show. */
    async saveEdit(message: Message, content: string): Promise<void> {
      const access = token();
      if (!access) throw new Error("");
      const updated = await api.updateMessage(access, message.id, content);
      client.getState().updateMessage(updated);
      const { pins, setPins } = client.getState();
      if (pins.some((p) => p.message_id === updated.id))
        setPins(
          pins.map((p) =>
            p.message_id === updated.id
              ? { ...p, content: updated.content, updated_at: updated.updated_at }
              : p,
          ),
        );
    },

    async deleteMessage(message: Message): Promise<void> {
      const access = token();
      if (!access) return;
      try {
        await api.deleteMessage(access, message.id);
      } catch (error) {
        deps.showFailure(error, ACTION_FAILED);
        return;
      }
      client.getState().removeMessage(message.id);
      const { pins, setPins } = client.getState();
      const next = removePin(pins, message.id);
      if (next !== pins) setPins([...next]);
    },

    /** The raw content, silent prefix included. */
    copy(message: Message): void {
      void Promise.resolve(deps.writeClipboard?.(message.content)).catch(() => undefined);
    },
  };
}

export type MessageActions = ReturnType<typeof createMessageActions>;
