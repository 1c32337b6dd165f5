/** One JSON request to the service; a refusal throws with the status and the answer. */
export function serviceCall<T>(
  base: string,
  method: string,
  path: string,
  token?: string | null,
  body?: unknown,
): Promise<T>;

/** The password every account made by `registerConfirmed` signs in with. */
export const ACCOUNT_PASSWORD: string;

/** Registers `username` with `email` and confirms it with the development code. */
export function registerConfirmed(
  base: string,
  username: string,
  email: string,
): Promise<{ access_token: string; refresh_token: string }>;
