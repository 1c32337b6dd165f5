import { describe, expect, it, vi } from "vitest";
import { createClientStore, type ClientState } from "../store";
import { createNavigation } from "./navigation";

function memoryStorage() {
  const data = new Map<string, string>();
  return {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

function setup(change: Partial<ClientState> = {}) {
  const store = createClientStore({ persistent: memoryStorage(), perWindow: memoryStorage() });
  store.setState(change);
  const notice = { endTransient: vi.fn() };
  return { store, notice, nav: createNavigation({ store, notice }) };
}

describe("navigation", () => {
  it.each([
    [true, "home", "server"],
    [false, "home", "home"],
    [false, "settings", "settings"],
  ] as const)("choose server (show zone %s) from %s → %s", (show, from, zone) => {
    const { store, nav } = setup({ activeZone: from });
    nav.chooseServer("s2", { showServerZone: show });
    expect(store.getState().activeServerId).toBe("s2");
    expect(store.getState().activeZone).toBe(zone);
  });

  it.each([
    ["s1", "server"],
    [null, "home"],
  ])("closing settings with active server %j goes to %s", (serverId, zone) => {
    const { store, nav } = setup({ activeServerId: serverId, activeZone: "settings" });
    nav.closeSettings();
    expect(store.getState().activeZone).toBe(zone);
  });

  it("home and settings set their zones", () => {
    const { store, nav } = setup();
    nav.goHome();
    expect(store.getState().activeZone).toBe("home");
    nav.openSettings();
    expect(store.getState().activeZone).toBe("settings");
  });

  it("selecting a channel ends the transient notice and takes it off the unread list; a category is ignored", () => {
    const { store, notice, nav } = setup({ activeChannelId: "t1" });
    store.getState().markUnread("v1");
    store.getState().markUnread("cat");
    nav.selectChannel({ id: "cat", channel_type: "category" });
    expect(store.getState().activeChannelId).toBe("t1");
    expect(notice.endTransient).not.toHaveBeenCalled();
    nav.selectChannel({ id: "v1", channel_type: "voice" });
    expect(store.getState().activeChannelId).toBe("v1");
    expect(notice.endTransient).toHaveBeenCalledTimes(1);
    expect(store.getState().unreadChannelIds).toEqual(["cat"]);
  });
});
