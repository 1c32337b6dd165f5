/** A catalogue for tests whose calls wait until the test answers them. */
import type { LoadingApi } from "./loading";

export interface PendingCall {
  name: keyof LoadingApi;
  args: string[];
  resolve(value: unknown): void;
  reject(error: Error): void;
}

const NAMES: (keyof LoadingApi)[] = [
  "listFriends",
  "listFriendRequests",
  "listBlocks",
  "listDms",
  "listOnlineFriends",
  "serverMemberProfile",
  "listChannels",
  "listMembers",
  "listRoles",
  "listMessages",
  "listPinnedMessages",
];

/**
 * Every call is kept pending. `answer` settles the oldest pending call of a name (and,
 * when given, for one id), so a test decides the order in which answers arrive.
 */
export function fakeCatalogue() {
  const pending: PendingCall[] = [];
  const calls: { name: keyof LoadingApi; args: string[] }[] = [];
  const api = Object.fromEntries(
    NAMES.map((name) => [
      name,
      (...args: string[]) =>
        new Promise((resolve, reject) => {
          calls.push({ name, args });
          pending.push({ name, args, resolve, reject });
        }),
    ]),
  ) as unknown as LoadingApi;

  const take = (name: keyof LoadingApi, id?: string) => {
    const at = pending.findIndex((c) => c.name === name && (id === undefined || c.args[1] === id));
    if (at < 0) throw new Error(`no pending ${name}${id ? ` for ${id}` : ""}`);
    return pending.splice(at, 1)[0];
  };

  return {
    api,
    calls,
    pending,
    /** Answers the oldest pending call of `name` (for `id`), then lets promise handlers run. */
    async answer(name: keyof LoadingApi, value: unknown, id?: string) {
      take(name, id).resolve(value);
      await flush();
    },
    async fail(name: keyof LoadingApi, message: string, id?: string) {
      take(name, id).reject(new Error(message));
      await flush();
    },
  };
}

/** Lets every settled promise's handlers run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
}
