/**
 * Direct messages as they happen: a message of the open conversation shows at once; a
 * message of any other conversation moves it to the top of the list and counts it as
 * unread; a conversation someone else started appears in the list. Reopening a
 * conversation still loads it afresh, which covers what was missed while offline.
 */
import type { LocalStore } from "../state/localStore";
import type { DmChannel, DmMessage } from "../api/records";
import type { ClientState } from "../state/store";

export interface LiveDmDeps {
  store: LocalStore<ClientState>;
  /** The conversation list, for a message of a conversation not known yet. */
  listDms: (token: string) => Promise<DmChannel[]>;
}

/** Whether the user is looking at that conversation right now. */
const inView = (s: ClientState, dmId: string) => s.openDmId === dmId && s.activeZone === "home";

export function receiveDmMessage({ store, listDms }: LiveDmDeps, dmId: string, message: DmMessage) {
  const s = store.getState();
  if (s.openDmId === dmId) s.appendDmMessage(message);
  // The user's own message from another device is not news to them.
  if (message.author_id !== s.user?.id && !inView(s, dmId))
    s.setDmUnread({ ...s.dmUnread, [dmId]: (s.dmUnread[dmId] ?? 0) + 1 });

  const known = s.dmChannels.find((c) => c.id === dmId);
  if (known) {
    s.putDmFirst(known);
    return;
  }
  const token = s.session?.accessToken;
  if (!token) return;
  listDms(token).then(
    (list) => {
      if (store.getState().session?.accessToken !== token) return;
      const found = list.find((c) => c.id === dmId);
      const rest = list.filter((c) => c.id !== dmId);
      store.getState().setDmChannels(found ? [found, ...rest] : rest);
    },
    () => undefined,
  );
}

/** A conversation started by someone else goes first, unless it is listed already. */
export function receiveDmChannel(store: LocalStore<ClientState>, dm: DmChannel) {
  const s = store.getState();
  if (!s.dmChannels.some((c) => c.id === dm.id)) s.setDmChannels([dm, ...s.dmChannels]);
}

/** A conversation the user is looking at has nothing unread. */
export function forgetViewedUnread(s: ClientState) {
  const dmId = s.openDmId;
  if (dmId === null || !inView(s, dmId) || !(dmId in s.dmUnread)) return;
  const next = { ...s.dmUnread };
  delete next[dmId];
  s.setDmUnread(next);
}
