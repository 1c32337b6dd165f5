/**
 * The client store: one zustand store made of named slices. Each slice brings its
 * fields with their start values and the actions that change them; persisted fields
 * are read once at start and written by their setters through the table in
 * `persisted.ts`. Code that runs later (answers, events, timers) reads `getState()`
 * when it runs, never a copy taken earlier.
 */
import { createStore, useStore, type StoreApi } from "zustand";
import { withBatches } from "./batch";
import { removeAccountKeys } from "./keys";
import {
  PERSISTED,
  readPersisted,
  withoutAccountKeys,
  type PersistedValues,
  type StoreStorage,
} from "./persisted";
import {
  appearanceSlice,
  type AppearanceActions,
  type AppearanceFields,
} from "./slices/appearance";
import { membersSlice, type MembersActions, type MembersFields } from "./slices/members";
import { messagesSlice, type MessagesActions, type MessagesFields } from "./slices/messages";
import { noticeSlice, type NoticeActions, type NoticeFields } from "./slices/notice";
import { presenceSlice, type PresenceActions, type PresenceFields } from "./slices/presence";
import { serversSlice, type ServersActions, type ServersFields } from "./slices/servers";
import { sessionSlice, type SessionActions, type SessionFields } from "./slices/session";
import type { Slice, SliceContext } from "./slices/slice";
import { socialSlice, type SocialActions, type SocialFields } from "./slices/social";
import { unreadSlice, type UnreadActions, type UnreadFields } from "./slices/unread";
import { persistentStorage, tolerantStorage, windowStorage } from "./storage";

export type { ActivityMode, StoreStorage } from "./persisted";
export { STATUS_TEXT_LIMIT } from "./persisted";
export type { Zone } from "./slices/appearance";

export type ClientState = SessionFields &
  SessionActions &
  ServersFields &
  ServersActions &
  MessagesFields &
  MessagesActions &
  UnreadFields &
  UnreadActions &
  MembersFields &
  MembersActions &
  SocialFields &
  SocialActions &
  PresenceFields &
  PresenceActions &
  NoticeFields &
  NoticeActions &
  AppearanceFields &
  AppearanceActions & {
    /**
     * Logout: every account slice goes back to its start values and the account's
     * stored keys (drafts included) are removed; the machine's settings stay.
     */
    clearAccount(): void;
  };

const SLICES: Slice<object, object>[] = [
  sessionSlice,
  serversSlice,
  messagesSlice,
  unreadSlice,
  membersSlice,
  socialSlice,
  presenceSlice,
  noticeSlice,
  appearanceSlice,
] as Slice<object, object>[];

/**
 * Creates a store whose persisted fields are read from storage once. Every setter of a
 * persisted field writes storage first (also when the value is unchanged) and then
 * updates the field; a write the storage refuses leaves the new value in memory only.
 * Changes made inside `batch` (from `./batch`) reach the listeners as one.
 */
export function createClientStore(
  storage: StoreStorage = { persistent: persistentStorage, perWindow: windowStorage },
): StoreApi<ClientState> {
  const persistent = tolerantStorage(() => storage.persistent);
  const perWindow = tolerantStorage(() => storage.perWindow);
  const stored = readPersisted({ persistent, perWindow });

  const store = createStore<ClientState>()((set, get) => {
    const context: SliceContext = {
      set: (change) => set(change),
      get,
      persist: (field, value) => PERSISTED[field].write(persistent, value),
    };
    const startValues = (values: PersistedValues, slices: typeof SLICES) =>
      Object.assign({}, ...slices.map((slice) => slice.initial(values))) as Partial<ClientState>;
    return Object.assign(
      {},
      startValues(stored, SLICES),
      ...SLICES.map((slice) => slice.actions(context)),
      {
        clearAccount() {
          removeAccountKeys(persistent);
          const blank = readPersisted({
            persistent: withoutAccountKeys(persistent),
            perWindow: withoutAccountKeys(perWindow),
          });
          set(
            startValues(
              blank,
              SLICES.filter((slice) => slice.account),
            ),
          );
        },
      },
    ) as ClientState;
  });
  return withBatches(store);
}

/** The one store of this run, created before the first screen is drawn. */
export const clientStore: StoreApi<ClientState> = createClientStore();

/**
 * Reads a slice of the client store in a component and re-draws when it changes.
 * Code that runs later (answers, events, timers) calls `useClientStore.getState()`
 * when it runs, never a copy taken earlier.
 */
export const useClientStore = Object.assign(
  <T>(selector: (state: ClientState) => T): T => useStore(clientStore, selector),
  clientStore,
);

/**
 * Calls `listener` whenever the access token changes (to a new token or to none),
 * with the new token or `null`. Returns the way to stop listening.
 */
export function onAccessTokenChange(
  store: StoreApi<ClientState>,
  listener: (token: string | null) => void,
): () => void {
  return store.subscribe((state, previous) => {
    const token = state.session?.accessToken ?? null;
    if (token !== (previous.session?.accessToken ?? null)) listener(token);
  });
}
