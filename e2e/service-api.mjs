// The service's JSON API as the end-to-end suites and the benchmarks call it: one request,
// and a confirmed account. Plain JavaScript, so that the benchmarks run by node import it
// as it is (the suites reach it through e2e/accounts.ts).

/** One JSON request to the service; a refusal throws with the status and the answer. */
export async function serviceCall(base, method, path, token, body) {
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
  return text ? JSON.parse(text) : undefined;
}

/** The password every account made by `registerConfirmed` signs in with. */
export const ACCOUNT_PASSWORD = "пароль-надёжный-1";

/** Registers `username` with `email` and confirms it with the development code. */
export async function registerConfirmed(base, username, email) {
  const { dev_verification_code: code } = await serviceCall(base, "POST", "/auth/register", null, {
    username,
    email,
    password: ACCOUNT_PASSWORD,
    accepted_terms: true,
  });
  return serviceCall(base, "POST", "/auth/email/verify", null, { email, code });
}
