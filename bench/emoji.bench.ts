import { bench, describe } from "vitest";
import { searchEmoji } from "../ui/messaging/emoji/search";

// Emoji name search runs on every key press in the picker and while typing `:name`.
let sink = 0;

describe("emoji search", () => {
  bench("queries of the picker and the composer", () => {
    for (const query of ["smile", "сердце", "1", "x", "e", "zzz", ":", "heart", "ра", "a"]) {
      sink += searchEmoji(query).length + searchEmoji(query, 8).length;
    }
  });
});

export { sink };
