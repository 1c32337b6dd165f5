import { describe, expect, it } from "vitest";
import { fakeFetch, fakeResponse, json, serviceError, type FakeAnswer } from "./fakeFetch.fixture";
import {
  ANSWER_UNREADABLE,
  createRequest,
  failureText,
  isUnauthorized,
  SERVICE_UNREACHABLE,
  type RequestOptions,
} from "./request";

const BASE = "https://svc.test/api/v1";

async function send(answer: FakeAnswer, path = "/users/@me", options: RequestOptions = {}) {
  const fetch = fakeFetch(() => answer);
  const request = createRequest({ base: BASE, fetch });
  const outcome = await request(path, options).then(
    (value) => ({ value, error: undefined }),
    (error: unknown) => ({ value: undefined, error: error as Error }),
  );
  return { ...outcome, seen: fetch.seen[0] };
}

describe("request", () => {
  it("sends a GET with the JSON content type, no body and no Authorization without a token", async () => {
    const { value, seen } = await send(json({ id: "1" }));
    expect(value).toEqual({ id: "1" });
    expect(seen).toEqual({
      url: "https://svc.test/api/v1/users/@me",
      method: "GET",
      headers: { "Content-Type": "application/json" },
      body: undefined,
    });
  });

  it("carries the bearer token only when one is given", async () => {
    const signed = await send(json([]), "/servers", { token: "tok-1" });
    expect(signed.seen.headers).toEqual({
      "Content-Type": "application/json",
      Authorization: "Bearer tok-1",
    });
    const empty = await send(json([]), "/servers", { token: "" });
    expect(empty.seen.headers).not.toHaveProperty("Authorization");
  });

  it("leaves absent members out of the body and keeps nulls", async () => {
    const { seen } = await send({ status: 204 }, "/auth/login", {
      method: "POST",
      body: { email: "a@b.c", totp_code: undefined, reply_to_message_id: null },
    });
    expect(seen.method).toBe("POST");
    expect(seen.body).toBe('{"email":"a@b.c","reply_to_message_id":null}');
  });

  it.each<[string, FakeAnswer, string, boolean]>([
    [
      "404 with the service's message",
      serviceError(404, "Канал не найден"),
      "Канал не найден",
      false,
    ],
    ["404 with an HTML body", { status: 404, body: "<html>Not Found</html>" }, "HTTP 404", false],
    ["401 without a body", { status: 401 }, "HTTP 401", true],
    [
      "403 with a message without the words",
      serviceError(403, "Нет доступа"),
      "Нет доступа",
      false,
    ],
    [
      "401 with an expired-token message",
      serviceError(401, "Token expired"),
      "Token expired",
      false,
    ],
    ["401 with an empty message", serviceError(401, ""), "", false],
    [
      "502 with an error member that is not an object",
      json({ error: "x" }, 502),
      "HTTP 502",
      false,
    ],
    ["500 whose message is not a text", json({ error: { message: 7 } }, 500), "HTTP 500", false],
  ])("fails a %s with its one text", async (_name, answer, text, unauthorized) => {
    const { error } = await send(answer);
    expect(error).toBeInstanceOf(Error);
    expect(error?.message).toBe(text);
    expect(isUnauthorized(error)).toBe(unauthorized);
  });

  it("yields nothing for 204 without reading the body", async () => {
    const response = fakeResponse({ status: 204, body: '{"ignored":true}' });
    const request = createRequest({ base: BASE, fetch: async () => response });
    await expect(request("/messages/1", { method: "DELETE" })).resolves.toBeUndefined();
    expect(response.bodyRead).toBe(false);
  });

  it.each<[string, FakeAnswer]>([
    ["an empty body", { status: 200, body: "" }],
    ["a body that is not JSON", { status: 201, body: "ok" }],
  ])("fails a success with %s instead of yielding nothing", async (_name, answer) => {
    const { error } = await send(answer);
    expect(error).toBeInstanceOf(Error);
    expect(error?.message).toBe(ANSWER_UNREADABLE);
  });

  it.each([
    ["a refused connection", new TypeError("Failed to fetch")],
    ["another engine's wording", new TypeError("NetworkError when attempting to fetch resource.")],
    ["a thrown text", "offline"],
  ])("says the service cannot be reached after %s, in Russian", async (_name, thrown) => {
    const request = createRequest({ base: BASE, fetch: () => Promise.reject(thrown) });
    const error: Error = await request<unknown>("/users/@me").then(
      () => new Error("answered"),
      (e: unknown) => e as Error,
    );
    expect(error.message).toBe(SERVICE_UNREACHABLE);
    expect(error.message).not.toMatch(/fetch|network/i);
    expect(error.cause).toBe(thrown);
    expect(isUnauthorized(error)).toBe(false);
  });
});

describe("isUnauthorized", () => {
  it.each([
    ["Unauthorized", true],
    ["FORBIDDEN: not a member", true],
    ["HTTP 401", true],
    ["HTTP 403", true],
    ["error 401: bad token", true],
    ["HTTP 4010", false],
    ["code401", false],
    ["HTTP 404", false],
    ["Token expired", false],
    ["", false],
  ])("%j → %s", (text, expected) => {
    expect(isUnauthorized(text)).toBe(expected);
    expect(isUnauthorized(new Error(text))).toBe(expected);
  });
});

describe("failureText", () => {
  it("falls back only when the failure carries no text", () => {
    expect(failureText(new Error("HTTP 500"), "Не удалось")).toBe("HTTP 500");
    expect(failureText(new Error(""), "Не удалось")).toBe("Не удалось");
    expect(failureText(undefined, "Не удалось")).toBe("Не удалось");
  });
});
