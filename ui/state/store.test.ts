import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { KEYS } from "./keys";
import { MemoryStorage } from "../test/memoryStorage";
import { createClientStore, onAccessTokenChange, useClientStore, type ClientState } from "./store";

function storeWith(stored: Record<string, string> = {}) {
  const persistent = new MemoryStorage(stored);
  const perWindow = new MemoryStorage();
  const store = createClientStore({ persistent, perWindow });
  return { store, persistent, perWindow };
}

const seventy = "x".repeat(70);

describe("client store: initial values", () => {
  it("starts empty without stored settings", () => {
    const state = storeWith().store.getState();
    expect(state).toMatchObject({
      session: null,
      user: null,
      servers: [],
      channels: [],
      messages: [],
      mentionCounts: [],
      themeMode: "light",
      presenceStatus: "online",
      customStatus: "",
      activityMode: "playing",
      activityText: "",
      activeServerId: null,
      activeChannelId: null,
      activeZone: "server",
      voiceFocusOpen: false,
    });
  });

  it.each<[string, Record<string, string>, Partial<ClientState>]>([
    ["theme Dark (other case)", { [KEYS.theme]: "Dark" }, { themeMode: "light" }],
    ["theme dark", { [KEYS.theme]: "dark" }, { themeMode: "dark" }],
    ["an unknown presence", { [KEYS.presenceStatus]: "away" }, { presenceStatus: "online" }],
    ["presence dnd", { [KEYS.presenceStatus]: "dnd" }, { presenceStatus: "dnd" }],
    ["an unknown activity", { [KEYS.activityMode]: "coding" }, { activityMode: "playing" }],
    ["activity watching", { [KEYS.activityMode]: "watching" }, { activityMode: "watching" }],
    [
      "a too long custom status",
      { [KEYS.customStatus]: seventy },
      { customStatus: "x".repeat(64) },
    ],
    [
      "a too long activity text",
      { [KEYS.activityText]: seventy },
      { activityText: "x".repeat(64) },
    ],
    [
      "stored active ids",
      { [KEYS.activeServerId]: "s1", [KEYS.activeChannelId]: "c1" },
      { activeServerId: "s1", activeChannelId: "c1" },
    ],
    [
      "empty active ids",
      { [KEYS.activeServerId]: "", [KEYS.activeChannelId]: "" },
      { activeServerId: null, activeChannelId: null },
    ],
  ])("reads %s", (_name, stored, expected) => {
    expect(storeWith(stored).store.getState()).toMatchObject(expected);
  });
});

describe("client store: setters", () => {
  it.each<[string, (s: ClientState) => void, Partial<ClientState>, Record<string, string | null>]>([
    [
      "a 70-character custom status keeps 64",
      (s) => s.setCustomStatus(seventy),
      { customStatus: "x".repeat(64) },
      { [KEYS.customStatus]: "x".repeat(64) },
    ],
    [
      "an all-space custom status removes the key but is held",
      (s) => s.setCustomStatus("   "),
      { customStatus: "   " },
      { [KEYS.customStatus]: null },
    ],
    [
      "an all-space activity text removes the key but is held",
      (s) => s.setActivityText(" \t "),
      { activityText: " \t " },
      { [KEYS.activityText]: null },
    ],
    [
      "a 70-character activity text keeps 64",
      (s) => s.setActivityText(seventy),
      { activityText: "x".repeat(64) },
      { [KEYS.activityText]: "x".repeat(64) },
    ],
    ["the theme", (s) => s.setThemeMode("dark"), { themeMode: "dark" }, { [KEYS.theme]: "dark" }],
    [
      "the presence",
      (s) => s.setPresenceStatus("idle"),
      { presenceStatus: "idle" },
      { [KEYS.presenceStatus]: "idle" },
    ],
    [
      "the activity mode",
      (s) => s.setActivityMode("listening"),
      { activityMode: "listening" },
      { [KEYS.activityMode]: "listening" },
    ],
    [
      "no active channel removes its key",
      (s) => s.setActiveChannelId(null),
      { activeChannelId: null },
      { [KEYS.activeChannelId]: null },
    ],
    [
      "an empty active server id removes its key",
      (s) => s.setActiveServerId(""),
      { activeServerId: null },
      { [KEYS.activeServerId]: null },
    ],
    [
      "an active server id",
      (s) => s.setActiveServerId("s2"),
      { activeServerId: "s2" },
      { [KEYS.activeServerId]: "s2" },
    ],
    [
      "a session",
      (s) => s.setSession({ accessToken: "a", refreshToken: "r" }),
      { session: { accessToken: "a", refreshToken: "r" } },
      { [KEYS.session]: '{"accessToken":"a","refreshToken":"r"}' },
    ],
    [
      "no session removes its key",
      (s) => s.setSession(null),
      { session: null },
      { [KEYS.session]: null },
    ],
    ["the zone persists nothing", (s) => s.setActiveZone("home"), { activeZone: "home" }, {}],
  ])("%s", (_name, act, fields, keys) => {
    const { store, persistent } = storeWith({
      [KEYS.customStatus]: "old",
      [KEYS.activityText]: "old",
      [KEYS.activeServerId]: "s1",
      [KEYS.activeChannelId]: "c1",
      [KEYS.session]: '{"accessToken":"old","refreshToken":"r0"}',
    });
    act(store.getState());
    expect(store.getState()).toMatchObject(fields);
    for (const [key, value] of Object.entries(keys)) expect(persistent.getItem(key)).toBe(value);
  });

  it("cuts an emoji at positions 64 and 65 between its two code units", () => {
    const { store, persistent } = storeWith();
    store.getState().setCustomStatus("a".repeat(63) + "😀!");
    const held = store.getState().customStatus;
    expect(held).toHaveLength(64);
    expect(held.charCodeAt(63)).toBe(0xd83d);
    expect(persistent.getItem(KEYS.customStatus)).toBe(held);
  });

  it("a cleared active channel id stays cleared at the next start", () => {
    const { store, persistent } = storeWith({ [KEYS.activeChannelId]: "c1" });
    store.getState().setActiveChannelId(null);
    const next = createClientStore({ persistent, perWindow: new MemoryStorage() });
    expect(next.getState().activeChannelId).toBeNull();
  });

  it("writes storage before readers are told, also when the value is unchanged", () => {
    const { store, persistent } = storeWith({ [KEYS.theme]: "dark" });
    const seen: (string | null)[] = [];
    store.subscribe(() => seen.push(persistent.getItem(KEYS.presenceStatus)));
    const writes = persistent.writes;
    store.getState().setThemeMode("dark");
    store.getState().setPresenceStatus("dnd");
    expect(persistent.writes - writes).toBe(2);
    expect(seen).toEqual([null, "dnd"]);
  });

  it("keeps working in memory when the storage refuses writes", () => {
    const { store, persistent } = storeWith({ [KEYS.theme]: "light" });
    persistent.refuseWrites = true;
    const state = store.getState();
    expect(() => {
      state.setThemeMode("dark");
      state.setSession({ accessToken: "a", refreshToken: "r" });
      state.setCustomStatus("занят");
      state.setActiveServerId(null);
    }).not.toThrow();
    expect(store.getState()).toMatchObject({
      themeMode: "dark",
      session: { accessToken: "a", refreshToken: "r" },
      customStatus: "занят",
      activeServerId: null,
    });
    expect(persistent.getItem(KEYS.theme)).toBe("light");
  });

  it("starts with defaults when the storage cannot even be read", () => {
    const broken = {
      getItem: () => {
        throw new DOMException("denied", "SecurityError");
      },
      setItem: () => {},
      removeItem: () => {},
    };
    const store = createClientStore({ persistent: broken, perWindow: broken });
    expect(store.getState()).toMatchObject({ session: null, themeMode: "light" });
  });
});

describe("reading the store", () => {
  it("a component re-draws when the field it reads changes", () => {
    const { result } = renderHook(() => useClientStore((state) => state.activeZone));
    expect(result.current).toBe("server");
    act(() => useClientStore.getState().setActiveZone("home"));
    expect(result.current).toBe("home");
    act(() => useClientStore.getState().setActiveZone("server"));
  });

  it("tells token listeners about new tokens and sign-outs only", () => {
    const { store } = storeWith();
    const heard: (string | null)[] = [];
    const stop = onAccessTokenChange(store, (token) => heard.push(token));
    const state = store.getState();
    state.setSession({ accessToken: "a1", refreshToken: "r1" });
    state.setThemeMode("dark");
    state.setSession({ accessToken: "a1", refreshToken: "r2" });
    state.setSession({ accessToken: "a2", refreshToken: "r2" });
    state.setSession(null);
    stop();
    state.setSession({ accessToken: "a3", refreshToken: "r3" });
    expect(heard).toEqual(["a1", "a2", null]);
  });
});
