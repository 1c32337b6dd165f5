/** A home zone over a fresh store and a catalogue whose answers the test decides. */
import { vi } from "vitest";
import type { DmChannel, Friend, FriendRequest, User } from "../api/records";
import { createClientStore } from "../state/store";
import { MemoryStorage } from "../test/memoryStorage";
import { createHomeActions, type HomeApi } from "./actions";
import { createHomeView } from "./homeView";

export const me: User = {
  id: "me",
  username: "anna",
  discriminator: "0001",
  email: "anna@example.test",
  avatar_url: null,
  banner_url: null,
  bio: null,
};

export const friend = (id: string, username = `user${id}`, discriminator = "0002"): Friend => ({
  id,
  username,
  discriminator,
});

export const direct = (id: string, friendId: string, username = `user${friendId}`): DmChannel => ({
  id,
  kind: "direct",
  friend_id: friendId,
  friend_username: username,
  friend_discriminator: "0002",
});

export const request = (id: string, from: string, to: string): FriendRequest => ({
  id,
  requester_id: from,
  requester_username: `user${from}`,
  requester_discriminator: "0003",
  recipient_id: to,
  recipient_username: `user${to}`,
  recipient_discriminator: "0004",
});

type Deferred = { resolve(value: unknown): void; reject(error: unknown): void };

/**
 * Every call of the catalogue waits until the test answers it with `answer` or `fail`,
 * oldest first per operation, so tests choose the order in which answers arrive.
 */
export function homeWorld() {
  const store = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  store.getState().setSession({ accessToken: "tok", refreshToken: "ref" });
  store.getState().setUser(me);
  const view = createHomeView();
  const waiting = new Map<string, Deferred[]>();
  const calls: [string, ...unknown[]][] = [];
  const api = new Proxy({} as HomeApi, {
    get: (_target, name: string) =>
      vi.fn(
        (...args: unknown[]) =>
          new Promise((resolve, reject) => {
            calls.push([name, ...args]);
            const list = waiting.get(name) ?? [];
            list.push({ resolve, reject });
            waiting.set(name, list);
          }),
      ),
  });
  const notice = { showFailure: vi.fn(), showTransient: vi.fn() };
  const actions = createHomeActions({
    api,
    store,
    view,
    notice,
    clean: (text) => text.replace(/\u200b/g, "").trim(),
  });

  const take = (name: string) => {
    const next = waiting.get(name)?.shift();
    if (!next) throw new Error(`no pending ${name}`);
    return next;
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
  };

  return {
    store,
    view,
    api,
    calls,
    notice,
    actions,
    state: () => store.getState(),
    async answer(name: keyof HomeApi, value: unknown) {
      take(name).resolve(value);
      await settle();
    },
    async fail(name: keyof HomeApi, error: unknown) {
      take(name).reject(error);
      await settle();
    },
    pending: (name: keyof HomeApi) => waiting.get(name)?.length ?? 0,
  };
}
