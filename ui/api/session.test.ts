import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../test/memoryStorage";
import { loadStoredSession, SESSION_KEY } from "./session";

const good = '{"accessToken":"a1","refreshToken":"r1"}';

describe("session loader", () => {
  it.each<
    [string, string | undefined, string | undefined, object | null, string | null, string | null]
  >([
    // name, persistent, per-window, session, persistent after, per-window after
    ["nothing stored", undefined, undefined, null, null, null],
    [
      "a persistent session",
      good,
      undefined,
      { accessToken: "a1", refreshToken: "r1" },
      good,
      null,
    ],
    [
      "a session kept only per window is moved",
      undefined,
      good,
      { accessToken: "a1", refreshToken: "r1" },
      good,
      null,
    ],
    [
      "persistent wins, and the per-window copy goes",
      good,
      '{"accessToken":"other"}',
      { accessToken: "a1", refreshToken: "r1" },
      good,
      null,
    ],
    ["undecodable text is left in place", "{broken", undefined, null, "{broken", null],
    ["undecodable per-window text is left in place", undefined, "{broken", null, null, "{broken"],
    [
      "an empty access token",
      '{"accessToken":"","refreshToken":"r"}',
      undefined,
      null,
      '{"accessToken":"","refreshToken":"r"}',
      null,
    ],
    ["a value that is not an object", '"a1"', undefined, null, '"a1"', null],
    ["an array", '["a1"]', undefined, null, '["a1"]', null],
    [
      "no refresh token",
      '{"accessToken":"a1"}',
      undefined,
      { accessToken: "a1", refreshToken: "" },
      '{"accessToken":"a1"}',
      null,
    ],
  ])("%s", (_name, stored, storedPerWindow, session, persistentAfter, perWindowAfter) => {
    const persistent = new MemoryStorage(stored === undefined ? {} : { [SESSION_KEY]: stored });
    const perWindow = new MemoryStorage(
      storedPerWindow === undefined ? {} : { [SESSION_KEY]: storedPerWindow },
    );
    expect(loadStoredSession(persistent, perWindow)).toEqual(session);
    expect(persistent.getItem(SESSION_KEY)).toBe(persistentAfter);
    expect(perWindow.getItem(SESSION_KEY)).toBe(perWindowAfter);
  });

  it("keeps only the two tokens, so extra members do not travel on", () => {
    const persistent = new MemoryStorage({
      [SESSION_KEY]: '{"accessToken":"a","refreshToken":"r","user":{"id":"1"}}',
    });
    expect(loadStoredSession(persistent, new MemoryStorage())).toEqual({
      accessToken: "a",
      refreshToken: "r",
    });
  });

  it("a moved session survives the next start", () => {
    const persistent = new MemoryStorage();
    loadStoredSession(persistent, new MemoryStorage({ [SESSION_KEY]: good }));
    expect(loadStoredSession(persistent, new MemoryStorage())).toEqual({
      accessToken: "a1",
      refreshToken: "r1",
    });
  });
});
