/** One JSON request to the service; a refusal throws with the status and the answer. */
export function serviceCall<T>(
  base: string,
  method: string,
  path: string,
  token?: string | null,
  body?: unknown,
): Promise<T>;

/** Registers `username` with `email` and confirms it with the development code. */
export function registerConfirmed(
  base: string,
  username: string,
  email: string,
): Promise<{ access_token: string; refresh_token: string }>;
