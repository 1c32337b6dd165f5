/**
 * Loading the user's data in the order the screens need it (the profile step belongs to
 * the session's profile load): the friends step when the access token changes, the
 * server step when the active server changes,
 * the channel step when the active channel changes. Answers that arrive after the
 * selection moved on are dropped, so a slow earlier answer never shows over a later one.
 */
import type { StoreApi } from "zustand";
import type { Api } from "../../api/endpoints";
import type { Message, PinnedMessage } from "../../api/records";
import type { ClientState } from "../store";
import type { NoticeLine } from "../notice";
import { batch } from "../batch";
import { emit, frameHooks } from "./hooks";
import { createChannelCache, keepRecords } from "./channelCache";
import { chooseActiveChannel } from "./selection";

/** Fallback for a failed list without a text of its own. */
const REQUEST_FAILED = "Ошибка запроса";

export type LoadingApi = Pick<
  Api,
  | "listFriends"
  | "listFriendRequests"
  | "listBlocks"
  | "listDms"
  | "listOnlineFriends"
  | "serverMemberProfile"
  | "listChannels"
  | "listMembers"
  | "listRoles"
  | "listMessages"
  | "listPinnedMessages"
>;

export interface LoadingDeps {
  api: LoadingApi;
  store: StoreApi<ClientState>;
  notice: Pick<NoticeLine, "showFailure">;
}

/**
 * The friends step: friends and requests, then blocks, then conversations, each only
 * after the one before succeeded; the online list is not waited for. Failures end the
 * step silently and keep what was set.
 */
export async function runFriendsStep({ api, store }: LoadingDeps, token: string): Promise<void> {
  // Answers for a token that is gone (signed out, or renewed and loading again) are void.
  const current = () => store.getState().session?.accessToken === token;
  const view = () => store.getState();
  try {
    const [friends, requests] = await Promise.all([
      api.listFriends(token),
      api.listFriendRequests(token),
    ]);
    if (!current()) return;
    batch(store, () => {
      view().setFriends(friends);
      view().setFriendRequests(requests);
    });
    const blocked = await api.listBlocks(token);
    if (!current()) return;
    view().setBlockedUsers(blocked);
    const dms = await api.listDms(token);
    if (!current()) return;
    view().setDmChannels(dms);
  } catch {
    return;
  }
  api.listOnlineFriends(token).then(
    (ids) => current() && view().setPresence(Object.fromEntries(ids.map((id) => [id, "online"]))),
    () => undefined,
  );
}

interface ChannelRequests {
  messages: Promise<Message[]>;
  pins: Promise<PinnedMessage[]>;
}

/**
 * The requests of the channel a server step is about to open, made before it opens: the
 * next channel step takes them if it is that channel's with the same token, and they are
 * let go otherwise, or when the step that asked lands or fails without opening it (an
 * answer kept longer could show an old list). Their failure is the channel step's to show.
 */
function createEarlyRequests(api: LoadingApi) {
  let held: { step: number; token: string; channelId: string; requests: ChannelRequests } | null =
    null;
  return {
    ask(step: number, token: string, channelId: string): void {
      const requests = {
        messages: api.listMessages(token, channelId),
        pins: api.listPinnedMessages(token, channelId),
      };
      requests.messages.catch(() => undefined);
      requests.pins.catch(() => undefined);
      held = { step, token, channelId, requests };
    },
    take(token: string, channelId: string): ChannelRequests | null {
      const found = held?.token === token && held.channelId === channelId ? held.requests : null;
      held = null;
      return found;
    },
    /** Lets go of what `step` asked for, if it is still held. */
    forget(step: number): void {
      if (held?.step === step) held = null;
    },
  };
}

/**
 * Runs the server and channel steps whenever their selection or the token changes.
 * Returns the way to stop following the store.
 */
export function followSelection(deps: LoadingDeps): () => void {
  const { api, store, notice } = deps;
  // Each step's latest request; an answer of an older one is stale.
  let serverSeq = 0;
  let channelSeq = 0;
  // The lists of the last channels left, shown at once when one is opened again while
  // its fresh list loads.
  const recent = createChannelCache();
  // The requests of the channel a server step is about to open, asked for ahead.
  const early = createEarlyRequests(api);

  const serverStep = (token: string, serverId: string) => {
    const seq = ++serverSeq;
    const current = () => seq === serverSeq && store.getState().activeServerId === serverId;

    api.serverMemberProfile(token, serverId).then(
      (profile) => current() && store.getState().setOwnMemberProfile(profile),
      () => current() && store.getState().setOwnMemberProfile(null),
    );
    const channelList = api.listChannels(token, serverId);
    // The channel the lists will open is known with the channel list: its requests go out
    // then, not once the members and roles are in too (a large server's members come last).
    channelList.then(
      (channels) => {
        if (!current()) return;
        const active = store.getState().activeChannelId;
        const chosen = chooseActiveChannel(channels, active);
        if (chosen !== null && chosen !== active) early.ask(seq, token, chosen);
      },
      () => undefined,
    );
    Promise.all([
      channelList,
      api.listMembers(token, serverId),
      api.listRoles(token, serverId),
    ]).then(
      ([channels, members, roles]) => {
        if (!current()) return early.forget(seq);
        // One change: the lists and the channel chosen from them are drawn together, and
        // the chosen channel's requests went out before anything is drawn.
        batch(store, () => {
          store.getState().setChannels(channels);
          store.getState().setMembers(members);
          store.getState().setRoles(roles);
          const active = store.getState().activeChannelId;
          const chosen = chooseActiveChannel(channels, active);
          if (chosen !== active) store.getState().setActiveChannelId(chosen);
        });
        early.forget(seq);
      },
      (error) => {
        early.forget(seq);
        if (current()) notice.showFailure(error, REQUEST_FAILED);
      },
    );
  };

  const channelStep = (token: string, channelId: string) => {
    const seq = ++channelSeq;
    const current = () => seq === channelSeq && store.getState().activeChannelId === channelId;

    const kept = recent.take(channelId);
    if (kept) store.getState().setMessages(kept);
    const asked = early.take(token, channelId) ?? {
      messages: api.listMessages(token, channelId),
      pins: api.listPinnedMessages(token, channelId),
    };
    asked.messages.then(
      (newestFirst) => {
        if (!current()) return;
        // Messages that did not change keep their records, so their rows are not drawn again.
        const messages = keepRecords(store.getState().messages, [...newestFirst].reverse());
        store.getState().setMessages(messages);
        emit(frameHooks.messagesLoaded, channelId, messages);
      },
      (error) => current() && notice.showFailure(error, REQUEST_FAILED),
    );
    asked.pins.then(
      (pins) => current() && store.getState().setPins(pins),
      (error) => current() && notice.showFailure(error, REQUEST_FAILED),
    );
  };

  const tokenOf = (s: ClientState) => s.session?.accessToken || null;

  const onChange = (state: ClientState, previous: ClientState | null) => {
    const token = tokenOf(state);
    const tokenChanged = previous === null || token !== tokenOf(previous);
    const serverChanged = previous === null || state.activeServerId !== previous.activeServerId;
    const channelChanged = previous === null || state.activeChannelId !== previous.activeChannelId;

    if (channelChanged) {
      if (previous !== null && previous.activeChannelId !== null && !previous.hasNewer)
        recent.keep(previous.activeChannelId, previous.messages);
      if (state.activeChannelId === null) {
        // Nothing of the previous channel may stay in view, and its late answers are void.
        channelSeq++;
        store.getState().setMessages([]);
        store.getState().setPins([]);
      }
      if (previous !== null) emit(frameHooks.activeChannelChanged, state.activeChannelId);
    }
    if (token === null) {
      // Another account's lists are none of the next one's.
      recent.clear();
      return;
    }
    if ((tokenChanged || serverChanged) && state.activeServerId !== null) {
      serverStep(token, state.activeServerId);
    }
    if ((tokenChanged || channelChanged) && state.activeChannelId !== null) {
      channelStep(token, state.activeChannelId);
    }
  };

  onChange(store.getState(), null);
  return store.subscribe((state, previous) => onChange(state, previous));
}

/**
 * Loads the channel list of every server not loaded yet, in the background, so each
 * server's rail mark can count its channels. Follows the server list and the token;
 * failures are ignored (the server's mark stays empty until its list loads). They wait
 * for the open server's own list: they must not hold back the requests that lead to the
 * first screen, and until the open server is settled they would ask for its list a
 * second time (the profile load sets the servers before it chooses the active one).
 */
export function followServerChannelLists({
  api,
  store,
}: Pick<LoadingDeps, "api" | "store">): () => void {
  let requested = new Set<string>();
  let requestedFor: string | null = null;

  const onChange = (state: ClientState) => {
    const token = state.session?.accessToken || null;
    if (token !== requestedFor) {
      // A new token (or account) asks again for what the old one may not have got.
      requested = new Set();
      requestedFor = token;
    }
    if (!token || state.user === null || state.profileLoading) return;
    const open = state.activeServerId;
    if (open !== null && !(open in state.channelsByServer)) return;
    for (const server of state.servers) {
      // The active server's list comes with its server step.
      if (server.id === state.activeServerId) continue;
      if (requested.has(server.id) || server.id in state.channelsByServer) continue;
      requested.add(server.id);
      api.listChannels(token, server.id).then(
        (channels) => {
          if (store.getState().session?.accessToken !== token) return;
          // The server step owns the active server's list; it may have answered already.
          if (server.id in store.getState().channelsByServer) return;
          store.getState().recordServerChannels(server.id, channels);
        },
        () => requested.delete(server.id),
      );
    }
  };

  // Looked at once the change in hand is done: the open server's list arrives together
  // with the choice of its channel, whose requests go first.
  let looking = false;
  let stopped = false;
  const look = () => {
    if (looking) return;
    looking = true;
    queueMicrotask(() => {
      looking = false;
      if (!stopped) onChange(store.getState());
    });
  };

  onChange(store.getState());
  const unsubscribe = store.subscribe((state, previous) => {
    if (
      state.servers !== previous.servers ||
      state.session !== previous.session ||
      state.user !== previous.user ||
      state.profileLoading !== previous.profileLoading ||
      state.activeServerId !== previous.activeServerId ||
      state.channelsByServer !== previous.channelsByServer
    )
      look();
  });
  return () => {
    stopped = true;
    unsubscribe();
  };
}
