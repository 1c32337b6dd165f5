import { describe, expect, it } from "vitest";
import type { Channel, Message } from "../api/records";
import { DRAFT_KEY_PREFIX, KEY_OWNER, KEYS } from "./keys";
import { MemoryStorage } from "../test/memoryStorage";
import { createClientStore, type ClientState } from "./store";

/** A value for every stored key, as an account in use leaves them. */
const everyKey: Record<string, string> = {
  ...Object.fromEntries(Object.values(KEYS).map((key) => [key, "1"])),
  [KEYS.session]: JSON.stringify({ accessToken: "a0", refreshToken: "r0" }),
  [KEYS.theme]: "dark",
  [KEYS.presenceStatus]: "dnd",
  [KEYS.customStatus]: "в отпуске",
  [KEYS.unreadChannels]: '["c1"]',
  [DRAFT_KEY_PREFIX + "c1"]: "недописанное",
  [DRAFT_KEY_PREFIX + "c2"]: "ещё одно",
};

const fieldsOnly = (state: ClientState) =>
  Object.fromEntries(Object.entries(state).filter(([, value]) => typeof value !== "function"));

function accountInUse() {
  const persistent = new MemoryStorage(everyKey);
  const store = createClientStore({ persistent, perWindow: new MemoryStorage() });
  const s = store.getState();
  s.setUser({ id: "u1", username: "anna" } as ClientState["user"] & object);
  s.setServers([{ id: "s1" } as ClientState["servers"][number]]);
  s.setChannels([{ id: "c1", server_id: "s1" } as Channel]);
  s.recordServerChannels("s2", [{ id: "c2", server_id: "s2" } as Channel]);
  s.setMessages([{ id: "m1", channel_id: "c1" } as Message]);
  s.setPins([{ message_id: "m1" } as ClientState["pins"][number]]);
  s.setMentionCounts([{ channel_id: "c1", count: 3 }]);
  s.markUnread("c2");
  s.setMembers([{ user_id: "u1" } as ClientState["members"][number]]);
  s.setRoles([{ id: "r1", name: "admin", color: null }]);
  s.setOwnMemberProfile({ nickname: "Аня" } as ClientState["ownMemberProfile"]);
  s.setFriends([{ id: "u2", username: "boris", discriminator: "0002" }]);
  s.setFriendRequests([{ id: "q1" } as ClientState["friendRequests"][number]]);
  s.setBlockedUsers([{ id: "u3" } as ClientState["blockedUsers"][number]]);
  s.setDmChannels([{ id: "d1" } as ClientState["dmChannels"][number]]);
  s.setOpenDmId("d1");
  s.setDmMessages([{ id: "dm1" } as ClientState["dmMessages"][number]]);
  s.setPresence({ u2: "online" });
  s.setNotice("HTTP 502");
  s.setProfileLoadError("HTTP 500");
  s.setActiveZone("home");
  return { store, persistent };
}

describe("clearing the account at logout", () => {
  it("leaves every account slice as a first start without stored data would", () => {
    const { store } = accountInUse();
    store.getState().clearAccount();
    const fresh = createClientStore({
      persistent: new MemoryStorage({ [KEYS.theme]: "dark" }),
      perWindow: new MemoryStorage(),
    });
    // The machine's look and the zone stay; everything else is as on a fresh machine.
    expect(fieldsOnly(store.getState())).toEqual({
      ...fieldsOnly(fresh.getState()),
      activeZone: "home",
    });
  });

  it.each(Object.entries(KEY_OWNER))("the stored key of %s belongs to the %s", (name, owner) => {
    const { store, persistent } = accountInUse();
    const key = KEYS[name as keyof typeof KEYS];
    store.getState().clearAccount();
    expect(persistent.getItem(key)).toBe(owner === "account" ? null : everyKey[key]);
  });

  it("removes the drafts of every channel", () => {
    const { store, persistent } = accountInUse();
    store.getState().clearAccount();
    expect([...persistent.items.keys()].filter((k) => k.startsWith(DRAFT_KEY_PREFIX))).toEqual([]);
  });

  it("stays clear at the next start", () => {
    const { store, persistent } = accountInUse();
    store.getState().clearAccount();
    const next = createClientStore({ persistent, perWindow: new MemoryStorage() });
    expect(next.getState()).toMatchObject({
      session: null,
      presenceStatus: "online",
      customStatus: "",
      unreadChannelIds: [],
      activeServerId: null,
      themeMode: "dark",
    });
  });
});
