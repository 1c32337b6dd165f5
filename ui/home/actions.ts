/**
 * Everything the home zone does with the service: friend requests, friends and blocks,
 * opening and writing direct conversations, group conversations and the profile card.
 * Failures reach the user through the notice line (the service's text first), except
 * the add form and the group dialog, which keep their own error, and the profile card's
 * buttons, which use transient notices.
 */
import type { LocalStore } from "../state/localStore";
import type { Api } from "../api/endpoints";
import type { DmChannel, Friend, FriendRequest } from "../api/records";
import { localErrorText, type NoticeLine } from "../state/notice";
import type { ClientState } from "../state/store";
import { FRIENDS_PAGE_START, type HomeView } from "./homeView";
import { friendRequestTarget, groupMembers } from "./people";

export type HomeApi = Pick<
  Api,
  | "addFriendByUsername"
  | "createFriendRequest"
  | "addFriendById"
  | "acceptFriendRequest"
  | "deleteFriendRequest"
  | "deleteFriend"
  | "blockUser"
  | "unblockUser"
  | "listOnlineFriends"
  | "listDms"
  | "openDm"
  | "createGroupDm"
  | "listDmMessages"
  | "sendDmMessage"
  | "userProfile"
>;

export interface HomeDeps {
  api: HomeApi;
  store: LocalStore<ClientState>;
  view: LocalStore<HomeView>;
  notice: Pick<NoticeLine, "showFailure" | "showTransient">;
  /** The message cleaning rule: invisible characters and surrounding white space go. */
  clean: (text: string) => string;
}

export const ONLY_FRIENDS = "Написать можно только другу — сначала добавьте в друзья";
export const NO_CONNECTION = "Не удалось связаться с сервером";
export const NO_GROUP_FRIENDS = "Не найдены друзья для группового DM";

/** The platform's fetch fails with a TypeError when no answer came at all. */
const isNetworkFailure = (failure: unknown): boolean => failure instanceof TypeError;

export function createHomeActions({ api, store, view, notice, clean }: HomeDeps) {
  const state = () => store.getState();
  const token = () => state().session?.accessToken || null;
  // The latest conversation load and profile request; older answers are stale.
  let dmLoadSeq = 0;
  let profileSeq = 0;

  /** Runs a signed-in call; a failure shows its text, or `fallback`, on the notice line. */
  async function run<T>(
    call: (token: string) => Promise<T>,
    fallback: string,
    then: (value: T) => void,
  ): Promise<boolean> {
    const current = token();
    if (!current) return false;
    try {
      const value = await call(current);
      if (token() !== current) return false;
      then(value);
      return true;
    } catch (failure) {
      if (token() === current) notice.showFailure(failure, fallback);
      return false;
    }
  }

  /** Closes the open conversation and empties its messages. */
  function closeDm() {
    dmLoadSeq++;
    state().setOpenDmId(null);
    state().setDmMessages([]);
  }

  /** Makes a conversation active and first in the list, and loads its messages. */
  function showDm(dm: DmChannel, load: boolean) {
    const seq = ++dmLoadSeq;
    state().putDmFirst(dm);
    state().setOpenDmId(dm.id);
    state().setDmMessages([]);
    forgetUnread(dm.id);
    const current = token();
    if (!load || !current) return;
    api.listDmMessages(current, dm.id).then(
      (newestFirst) => {
        if (seq !== dmLoadSeq || state().openDmId !== dm.id) return;
        state().setDmMessages([...newestFirst].reverse());
      },
      (failure) => {
        if (seq === dmLoadSeq && state().openDmId === dm.id)
          notice.showFailure(failure, "Не удалось загрузить сообщения");
      },
    );
  }

  function forgetUnread(dmId: string) {
    const unread = state().dmUnread;
    if (!(dmId in unread)) return;
    const next = { ...unread };
    delete next[dmId];
    state().setDmUnread(next);
  }

  const putRequestFirst = (request: FriendRequest) =>
    state().setFriendRequests([
      request,
      ...state().friendRequests.filter((r) => r.id !== request.id),
    ]);

  /** Friends who were just added may be online: their status is learned once. */
  function learnOnlineFriends(current: string) {
    api.listOnlineFriends(current).then(
      (ids) => {
        if (token() !== current) return;
        const presence = state().presence;
        const added = ids.filter((id) => !(id in presence));
        if (added.length === 0) return;
        state().setPresence({
          ...presence,
          ...Object.fromEntries(added.map((id) => [id, "online" as const])),
        });
      },
      () => undefined,
    );
  }

  return {
    setTab: (tab: HomeView["tab"]) => view.setState({ tab }),

    /** Typing in the add form hides its notice. */
    setAddInput: (addInput: string) => view.setState({ addInput, addNotice: null }),

    /** The add form: by tag or by e-mail, the answer first in the requests. */
    async sendFriendRequest(): Promise<void> {
      const current = token();
      const text = view.getState().addInput.trim();
      if (!current || text === "" || view.getState().addBusy) return;
      view.setState({ addBusy: true, addNotice: null });
      const target = friendRequestTarget(text);
      try {
        const request =
          "username" in target
            ? await api.addFriendByUsername(current, target.username)
            : await api.createFriendRequest(current, target.email);
        if (token() !== current) return;
        putRequestFirst(request);
        view.setState({
          addInput: "",
          addNotice: { kind: "success", text: `Заявка отправлена: ${text}` },
        });
      } catch (failure) {
        view.setState({
          addNotice: {
            kind: "error",
            text: localErrorText(failure, "Не удалось отправить заявку"),
          },
        });
      } finally {
        view.setState({ addBusy: false });
      }
    },

    accept: (request: FriendRequest) =>
      run(
        (t) => api.acceptFriendRequest(t, request.id),
        "Не удалось принять заявку",
        (friends) => {
          state().setFriends(friends);
          state().setFriendRequests(state().friendRequests.filter((r) => r.id !== request.id));
          learnOnlineFriends(token()!);
        },
      ),

    /** Declining an incoming request and cancelling an outgoing one are one operation. */
    dropRequest: (request: FriendRequest, fallback: string) =>
      run(
        (t) => api.deleteFriendRequest(t, request.id),
        fallback,
        (requests) => state().setFriendRequests(requests),
      ),

    removeFriend: (friend: Pick<Friend, "id">) =>
      run(
        (t) => api.deleteFriend(t, friend.id),
        "Не удалось удалить из друзей",
        (friends) => {
          state().setFriends(friends);
          if (openDm()?.friend_id === friend.id) closeDm();
        },
      ),

    block: (userId: string) =>
      run(
        (t) => api.blockUser(t, userId),
        "Не удалось заблокировать пользователя",
        (blocked) => {
          state().setBlockedUsers(blocked);
          state().setFriends(state().friends.filter((f) => f.id !== userId));
          // Nothing can be written to a blocked user any more.
          if (openDm()?.friend_id === userId) closeDm();
        },
      ),

    unblock: (userId: string) =>
      run(
        (t) => api.unblockUser(t, userId),
        "Не удалось разблокировать пользователя",
        (blocked) => state().setBlockedUsers(blocked),
      ),

    /** "Написать" on a friend row: the conversation with that friend. */
    openDmWith: (friendId: string) =>
      run(
        (t) => api.openDm(t, friendId),
        "Не удалось открыть диалог",
        (dm) => showDm(dm, true),
      ),

    /** A conversation of the list. */
    openConversation: (dm: DmChannel) => showDm(dm, true),

    /** The friends button: back to the friends page, afresh. */
    showFriends() {
      closeDm();
      view.setState(FRIENDS_PAGE_START);
    },

    setDmText: (dmText: string) => view.setState({ dmText }),

    /** Sends the DM text when it has visible characters; a failure keeps it. */
    async sendDm(): Promise<void> {
      const dmId = state().openDmId;
      const text = clean(view.getState().dmText);
      if (!dmId || text === "") return;
      await run(
        (t) => api.sendDmMessage(t, dmId, text),
        "Не удалось отправить сообщение",
        (message) => {
          if (state().openDmId === dmId) state().appendDmMessage(message);
          view.setState({ dmText: "" });
        },
      );
    },

    /** Opens the group dialog; without friends there is nobody to add, so nothing happens. */
    openGroupDialog() {
      if (state().friends.length > 0) view.setState({ groupDialogOpen: true });
    },
    closeGroupDialog: () => view.setState({ groupDialogOpen: false }),

    /** Creates a group of the named friends; answers the dialog's error text, or null. */
    async createGroup(name: string, list: string): Promise<string | null> {
      const members = groupMembers(state().friends, list);
      if (members.length === 0) return NO_GROUP_FRIENDS;
      const current = token();
      if (!current) return null;
      try {
        const dm = await api.createGroupDm(
          current,
          name.trim(),
          members.map((m) => m.id),
        );
        if (token() !== current) return null;
        showDm(dm, false);
        view.setState({ groupDialogOpen: false });
        return null;
      } catch (failure) {
        return localErrorText(failure, "Не удалось создать групповой DM");
      }
    },

    /** The profile card of a user; a failure goes to the notice line. */
    async openProfile(userId: string): Promise<void> {
      const seq = ++profileSeq;
      try {
        const profile = await api.userProfile(userId, token());
        if (seq === profileSeq) view.setState({ profile });
      } catch (failure) {
        if (seq === profileSeq) notice.showFailure(failure, "Не удалось открыть профиль");
      }
    },
    closeProfile() {
      profileSeq++;
      view.setState({ profile: null });
    },

    /** " Написать сообщение": the conversation in the home zone, or why it cannot be. */
    async writeFromProfile(userId: string): Promise<void> {
      const current = token();
      if (!current) return;
      try {
        const dm = await api.openDm(current, userId);
        if (token() !== current) return;
        showDm(dm, true);
        view.setState({ profile: null });
        state().setActiveZone("home");
      } catch (failure) {
        notice.showTransient(isNetworkFailure(failure) ? NO_CONNECTION : ONLY_FRIENDS, 4_000);
      }
    },

    /** " Добавить в друзья": a request by id, first in the requests. */
    async addFromProfile(userId: string): Promise<void> {
      const current = token();
      if (!current) return;
      try {
        const request = await api.addFriendById(current, userId);
        if (token() !== current) return;
        putRequestFirst(request);
        notice.showTransient("Заявка в друзья отправлена", 4_000);
      } catch (failure) {
        notice.showTransient(localErrorText(failure, "Не удалось отправить заявку"), 4_000);
      }
    },
  };

  function openDm(): DmChannel | undefined {
    const { openDmId, dmChannels } = state();
    return openDmId === null ? undefined : dmChannels.find((c) => c.id === openDmId);
  }
}

export type HomeActions = ReturnType<typeof createHomeActions>;
