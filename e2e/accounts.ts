/**
 * Accounts for the end-to-end suites, made straight through the service's API so that a
 * test starts from a confirmed user instead of clicking through sign-up every time.
 */
import { registerConfirmed, serviceCall } from "./service-api.mjs";

export { serviceCall };

/** A confirmed, signed-in account of the service under test. */
export interface Account {
  id: string;
  username: string;
  email: string;
  accessToken: string;
  refreshToken: string;
}

let made = 0;

/** Registers and confirms a new account with the development code. */
export async function newAccount(base: string, username: string): Promise<Account> {
  made += 1;
  // Unique across suites sharing one service and across reruns against a kept data folder.
  const email = `${username}.${Date.now()}.${made}@example.test`;
  const pair = await registerConfirmed(base, username, email);
  const me = await serviceCall<{ id: string }>(base, "GET", "/users/@me", pair.access_token);
  return {
    id: me.id,
    username,
    email,
    accessToken: pair.access_token,
    refreshToken: pair.refresh_token,
  };
}

/** The session as the client stores it, for seeding a page's local storage. */
export function storedSession(account: Account): string {
  return JSON.stringify({ accessToken: account.accessToken, refreshToken: account.refreshToken });
}
