/**
 * Loading the user's data in the order the screens need it (the profile step belongs to
 * the session's profile load): the friends step when the access token changes, the
 * server step when the active server changes,
 * the channel step when the active channel changes. Answers that arrive after the
 * selection moved on are dropped, so a slow earlier answer never shows over a later one.
 */
import type { StoreApi } from "zustand";
import type { Api } from "../../api/endpoints";
import type { ClientState } from "../store";
import type { MainViewState } from "../mainView";
import type { NoticeLine } from "../notice";
import { emit, frameHooks } from "./hooks";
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
  mainView: StoreApi<MainViewState>;
  notice: Pick<NoticeLine, "showFailure">;
}

/**
 * The friends step: friends and requests, then blocks, then conversations, each only
 * after the one before succeeded; the online list is not waited for. Failures end the
 * step silently and keep what was set.
 */
export async function runFriendsStep({ api, mainView }: LoadingDeps, token: string): Promise<void> {
  try {
    const [friends, requests] = await Promise.all([
      api.listFriends(token),
      api.listFriendRequests(token),
    ]);
    mainView.getState().setFriends(friends);
    mainView.getState().setFriendRequests(requests);
    mainView.getState().setBlockedUsers(await api.listBlocks(token));
    mainView.getState().setDmChannels(await api.listDms(token));
  } catch {
    return;
  }
  api.listOnlineFriends(token).then(
    (ids) => mainView.getState().setPresence(Object.fromEntries(ids.map((id) => [id, "online"]))),
    () => undefined,
  );
}

/**
 * Runs the server and channel steps whenever their selection or the token changes.
 * Returns the way to stop following the store.
 */
export function followSelection(deps: LoadingDeps): () => void {
  const { api, store, mainView, notice } = deps;
  // Each step's latest request; an answer of an older one is stale.
  let serverSeq = 0;
  let channelSeq = 0;

  const serverStep = (token: string, serverId: string) => {
    const seq = ++serverSeq;
    const current = () => seq === serverSeq && store.getState().activeServerId === serverId;

    api.serverMemberProfile(token, serverId).then(
      (profile) => current() && mainView.getState().setOwnMemberProfile(profile),
      () => current() && mainView.getState().setOwnMemberProfile(null),
    );
    Promise.all([
      api.listChannels(token, serverId),
      api.listMembers(token, serverId),
      api.listRoles(token, serverId),
    ]).then(
      ([channels, members, roles]) => {
        if (!current()) return;
        store.getState().setChannels(channels);
        mainView.getState().setMembers(members);
        mainView.getState().setRoles(roles);
        const active = store.getState().activeChannelId;
        const chosen = chooseActiveChannel(channels, active);
        if (chosen !== active) store.getState().setActiveChannelId(chosen);
      },
      (error) => current() && notice.showFailure(error, REQUEST_FAILED),
    );
  };

  const channelStep = (token: string, channelId: string) => {
    const seq = ++channelSeq;
    const current = () => seq === channelSeq && store.getState().activeChannelId === channelId;

    api.listMessages(token, channelId).then(
      (newestFirst) => {
        if (!current()) return;
        const messages = [...newestFirst].reverse();
        store.getState().setMessages(messages);
        emit(frameHooks.messagesLoaded, channelId, messages);
      },
      (error) => current() && notice.showFailure(error, REQUEST_FAILED),
    );
    api.listPinnedMessages(token, channelId).then(
      (pins) => current() && mainView.getState().setPins(pins),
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
      if (state.activeChannelId === null) {
        // Nothing of the previous channel may stay in view, and its late answers are void.
        channelSeq++;
        store.getState().setMessages([]);
        mainView.getState().setPins([]);
      }
      if (previous !== null) emit(frameHooks.activeChannelChanged, state.activeChannelId);
    }
    if (token === null) return;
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
