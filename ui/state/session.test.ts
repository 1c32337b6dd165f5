import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createApi } from "../api/endpoints";
import {
  fakeFetch,
  json,
  serviceError,
  type FakeAnswer,
  type SeenRequest,
} from "../api/fakeFetch.fixture";
import { createRequest, SERVICE_UNREACHABLE } from "../api/request";
import { KEYS } from "./keys";
import { MemoryStorage } from "../test/memoryStorage";
import { createNoticeLine } from "./notice";
import { createSessionLifecycle, REFRESH_PERIOD_MS, sessionScreen } from "./session";
import { createClientStore } from "./store";
import { systemTimers } from "./timers";

const user = {
  id: "u1",
  username: "anna",
  discriminator: "0042",
  email: "anna@example.com",
  avatar_url: null,
  banner_url: null,
  bio: null,
};
const server = (id: string) => ({
  id,
  name: id,
  description: null,
  icon_url: null,
  banner_url: null,
  owner_id: "u1",
});

/** A promise whose settling the test decides. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

/**
 * A small service: it accepts the access tokens in `valid`, renews the refresh tokens in
 * `renew` (old → new pair), and answers nothing at all while `offline`.
 */
function fakeService() {
  const service = {
    valid: new Set<string>(),
    renew: new Map<string, { access_token: string; refresh_token: string }>(),
    servers: [server("s1"), server("s2")],
    offline: false,
    refreshGate: null as Promise<void> | null,
    rejectText: undefined as string | undefined,
    onLogout: () => {},
  };
  const answer = async (seen: SeenRequest): Promise<FakeAnswer> => {
    if (service.offline) throw new TypeError("Failed to fetch");
    const path = seen.url.replace("https://svc.test/api/v1", "");
    const body = seen.body ? JSON.parse(seen.body) : {};
    if (path === "/auth/refresh") {
      if (service.refreshGate) await service.refreshGate;
      const pair = service.renew.get(body.refresh_token);
      return pair ? json(pair) : { status: 401 };
    }
    if (path === "/auth/logout") {
      service.onLogout();
      return { status: 204 };
    }
    const token = seen.headers.Authorization?.replace("Bearer ", "") ?? "";
    if (!service.valid.has(token)) {
      return service.rejectText !== undefined
        ? serviceError(401, service.rejectText)
        : { status: 401 };
    }
    if (path === "/users/@me") return json(user);
    if (path === "/servers") return json(service.servers);
    if (path === "/users/@me/mentions") return json([{ channel_id: "c1", count: 2 }]);
    return { status: 404 };
  };
  const fetch = fakeFetch(answer);
  const calls = (path: string) =>
    fetch.seen.filter((seen) => seen.url.endsWith(path)).map((seen) => seen);
  return { service, fetch, calls };
}

function setup(stored: Record<string, string> = {}) {
  const { service, fetch, calls } = fakeService();
  const persistent = new MemoryStorage(stored);
  const store = createClientStore({ persistent, perWindow: new MemoryStorage() });
  const view = store;
  const lifecycle = createSessionLifecycle({
    api: createApi(createRequest({ base: "https://svc.test/api/v1", fetch })),
    store,
    notice: createNoticeLine(view),
    timers: systemTimers,
  });
  const screen = () => sessionScreen(store.getState().session, store.getState().user);
  return { service, fetch, calls, persistent, store, view, lifecycle, screen };
}

const storedSession = (accessToken: string, refreshToken: string) => ({
  [KEYS.session]: JSON.stringify({ accessToken, refreshToken }),
});

/** Lets every answer that is already due arrive, without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("session lifecycle", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("starts signed out without a stored session and refreshes nothing", async () => {
    const t = setup();
    expect(t.view.getState().profileLoading).toBe(false);
    const stop = t.lifecycle.start();
    await settle();
    expect(t.screen()).toBe("sign-in");
    expect(t.fetch.seen).toEqual([]);
    stop();
  });

  it("an expired access token with a valid refresh token loads silently under the new token", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.renew.set("r0", { access_token: "a1", refresh_token: "r1" });
    t.service.valid.add("a1");
    const gate = deferred<void>();
    t.service.refreshGate = gate.promise;

    expect(t.screen()).toBe("loading");
    const stop = t.lifecycle.start();
    await settle();
    // The first load has failed and waits for the refresh already under way.
    expect(t.view.getState().profileLoadError).toBeNull();
    gate.resolve();
    await settle();

    expect(t.calls("/auth/refresh")).toHaveLength(1);
    expect(t.calls("/users/@me").map((seen) => seen.headers.Authorization)).toEqual([
      "Bearer a0",
      "Bearer a1",
    ]);
    expect(t.store.getState()).toMatchObject({
      session: { accessToken: "a1", refreshToken: "r1" },
      user,
      servers: [server("s1"), server("s2")],
      mentionCounts: [{ channel_id: "c1", count: 2 }],
      activeServerId: "s1",
    });
    expect(t.persistent.getItem(KEYS.session)).toBe('{"accessToken":"a1","refreshToken":"r1"}');
    expect(t.view.getState()).toMatchObject({
      notice: null,
      profileLoadError: null,
      profileLoading: false,
    });
    expect(t.screen()).toBe("signed-in");
    stop();
  });

  it("both tokens rejected: signs out to the sign-in screen with an empty notice and no logout call", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.view.getState().setNotice("старое");
    const gate = deferred<void>();
    t.service.refreshGate = gate.promise;
    const stop = t.lifecycle.start();
    await settle();
    gate.resolve();
    await settle();
    expect(t.calls("/auth/refresh")).toHaveLength(1);
    expect(t.calls("/auth/logout")).toHaveLength(0);
    expect(t.store.getState().session).toBeNull();
    expect(t.persistent.getItem(KEYS.session)).toBeNull();
    expect(t.view.getState()).toMatchObject({
      notice: null,
      profileLoadError: null,
      profileLoading: false,
    });
    expect(t.screen()).toBe("sign-in");
    stop();
  });

  it("a rejection without the unauthorized words stays on the loading screen with its text", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.rejectText = "Срок действия токена истёк";
    const gate = deferred<void>();
    t.service.refreshGate = gate.promise;
    const stop = t.lifecycle.start();
    await settle();
    gate.resolve();
    await settle();
    expect(t.calls("/auth/refresh")).toHaveLength(1);
    expect(t.store.getState().session).toEqual({ accessToken: "a0", refreshToken: "r0" });
    expect(t.view.getState().profileLoadError).toBe("Срок действия токена истёк");
    expect(t.screen()).toBe("loading");
    stop();
  });

  it("without network says the service cannot be reached, with retry, which then loads", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.valid.add("a0");
    t.service.offline = true;
    const stop = t.lifecycle.start();
    await settle();
    expect(t.view.getState()).toMatchObject({
      notice: SERVICE_UNREACHABLE,
      profileLoadError: SERVICE_UNREACHABLE,
      profileLoading: false,
    });
    expect(t.store.getState().session).not.toBeNull();
    expect(t.screen()).toBe("loading");

    t.service.offline = false;
    const retry = t.lifecycle.retryProfileLoad();
    expect(t.view.getState()).toMatchObject({ profileLoading: true, profileLoadError: null });
    await retry;
    expect(t.store.getState().user).toEqual(user);
    expect(t.screen()).toBe("signed-in");
    stop();
  });

  it("falls back to its own text when the failure carries none", async () => {
    const t = setup(storedSession("a0", ""));
    t.service.rejectText = "";
    const stop = t.lifecycle.start();
    await settle();
    expect(t.view.getState().profileLoadError).toBe("Не удалось загрузить профиль");
    stop();
  });

  it("keeps a stored active server that is still listed, otherwise takes the first", async () => {
    for (const [stored, expected] of [
      ["s2", "s2"],
      ["gone", "s1"],
    ]) {
      const t = setup({ ...storedSession("a0", ""), [KEYS.activeServerId]: stored });
      t.service.valid.add("a0");
      await t.lifecycle.loadProfile("a0");
      expect(t.store.getState().activeServerId).toBe(expected);
    }
    const empty = setup({ ...storedSession("a0", ""), [KEYS.activeServerId]: "gone" });
    empty.service.valid.add("a0");
    empty.service.servers = [];
    await empty.lifecycle.loadProfile("a0");
    expect(empty.store.getState().activeServerId).toBeNull();
    expect(empty.persistent.getItem(KEYS.activeServerId)).toBeNull();
  });

  it("makes one refresh call for a timer tick and a failing load at the same moment", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.valid.add("a0");
    t.service.renew.set("r0", { access_token: "a0", refresh_token: "r1" });
    const gate = deferred<void>();
    t.service.refreshGate = gate.promise;
    const first = t.lifecycle.refresh();
    const second = t.lifecycle.refresh();
    expect(second).toBe(first);
    gate.resolve();
    await first;
    expect(t.calls("/auth/refresh")).toHaveLength(1);
    expect(t.calls("/auth/refresh")[0].headers).not.toHaveProperty("Authorization");
    await t.lifecycle.refresh();
    expect(t.calls("/auth/refresh")).toHaveLength(2);
  });

  it("renews every 45 minutes and reloads the profile under each new token", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.valid.add("a0");
    const stop = t.lifecycle.start();
    await settle();
    expect(t.calls("/auth/refresh")).toHaveLength(1);
    expect(t.calls("/users/@me")).toHaveLength(1);

    t.service.renew.set("r0", { access_token: "a1", refresh_token: "r1" });
    t.service.valid.add("a1");
    await vi.advanceTimersByTimeAsync(REFRESH_PERIOD_MS - 1);
    expect(t.calls("/auth/refresh")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.calls("/auth/refresh")).toHaveLength(2);
    // The new token loads behind the signed-in screen, never through the loading one.
    expect(t.screen()).toBe("signed-in");
    expect(t.calls("/users/@me").at(-1)?.headers.Authorization).toBe("Bearer a1");
    expect(t.store.getState().session?.accessToken).toBe("a1");

    stop();
    await vi.advanceTimersByTimeAsync(REFRESH_PERIOD_MS);
    expect(t.calls("/auth/refresh")).toHaveLength(2);
  });

  it("a sign-in while signed out triggers the profile load", async () => {
    const t = setup();
    t.service.valid.add("a5");
    const stop = t.lifecycle.start();
    t.store.getState().setSession({ accessToken: "a5", refreshToken: "r5" });
    expect(t.view.getState().profileLoading).toBe(true);
    await settle();
    expect(t.store.getState().user).toEqual(user);
    expect(t.screen()).toBe("signed-in");
    stop();
  });
});

describe("a session the service has ended", () => {
  it.each<[string, boolean, string | null, boolean]>([
    ["renews once and keeps the account under the new token", true, "a1", false],
    ["signs out when the refresh is refused", false, null, false],
  ])("%s", async (_name, renewable, token, retry) => {
    const t = setup(storedSession("a0", "r0"));
    t.service.valid.add("a0");
    await t.lifecycle.loadProfile("a0");
    if (renewable) t.service.renew.set("r0", { access_token: "a1", refresh_token: "r1" });
    expect(await t.lifecycle.sessionEnded("a0")).toBe(retry);
    expect(t.calls("/auth/refresh")).toHaveLength(1);
    expect(t.store.getState().session?.accessToken ?? null).toBe(token);
    if (!renewable) {
      expect(t.store.getState().user).toBeNull();
      expect(t.persistent.getItem(KEYS.session)).toBeNull();
    }
  });

  it("keeps the token for a later try when the service cannot be reached", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.offline = true;
    expect(await t.lifecycle.sessionEnded("a0")).toBe(true);
    expect(t.store.getState().session?.accessToken).toBe("a0");
  });

  it("does nothing for a token that is no longer the session's", async () => {
    const t = setup(storedSession("a1", "r1"));
    expect(await t.lifecycle.sessionEnded("a0")).toBe(false);
    expect(t.calls("/auth/refresh")).toHaveLength(0);
  });
});

describe("logout", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function signedIn() {
    const t = setup({
      ...storedSession("a0", "r0"),
      [KEYS.activeChannelId]: "c1",
      [KEYS.theme]: "dark",
    });
    t.service.valid.add("a0");
    await t.lifecycle.loadProfile("a0");
    const view = t.view.getState();
    view.setFriends([{ id: "u2", username: "b", discriminator: "0001" }]);
    view.setOpenDmId("d1");
    view.setPresence({ u2: "online" });
    t.store.getState().setActiveZone("home");
    t.store.getState().setCustomStatus("на связи");
    return t;
  }

  it("tells the service first, then clears the account's data and keeps the machine's", async () => {
    const t = await signedIn();
    const leave = vi.fn();
    t.lifecycle.setVoiceLeave(leave);
    const sessionAtCall: unknown[] = [];
    t.service.onLogout = () => sessionAtCall.push(t.store.getState().session);
    t.store.subscribe((state) => sessionAtCall.push(state.session));

    await t.lifecycle.logout();

    const call = t.calls("/auth/logout");
    expect(call).toHaveLength(1);
    expect(JSON.parse(call[0].body ?? "")).toEqual({ refresh_token: "r0" });
    expect(call[0].headers).not.toHaveProperty("Authorization");
    expect(t.store.getState()).toMatchObject({
      session: null,
      user: null,
      servers: [],
      channels: [],
      messages: [],
      activeServerId: null,
      activeChannelId: null,
      // The account's own status and counts go with it.
      customStatus: "",
      mentionCounts: [],
      // Not reset by a sign-out:
      themeMode: "dark",
      activeZone: "home",
    });
    expect(t.view.getState()).toMatchObject({
      friends: [],
      openDmId: null,
      presence: {},
    });
    for (const key of [KEYS.session, KEYS.activeServerId, KEYS.activeChannelId]) {
      expect(t.persistent.getItem(key)).toBeNull();
    }
    expect(leave).toHaveBeenCalledOnce();
    // The service hears of it while the session is still there; then the session goes first.
    expect(sessionAtCall.slice(0, 2)).toEqual([{ accessToken: "a0", refreshToken: "r0" }, null]);
  });

  it("still signs out locally without network", async () => {
    const t = await signedIn();
    t.service.offline = true;
    await t.lifecycle.logout();
    expect(t.calls("/auth/logout")).toHaveLength(1);
    expect(t.store.getState().session).toBeNull();
    expect(t.persistent.getItem(KEYS.session)).toBeNull();
    expect(t.screen()).toBe("sign-in");
  });

  it("answers that arrive after the sign-out change nothing", async () => {
    const t = setup(storedSession("a0", "r0"));
    t.service.valid.add("a0");
    t.service.renew.set("r0", { access_token: "a1", refresh_token: "r1" });
    const gate = deferred<void>();
    t.service.refreshGate = gate.promise;
    const load = t.lifecycle.loadProfile("a0");
    const refresh = t.lifecycle.refresh();
    await t.lifecycle.logout();
    gate.resolve();
    await Promise.all([load, refresh]);
    expect(t.store.getState().session).toBeNull();
    expect(t.store.getState().user).toBeNull();
    expect(t.persistent.getItem(KEYS.session)).toBeNull();
  });

  it("a load that fails after the sign-out leaves the sign-in screen's notice alone", async () => {
    const t = setup(storedSession("a0", ""));
    t.service.offline = true;
    const load = t.lifecycle.loadProfile("a0");
    await t.lifecycle.logout();
    await load;
    expect(t.view.getState()).toMatchObject({ notice: null, profileLoadError: null });
  });
});

describe("sessionScreen", () => {
  const s = { accessToken: "a", refreshToken: "r" };
  it.each<[string, Parameters<typeof sessionScreen>, string]>([
    ["no session", [null, null], "sign-in"],
    ["no user yet", [s, null], "loading"],
    ["signed in, also while a refreshed token loads", [s, user], "signed-in"],
  ])("%s", (_name, args, expected) => {
    expect(sessionScreen(...args)).toBe(expected);
  });
});
