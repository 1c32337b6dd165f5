import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../../test/memoryStorage";
import { tolerantStorage } from "../../state/storage";
import { ALL_EMOJI, EMOJI_CATEGORIES } from "./catalogue";
import { EMOJI_NAME_INDEX } from "./names";
import { recentEmoji, recordEmoji, RECENT_EMOJI_KEY } from "./recent";
import { searchEmoji } from "./search";

describe("catalogue", () => {
  it("holds five categories of 200 distinct emoji", () => {
    expect(EMOJI_CATEGORIES.map((c) => [c.name, c.emoji.length])).toEqual([
      ["Смайлы", 80],
      ["Жесты", 30],
      ["Сердца", 20],
      ["Символы", 30],
      ["Объекты", 40],
    ]);
    expect(new Set(ALL_EMOJI).size).toBe(200);
    expect(ALL_EMOJI.slice(0, 3)).toEqual(["😀", "😃", "😄"]);
    expect(ALL_EMOJI.at(-1)).toBe("📌");
  });

  it("keeps the variation selector exactly where it belongs", () => {
    const selected = ALL_EMOJI.filter((e) => e.includes("\uFE0F"));
    const bases = selected.map((e) => e.codePointAt(0)!.toString(16));
    // victory, index up, splayed hand, writing hand, red heart, heart exclamation, heart
    // suit, !!, !?, skull and crossbones, sun, joystick, desktop, keyboard, mouse,
    // hammer and wrench, gear
    expect(bases).toEqual(
      "270c 261d 1f590 270d 2764 2763 2665 203c 2049 2620 2600 1f579 1f5a5 2328 1f5b1 1f6e0 2699".split(
        " ",
      ),
    );
    expect(selected.every((e) => e.indexOf("\uFE0F") === e.length - 1)).toBe(true);
    expect(ALL_EMOJI).toContain("⭐");
    expect(ALL_EMOJI).not.toContain("⭐\uFE0F");
  });

  it("indexes 94 emoji, all but the raised eyebrow in the catalogue", () => {
    expect(EMOJI_NAME_INDEX).toHaveLength(94);
    expect(
      EMOJI_NAME_INDEX.filter((e) => !ALL_EMOJI.includes(e.emoji)).map((e) => e.emoji),
    ).toEqual(["🤨"]);
    expect(EMOJI_NAME_INDEX[0]).toEqual({ emoji: "😀", names: ["grinning", "smile", "улыбка"] });
    expect(EMOJI_NAME_INDEX.at(-1)).toEqual({ emoji: "📌", names: ["pushpin", "закреп"] });
  });
});

describe("search", () => {
  it.each([
    ["smile", ["😀", "😃", "😅", "🙂"]],
    ["  SMILE ", ["😀", "😃", "😅", "🙂"]],
    ["сердце", ["❤️", "🧡", "💛", "💚", "💙", "💜", "🖤", "🤍", "💔", "💖"]],
    ["1", ["👍", "👎", "💯"]],
    ["x", ["❌", "❗"]],
    ["слёзы", ["😂", "😭"]],
    ["слезы", []],
    ["сомнение", ["🤨"]],
    [":smile:", []],
    [":", []],
    ["", []],
    ["   ", []],
  ])("%j", (query, expected) => {
    expect(searchEmoji(query)).toEqual(expected);
  });

  it("stops at the limit, 40 by default", () => {
    const all = searchEmoji("e", 1000);
    expect(all.length).toBeGreaterThan(40);
    expect(searchEmoji("e")).toEqual(all.slice(0, 40));
    expect(searchEmoji("e", 8)).toEqual(all.slice(0, 8));
  });
});

describe("recent emoji", () => {
  it("keeps the last 24 of 25 used, most recent first", () => {
    const used = ALL_EMOJI.slice(0, 25);
    for (const emoji of used) recordEmoji(emoji);
    expect(recentEmoji()).toEqual(used.slice(1).reverse());
    expect(JSON.parse(localStorage.getItem(RECENT_EMOJI_KEY)!)).toEqual(recentEmoji());
  });

  it("moves a re-used emoji to the front without a duplicate", () => {
    for (const emoji of ["👍", "🔥", "😀"]) recordEmoji(emoji);
    expect(recordEmoji("🔥")).toEqual(["🔥", "😀", "👍"]);
    expect(recentEmoji()).toEqual(["🔥", "😀", "👍"]);
  });

  it.each([
    ["missing", null, []],
    ["not JSON", "[oops", []],
    ["not an array", '{"0":"👍"}', []],
    ["a string", '"👍"', []],
    ["mixed entries", '["👍", 1, null, ["🔥"], "😀"]', ["👍", "😀"]],
  ])("reads a %s value", (_, stored, expected) => {
    if (stored !== null) localStorage.setItem(RECENT_EMOJI_KEY, stored);
    expect(recentEmoji()).toEqual(expected);
  });

  it("records over a bad stored value", () => {
    localStorage.setItem(RECENT_EMOJI_KEY, "{");
    expect(recordEmoji("🎉")).toEqual(["🎉"]);
  });

  it("still answers the new list when the storage refuses to keep it", () => {
    const full = new MemoryStorage({ [RECENT_EMOJI_KEY]: '["👍"]' });
    full.refuseWrites = true;
    const storage = tolerantStorage(() => full);
    expect(recordEmoji("🔥", storage)).toEqual(["🔥", "👍"]);
    expect(recentEmoji(storage)).toEqual(["👍"]);
  });
});
