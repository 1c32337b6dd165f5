import { describe, expect, it } from "vitest";
import { shortName } from "./shortName";

describe("short names", () => {
  it.each([
    ["general", "general"],
    ["12345678", "12345678"],
    ["123456789", "12345678…"],
    // An emoji of two UTF-16 units at the cut stays whole.
    ["новости😀!", "новости😀…"],
    ["1234567😀", "1234567😀"],
    // A family is one character of seven code points; a flag one of two.
    ["семья👨‍👩‍👧👨‍👩‍👧", "семья👨‍👩‍👧👨‍👩‍👧"],
    ["флаги🇷🇺🇷🇺🇷🇺🇷🇺", "флаги🇷🇺🇷🇺🇷🇺…"],
    ["cafe\u0301-bar-x", "cafe\u0301-bar…"],
  ])("%s → %s", (name, shown) => {
    expect(shortName(name)).toBe(shown);
  });
});
