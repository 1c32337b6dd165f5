import { API_BASE } from "../config";

/** HTTP methods the service's operations use. */
export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** What one operation hands to the request function. */
export interface RequestOptions {
  /** `GET` when not given. */
  method?: HttpMethod;
  /** The access token; the request carries it as a bearer token only when given. */
  token?: string | null;
  /** Sent as JSON text; members set to `undefined` are left out, `null` is kept. */
  body?: object;
}

/** Sends one request and yields the decoded answer (`undefined` for 204) or fails. */
export type RequestFn = <T>(path: string, options?: RequestOptions) => Promise<T>;

/** The platform's `fetch`, or a fake of it. */
export type FetchFn = (input: string, init: RequestInit) => Promise<Response>;

/** Where requests go and how they are sent. */
export interface Transport {
  /** REST base address; an operation's path (starting with `/`) is appended to it. */
  base: string;
  fetch: FetchFn;
}

/**
 * What the user reads when no answer came at all (no network, refused connection, name
 * not found). The web view's own text for it ("Failed to fetch") says nothing to a
 * reader of the interface, and differs from engine to engine.
 */
export const SERVICE_UNREACHABLE =
  "Не удалось связаться с сервисом. Проверьте подключение к интернету и попробуйте снова.";

/** What the user reads when an answer came but could not be read as JSON. */
export const ANSWER_UNREADABLE = "Сервис прислал ответ, который не удалось прочитать";

/**
 * Builds the request function over one transport. Every failure is an `Error` whose
 * `message` is the one text the user may see: the service's `error.message`, otherwise
 * "HTTP " and the status; a request that got no answer fails with
 * {@link SERVICE_UNREACHABLE}, an answer that is not JSON with {@link ANSWER_UNREADABLE}.
 */
export function createRequest(transport: Transport): RequestFn {
  return (path, options) => send(transport, path, options);
}

async function send<T>(
  transport: Transport,
  path: string,
  options: RequestOptions = {},
): Promise<T> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  const init: RequestInit = { method: options.method ?? "GET", headers };
  if (options.body !== undefined) init.body = JSON.stringify(options.body);

  const response = await reach(transport.fetch, transport.base + path, init);

  if (response.status < 200 || response.status > 299) {
    throw new Error(await serviceErrorText(response));
  }
  // A 204 may still carry a body; it is never read.
  if (response.status === 204) return undefined as T;
  try {
    return (await response.json()) as T;
  } catch {
    throw new Error(ANSWER_UNREADABLE);
  }
}

/**
 * Sends one request over `fetch`; a send that gets no answer fails with
 * {@link SERVICE_UNREACHABLE}, keeping the platform's error as its cause.
 */
export async function reach(fetch: FetchFn, input: string, init: RequestInit): Promise<Response> {
  try {
    return await fetch(input, init);
  } catch (error) {
    throw new Error(SERVICE_UNREACHABLE, { cause: error });
  }
}

/** The error text of an unsuccessful answer. */
async function serviceErrorText(response: Response): Promise<string> {
  let body: unknown = null;
  try {
    body = JSON.parse(await response.text());
  } catch {
    // A body that is not JSON counts as none.
  }
  const message = errorMember(body);
  return message ?? `HTTP ${response.status}`;
}

function errorMember(body: unknown): string | undefined {
  if (typeof body !== "object" || body === null) return undefined;
  const error = (body as { error?: unknown }).error;
  if (typeof error !== "object" || error === null) return undefined;
  const message = (error as { message?: unknown }).message;
  return typeof message === "string" ? message : undefined;
}

// The platform's fetch is looked up at call time so a page-level replacement applies.
const defaultTransport: Transport = {
  base: API_BASE,
  fetch: (input, init) => globalThis.fetch(input, init),
};

let transport: Transport = defaultTransport;

/** The request function of the whole client. */
export const request: RequestFn = (path, options) => send(transport, path, options);

/** Replaces the transport of {@link request} (tests); returns the way back. */
export function setTransport(replacement: Partial<Transport>): () => void {
  const previous = transport;
  transport = { ...previous, ...replacement };
  return () => {
    transport = previous;
  };
}

const UNAUTHORIZED = /unauthorized|forbidden|\b401\b|\b403\b/i;

/** The one test on a failure's kind: whether the service no longer accepts the token. */
export function isUnauthorized(errorOrText: unknown): boolean {
  return UNAUTHORIZED.test(errorText(errorOrText));
}

/** The text a failure carries (empty when it carries none). */
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  return "";
}

/** The failure's own text, or the caller's fixed fallback when it carries none. */
export function failureText(failure: unknown, fallback: string): string {
  return errorText(failure) || fallback;
}

/** A fresh client nonce (random UUID v4) for one sent message. */
export function newClientNonce(): string {
  return crypto.randomUUID();
}
