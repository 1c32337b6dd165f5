/**
 * Accounts for the end-to-end suites, made straight through the service's API so that a
 * test starts from a confirmed user instead of clicking through sign-up every time.
 */

/** A confirmed, signed-in account of the service under test. */
export interface Account {
  id: string;
  username: string;
  email: string;
  accessToken: string;
  refreshToken: string;
}

/** One JSON request to the service; a refusal throws with the status and the answer. */
export async function serviceCall<T>(
  base: string,
  method: string,
  path: string,
  token?: string,
  body?: unknown,
): Promise<T> {
  const res = await fetch(`${base}/api/v1${path}`, {
    method,
    headers: {
      "Content-Type": "application/json",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${text}`);
  return (text ? JSON.parse(text) : undefined) as T;
}

let made = 0;

/** Registers and confirms a new account with the development code. */
export async function newAccount(base: string, username: string): Promise<Account> {
  made += 1;
  // Unique across suites sharing one service and across reruns against a kept data folder.
  const email = `${username}.${Date.now()}.${made}@example.test`;
  const { dev_verification_code: code } = await serviceCall<{ dev_verification_code: string }>(
    base,
    "POST",
    "/auth/register",
    undefined,
    { username, email, password: "пароль-надёжный-1", accepted_terms: true },
  );
  const pair = await serviceCall<{ access_token: string; refresh_token: string }>(
    base,
    "POST",
    "/auth/email/verify",
    undefined,
    { email, code },
  );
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
