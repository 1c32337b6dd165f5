import type { StoreApi } from "zustand";
import { api as defaultApi, type Api } from "../api/endpoints";
import type { User } from "../api/records";
import { failureText, isUnauthorized } from "../api/request";
import { sessionFromTokens, type Session } from "../api/session";
import { batch } from "./batch";
import { noticeLine as defaultNoticeLine, type NoticeLine } from "./notice";
import { clientStore, onAccessTokenChange, type ClientState } from "./store";
import { systemTimers, type Timers } from "./timers";

/** How one refresh ended: a new token, refused by the service, or failed otherwise. */
type RefreshOutcome = "renewed" | "refused" | "failed";

/** Tokens are renewed on this fixed period while the main view lives (45 minutes). */
export const REFRESH_PERIOD_MS = 2_700_000;

/** Shown when a failed profile load carries no text of its own. */
export const PROFILE_LOAD_FALLBACK = "Не удалось загрузить профиль";

/** What the session lifecycle works with; the defaults are those of this run. */
export interface SessionDeps {
  api: Pick<Api, "me" | "listServers" | "mentionCounts" | "refresh" | "logout">;
  store: StoreApi<ClientState>;
  notice: NoticeLine;
  timers: Timers;
}

/** The session's operations over one set of dependencies. */
export interface SessionLifecycle {
  /** Renews the token pair; single-flight: every caller joins the refresh in flight. */
  refresh(): Promise<void>;
  /**
   * The service ended the session of `accessToken` (signed out elsewhere, password
   * changed, token expired): one refresh. A refused refresh signs out here too. Resolves
   * true when that token is still the session's, so it may be tried again later.
   */
  sessionEnded(accessToken: string): Promise<boolean>;
  /** Loads the user, the servers and the mention counts for one access token. */
  loadProfile(accessToken: string): Promise<void>;
  /** "Повторить" on the loading screen: the profile load with the current access token. */
  retryProfileLoad(): Promise<void>;
  /** Signs out: tells the service (failure ignored), then clears the user's data locally. */
  logout(): Promise<void>;
  /**
   * Starts with the main view: a profile load for the stored token and for every new
   * one, a refresh at once and then every 45 minutes. Returns the way to stop.
   */
  start(): () => void;
  /** Sets how logout ends a joined voice call (the voice feature registers it). */
  setVoiceLeave(leave: (() => void) | null): void;
}

export function createSessionLifecycle(deps: SessionDeps): SessionLifecycle {
  const { api, store, notice, timers } = deps;
  // The refresh in flight: its outcome, and the same end as a plain promise every caller
  // of `refresh` joins.
  let refreshInFlight: { outcome: Promise<RefreshOutcome>; done: Promise<void> } | null = null;
  let voiceLeave: (() => void) | null = null;

  const session = (): Session | null => store.getState().session;

  function renew(): Promise<RefreshOutcome> {
    if (refreshInFlight) return refreshInFlight.outcome;
    const refreshToken = session()?.refreshToken;
    if (!refreshToken) return Promise.resolve("failed");
    const outcome = api
      .refresh(refreshToken)
      .then(
        (pair): RefreshOutcome => {
          // A sign-out (or another sign-in) while the call ran must not be undone by it.
          if (session()?.refreshToken !== refreshToken) return "failed";
          if (typeof pair?.access_token !== "string" || pair.access_token === "") return "failed";
          store.getState().setSession(sessionFromTokens(pair));
          return "renewed";
        },
        // Refresh failures are silent: the old session stays until a call fails.
        (failure): RefreshOutcome =>
          isUnauthorized(failureText(failure, "")) ? "refused" : "failed",
      )
      .finally(() => {
        refreshInFlight = null;
      });
    refreshInFlight = { outcome, done: outcome.then(() => undefined) };
    return outcome;
  }

  function refresh(): Promise<void> {
    void renew();
    return refreshInFlight?.done ?? Promise.resolve();
  }

  async function sessionEnded(accessToken: string): Promise<boolean> {
    if (session()?.accessToken !== accessToken) return false;
    const outcome = await renew();
    if (session()?.accessToken !== accessToken) return false;
    if (outcome === "refused") {
      // The account is gone from this machine as at a logout.
      store.getState().clearAccount();
      voiceLeave?.();
      return false;
    }
    return true;
  }

  /** The profile step: user, servers and mention counts together, then the active server. */
  async function runProfileStep(accessToken: string): Promise<void> {
    const [user, servers, mentionCounts] = await Promise.all([
      api.me(accessToken),
      api.listServers(accessToken),
      api.mentionCounts(accessToken),
    ]);
    // Answers arriving after a sign-out would bring the signed-out account back.
    if (!session()) return;
    applyProfile(user, servers, mentionCounts);
  }

  function applyProfile(
    user: User,
    servers: ClientState["servers"],
    mentionCounts: ClientState["mentionCounts"],
  ): void {
    // One change: the main window is drawn once, with its server chosen.
    batch(store, () => {
      const state = store.getState();
      state.setUser(user);
      state.setServers(servers);
      state.setMentionCounts(mentionCounts);
      const current = store.getState().activeServerId;
      const keep = servers.some((server) => server.id === current);
      store.getState().setActiveServerId(keep ? current : (servers[0]?.id ?? null));
    });
  }

  async function loadProfile(accessToken: string): Promise<void> {
    store.getState().setProfileLoading(true);
    store.getState().setProfileLoadError(null);
    try {
      await runProfileStep(accessToken);
    } catch (failure) {
      await profileLoadFailed(accessToken, failureText(failure, PROFILE_LOAD_FALLBACK));
    } finally {
      store.getState().setProfileLoading(false);
    }
  }

  async function profileLoadFailed(accessToken: string, text: string): Promise<void> {
    // Signed out meanwhile: the failure belongs to an account no longer shown.
    if (!session()) return;
    if (session()?.refreshToken) {
      await refresh();
      // A new token starts its own load; this one has nothing left to say.
      if (session()?.accessToken !== accessToken) return;
    }
    if (isUnauthorized(text)) {
      // The account is gone from this machine as at a logout.
      store.getState().clearAccount();
      notice.clear();
      return;
    }
    notice.show(text);
    store.getState().setProfileLoadError(text);
  }

  async function retryProfileLoad(): Promise<void> {
    const accessToken = session()?.accessToken;
    if (accessToken) await loadProfile(accessToken);
  }

  async function logout(): Promise<void> {
    const refreshToken = session()?.refreshToken;
    if (refreshToken) {
      try {
        await api.logout(refreshToken);
      } catch {
        // Signing out locally never depends on the service.
      }
    }
    // Every account slice at once, with the account's stored keys: the next person to
    // sign in on this machine finds nothing of this account.
    store.getState().clearAccount();
    voiceLeave?.();
  }

  function start(): () => void {
    const stopListening = onAccessTokenChange(store, (accessToken) => {
      if (accessToken) void loadProfile(accessToken);
      else store.getState().setProfileLoading(false);
    });
    // The first load runs with the stored token while the first refresh is under way.
    const stored = session()?.accessToken;
    if (stored) void loadProfile(stored);
    void refresh();
    const schedule = timers.setInterval(() => void refresh(), REFRESH_PERIOD_MS);
    return () => {
      stopListening();
      timers.clearInterval(schedule);
    };
  }

  return {
    refresh,
    sessionEnded,
    loadProfile,
    retryProfileLoad,
    logout,
    start,
    setVoiceLeave: (leave) => {
      voiceLeave = leave;
    },
  };
}

/** The session lifecycle of this run. */
export const sessionLifecycle: SessionLifecycle = createSessionLifecycle({
  api: defaultApi,
  store: clientStore,
  notice: defaultNoticeLine,
  timers: systemTimers,
});

/** What the session alone decides to show. */
export type SessionScreen = "sign-in" | "loading" | "signed-in";

/**
 * No session: sign-in; a session without a user yet: the loading screen (with the load
 * error and its buttons when there is one); otherwise signed in, also while a refreshed
 * token loads the profile again.
 */
export function sessionScreen(sessionValue: Session | null, user: User | null): SessionScreen {
  if (!sessionValue) return "sign-in";
  if (!user) return "loading";
  return "signed-in";
}
