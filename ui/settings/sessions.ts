/**
 * The account's sessions on the service as the security tab lists them. The list belongs
 * to the main view, not to the overlay: it lives for the whole run, so closing and
 * opening the settings shows what was loaded last until the user asks again. It goes
 * with the account at sign-out.
 */
import { api as defaultApi, type Api } from "../api/endpoints";
import type { Id, LoginSession } from "../api/records";
import { createLocalStore, type LocalStore } from "../state/localStore";
import { noticeLine, type NoticeLine } from "../state/notice";
import { clientStore, onAccessTokenChange, type ClientState } from "../state/store";

export const SESSION_TEXTS = {
  loadFailed: "Не удалось загрузить сессии",
  endFailed: "Не удалось завершить сессию",
  endOthersFailed: "Не удалось завершить остальные сессии",
} as const;

export interface SessionListState {
  sessions: LoginSession[];
  loading: boolean;
}

export interface SessionListDeps {
  api: Pick<Api, "listSessions" | "revokeSession" | "revokeOtherSessions">;
  store: LocalStore<ClientState>;
  notice: Pick<NoticeLine, "showFailure">;
}

export function createSessionList({ api, store, notice }: SessionListDeps) {
  const list: LocalStore<SessionListState> = createLocalStore<SessionListState>({
    sessions: [],
    loading: false,
  });
  // Bumped at sign-out, so an answer for the previous account changes nothing.
  let account = 0;
  const session = () => store.getState().session;

  async function load(): Promise<void> {
    const token = session()?.accessToken;
    if (!token) return;
    const mine = account;
    list.setState({ loading: true });
    try {
      const sessions = await api.listSessions(token);
      if (mine === account) list.setState({ sessions });
    } catch (failure) {
      if (mine === account) notice.showFailure(failure, SESSION_TEXTS.loadFailed);
    } finally {
      if (mine === account) list.setState({ loading: false });
    }
  }

  return {
    store: list,
    load,

    /** Ends one session; its row goes once the service agrees. */
    async endOne(sessionId: Id): Promise<void> {
      const token = session()?.accessToken;
      if (!token) return;
      const mine = account;
      try {
        await api.revokeSession(token, sessionId);
      } catch (failure) {
        if (mine === account) notice.showFailure(failure, SESSION_TEXTS.endFailed);
        return;
      }
      if (mine !== account) return;
      list.setState({ sessions: list.getState().sessions.filter((s) => s.id !== sessionId) });
    },

    /** Ends every session but this client's own, named by its refresh token, then reloads. */
    async endOthers(): Promise<void> {
      const current = session();
      if (!current?.accessToken || !current.refreshToken) return;
      const mine = account;
      try {
        await api.revokeOtherSessions(current.accessToken, current.refreshToken);
      } catch (failure) {
        if (mine === account) notice.showFailure(failure, SESSION_TEXTS.endOthersFailed);
        return;
      }
      if (mine === account) await load();
    },

    /** Forgets the list when the account signs out; returns the way to stop. */
    follow(): () => void {
      return onAccessTokenChange(store, (token) => {
        if (token) return;
        account += 1;
        list.setState({ sessions: [], loading: false });
      });
    },
  };
}

export type SessionList = ReturnType<typeof createSessionList>;

/** The session list of this run. */
export const sessionList: SessionList = createSessionList({
  api: defaultApi,
  store: clientStore,
  notice: noticeLine,
});

const two = (n: number) => String(n).padStart(2, "0");

/** A session time in local time as "05.03, 14:07"; an unreadable time as it came. */
export function formatSessionTime(iso: string): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return iso;
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}, ${two(at.getHours())}:${two(at.getMinutes())}`;
}
