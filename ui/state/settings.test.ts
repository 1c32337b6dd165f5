import { afterEach, describe, expect, it, vi } from "vitest";
import { KEYS } from "./keys";
import { MemoryStorage } from "../test/memoryStorage";
import {
  isPresenceStatus,
  readBoundedNumber,
  readDeadlineMap,
  readFlag,
  readModeMap,
  readNotificationMode,
  readTextList,
  readText,
  readVoicePrefs,
  DEFAULT_VOICE_PREFS,
  writeFlag,
  writeJson,
  writeNumber,
} from "./settings";

const K = "zelvo_test";
const at = (text: string | undefined) => new MemoryStorage(text === undefined ? {} : { [K]: text });

describe("settings readers", () => {
  it.each<[string | undefined, string[]]>([
    [undefined, []],
    ["not json", []],
    ['{"a":1}', []],
    ['["a",1,null,"b"]', ["a", "b"]],
  ])("text list from %j", (stored, expected) => {
    expect(readTextList(K, at(stored))).toEqual(expected);
  });

  it.each<[string | undefined, number]>([
    [undefined, 30],
    ["abc", 30],
    ["", 30],
    [" ", 30],
    ["999", 60],
    ["-5", 15],
    ["42", 42],
    ["17.5", 17.5],
  ])("bounded number (default 30, range 15–60) from %j", (stored, expected) => {
    expect(readBoundedNumber(K, 30, 15, 60, at(stored))).toBe(expected);
  });

  it.each<[string | undefined, boolean, boolean]>([
    [undefined, true, true],
    ["false", true, false],
    ["FALSE", true, true],
    ["0", true, true],
    [undefined, false, false],
    ["true", false, true],
    ["yes", false, false],
  ])("flag %j with default %s", (stored, fallback, expected) => {
    expect(readFlag(K, fallback, at(stored))).toBe(expected);
  });

  it.each<[string | undefined, string]>([
    [undefined, "mentions"],
    ["none", "none"],
    ["all", "all"],
    ["All", "mentions"],
  ])("notification mode from %j", (stored, expected) => {
    expect(readNotificationMode(K, "mentions", at(stored))).toBe(expected);
  });

  it.each<[string | undefined, Record<string, string>]>([
    [undefined, {}],
    ["{", {}],
    ['["all"]', {}],
    ['{"s1":"all","s2":"loud","s3":null,"c1":"none"}', { s1: "all", c1: "none" }],
  ])("mode map from %j", (stored, expected) => {
    expect(readModeMap(K, at(stored))).toEqual(expected);
  });

  it("deadline map keeps open-ended and future entries only", () => {
    const now = 1_700_000_000_000;
    const stored = JSON.stringify({
      forever: 0,
      later: now + 60_000,
      passed: now - 1,
      exactlyNow: now,
      text: String(now + 60_000),
      nothing: null,
    });
    expect(readDeadlineMap(K, now, at(stored))).toEqual({ forever: 0, later: now + 60_000 });
    expect(readDeadlineMap(K, now, at("garbage"))).toEqual({});
    expect(readDeadlineMap(K, now, at(undefined))).toEqual({});
  });

  it.each<[string | undefined, object]>([
    [undefined, DEFAULT_VOICE_PREFS],
    ["{oops", DEFAULT_VOICE_PREFS],
    ["[1,2]", DEFAULT_VOICE_PREFS],
    [
      '{"noiseSuppression":false,"inputDeviceId":"mic-2","outputDeviceId":7}',
      { ...DEFAULT_VOICE_PREFS, noiseSuppression: false, inputDeviceId: "mic-2" },
    ],
    ['{"echoCancellation":"no"}', DEFAULT_VOICE_PREFS],
  ])("voice preferences from %j", (stored, expected) => {
    const storage = new MemoryStorage(stored === undefined ? {} : { [KEYS.voicePrefs]: stored });
    expect(readVoicePrefs(storage)).toEqual(expected);
  });

  it.each([
    ["online", true],
    ["idle", true],
    ["dnd", true],
    ["offline", true],
    ["invisible", false],
    ["Online", false],
    [undefined, false],
  ])("presence value test of %j", (value, expected) => {
    expect(isPresenceStatus(value)).toBe(expected);
  });
});

describe("settings writers on the web view's storage", () => {
  afterEach(() => vi.restoreAllMocks());

  it("write the conventional texts that the readers read back", () => {
    writeFlag("zelvo_screen_audio", false);
    writeNumber("zelvo_chat_zoom", 110);
    writeJson("zelvo_recent_emojis", ["👍", "🔥"]);
    expect(localStorage.getItem("zelvo_screen_audio")).toBe("false");
    expect(readFlag("zelvo_screen_audio", true)).toBe(false);
    expect(readBoundedNumber("zelvo_chat_zoom", 100, 50, 200)).toBe(110);
    expect(readTextList("zelvo_recent_emojis")).toEqual(["👍", "🔥"]);
  });

  it("a full storage refuses writes without breaking the caller", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    expect(() => writeJson("zelvo_mutes", { s1: 0 })).not.toThrow();
    expect(readText("zelvo_mutes")).toBeNull();
    expect(readDeadlineMap("zelvo_mutes")).toEqual({});
  });
});
