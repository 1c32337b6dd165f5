import { describe, expect, it } from "vitest";
import { renderMarkup } from "./render";
import { isoInstant, relativeTime } from "./timestamp";
import { show } from "./show.fixture";

// 2023-11-14T22:13:20Z: already the 15th in Moscow (UTC+3) and Kolkata (UTC+5:30).
const INSTANT = 1_700_000_000;
const ISO = "2023-11-14T22:13:20.000Z";

describe("timestamp styles", () => {
  it.each([
    ["", "Europe/Moscow", "15.11.2023, 01:13"],
    [":f", "Europe/Moscow", "15.11.2023, 01:13"],
    [":F", "Asia/Kolkata", "15.11.2023, 03:43"],
    [":t", "Europe/Moscow", "01:13"],
    [":T", "UTC", "22:13"],
    [":d", "Europe/Moscow", "15.11.2023"],
    [":D", "UTC", "14.11.2023"],
    [":R", "UTC", "через 1 минуту"],
  ])("<t:…%s> in %s", (style, timeZone, visible) => {
    const now = INSTANT * 1000 - 60_000;
    const nodes = renderMarkup(`<t:${INSTANT}${style}>`, now, { timeZone });
    expect(show(nodes)).toBe(`<time ${ISO}>${visible}</time>`);
  });

  it("shows timestamp 0 as the first of January 1970 in UTC", () => {
    expect(show(renderMarkup("<t:0:d>", 0, { timeZone: "UTC" }))).toBe(
      "<time 1970-01-01T00:00:00.000Z>01.01.1970</time>",
    );
  });

  it("draws the time of day on a 24-hour clock with two-digit hours", () => {
    // 1970-01-01T17:05Z and 1970-01-01T00:05Z.
    expect(show(renderMarkup("<t:61500:t> <t:300:t>", 0, { timeZone: "UTC" }))).toBe(
      "<time 1970-01-01T17:05:00.000Z>17:05</time> <time 1970-01-01T00:05:00.000Z>00:05</time>",
    );
  });
});

describe("relative time", () => {
  const now = 1_000_000_000_000;
  it.each([
    [0, "сейчас"],
    [-400, "сейчас"],
    [-500, "сейчас"], // a half rounds toward positive infinity: -0.5 s is 0 s
    [500, "через 1 секунду"],
    [-59_000, "59 секунд назад"],
    [-60_000, "1 минуту назад"],
    [-90_000, "1 минуту назад"],
    [90_000, "через 2 минуты"],
    [-5 * 3_600_000, "5 часов назад"],
    [-86_400_000, "вчера"],
    [86_400_000, "завтра"],
    [-2 * 86_400_000, "позавчера"],
    [29 * 86_400_000, "через 29 дней"],
    [45 * 86_400_000, "через 2 месяца"],
    [-30 * 86_400_000, "в прошлом месяце"],
    [-365 * 86_400_000, "в прошлом году"],
    [400 * 86_400_000, "в следующем году"],
    [-10 * 365 * 86_400_000, "10 лет назад"],
  ])("%d ms from now", (offset, text) => {
    expect(relativeTime(now + offset, now)).toBe(text);
  });

  it("is measured from the given now, not the wall clock", () => {
    const text = (now: number) => show(renderMarkup("<t:86400:R>", now, { timeZone: "UTC" }));
    expect(text(0)).toContain(">завтра<");
    expect(text(2 * 86_400_000)).toContain(">вчера<");
  });
});

describe("the machine-readable instant", () => {
  it("is written as the platform writes it, at the edges of days, leap years and years", () => {
    const edges = [0, 59, 86_399, 86_400, 951_782_400, 951_868_799, 4_107_542_399];
    // The last second of 9999 and the first of 10000, then the largest of twelve digits.
    edges.push(253_402_300_799, 253_402_300_800, 999_999_999_999);
    let seed = 12_345;
    for (let i = 0; i < 2_000; i++) {
      seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31;
      edges.push(Math.floor((seed / 2 ** 31) * 10 ** (1 + (i % 12))));
    }
    for (const seconds of edges) {
      expect(isoInstant(seconds), String(seconds)).toBe(new Date(seconds * 1000).toISOString());
    }
  });
});
