import type { FetchFn } from "./request";

/** One request as the fake service saw it. */
export interface SeenRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  /** The raw body text, `undefined` when none was sent. */
  body: string | undefined;
}

/** An answer of the fake service: a status and an optional raw body text. */
export interface FakeAnswer {
  status: number;
  body?: string;
}

/** A Response stand-in that records whether its body was read. */
export function fakeResponse({ status, body = "" }: FakeAnswer): Response & { bodyRead: boolean } {
  const response = {
    status,
    ok: status >= 200 && status <= 299,
    bodyRead: false,
    async text() {
      response.bodyRead = true;
      return body;
    },
    async json() {
      response.bodyRead = true;
      return JSON.parse(body) as unknown;
    },
  };
  return response as unknown as Response & { bodyRead: boolean };
}

/** JSON answer with status 200 (or the given one). */
export function json(value: unknown, status = 200): FakeAnswer {
  return { status, body: JSON.stringify(value) };
}

/** The service's error body. */
export function serviceError(status: number, message: string): FakeAnswer {
  return json({ error: { message } }, status);
}

/**
 * A fetch that records every request and answers through `answer`, which may return an
 * answer, a promise of one (to hold a request open), or throw to fail the transport.
 */
export function fakeFetch(
  answer: (seen: SeenRequest) => FakeAnswer | Promise<FakeAnswer> = () => ({ status: 204 }),
): FetchFn & { seen: SeenRequest[] } {
  const seen: SeenRequest[] = [];
  const fetch = async (url: string, init: RequestInit) => {
    const request: SeenRequest = {
      url,
      method: init.method ?? "GET",
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === "string" ? init.body : undefined,
    };
    seen.push(request);
    return fakeResponse(await answer(request));
  };
  return Object.assign(fetch, { seen });
}
