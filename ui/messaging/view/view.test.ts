import { describe, expect, it } from "vitest";
import type { Message } from "../../api/records";
import { isSafeFileUrl, viewsFromRecord } from "./attachments";
import { displayName, formatSize, linkCard, replyLine, silentSplit } from "./rowText";
import { typingNames, typingText } from "./typing";
import { createJumper, createMessageViewStore, HIGHLIGHT_MS } from "./viewState";

describe("link card", () => {
  it.each([
    ["see https://a.example/x and http://b.example/y", { host: "a.example", detail: "/x" }],
    ["HTTPS://Example.com/", { host: "example.com", detail: "HTTPS://Example.com/" }],
    ["go to https://example.com/path?q=1!!", { host: "example.com", detail: "/path" }],
    ["(https://example.com/a)", { host: "example.com", detail: "/a" }],
    ["`https://code.example/z`", { host: "code.example", detail: "/z%60" }],
    ["[t](https://masked.example/p)", { host: "masked.example", detail: "/p" }],
    ["end https://example.com.", { host: "example.com", detail: "https://example.com" }],
  ])("%s", (text, card) => {
    expect(linkCard(text)).toMatchObject(card);
  });

  it.each(["no link", "ftp://x.example/", "https://", "http://[bad/"])("none for %s", (text) => {
    expect(linkCard(text)).toBeNull();
  });

  it("keeps the href as found, minus trailing punctuation", () => {
    expect(linkCard("https://example.com/a?b=c;:")?.href).toBe("https://example.com/a?b=c");
  });
});

describe("sizes", () => {
  it.each([
    [0, "0 Б"],
    [21, "21 Б"],
    [1023, "1023 Б"],
    [1024, "1,0 КБ"],
    [1536, "1,5 КБ"],
    [1048575, "1024,0 КБ"],
    [1048576, "1,0 МБ"],
    [5 * 1048576 + 104858, "5,1 МБ"],
  ])("%i bytes", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe("row texts", () => {
  const loaded = [{ id: "a", content: "x".repeat(100) } as Message];

  it("reply line: 80 characters of a loaded target, else сообщение", () => {
    expect(replyLine("a", loaded)).toBe("Ответ на " + "x".repeat(80));
    expect(replyLine("zz", loaded)).toBe("Ответ на сообщение");
  });

  it.each([
    ["@SILENT  hello", true, "hello"],
    ["@silent\nhi", true, "hi"],
    ["@silenthi", false, "@silenthi"],
    ["hi @silent x", false, "hi @silent x"],
  ])("silent prefix of %j", (content, silent, text) => {
    expect(silentSplit(content)).toEqual({ silent, text });
  });

  it("display name: the trimmed nickname, else the account name", () => {
    expect(displayName("anna", "  Аня ")).toBe("Аня");
    expect(displayName("anna", "   ")).toBe("anna");
    expect(displayName("anna", null)).toBe("anna");
  });
});

describe("attachments", () => {
  it("views come from the record, never as spoilers", () => {
    expect(
      viewsFromRecord([
        {
          id: "1",
          file_name: "a.png",
          content_type: "image/png",
          size_bytes: 3,
          storage_url: "https://s/a",
        },
      ]),
    ).toEqual([
      { id: "1", name: "a.png", size: 3, type: "image/png", url: "https://s/a", spoiler: false },
    ]);
  });

  it.each([
    ["https://s/a.png", "image", true],
    ["blob:http://x/1", "file", true],
    ["data:image/png;base64,AA", "image", true],
    ["data:text/html,<b>", "file", false],
    ["data:image/svg+xml,<svg>", "file", false],
    ["javascript:alert(1)", "file", false],
    ["file:///etc/passwd", "image", false],
  ] as const)("%s as %s: %s", (url, kind, safe) => {
    expect(isSafeFileUrl(url, kind)).toBe(safe);
  });
});

describe("typing line", () => {
  const entry = (userId: string, username: string, expiresAt = 10_000) => ({
    userId,
    username,
    expiresAt,
  });

  it.each([
    [["Аня"], "Аня печатает…"],
    [["Аня", "Борис"], "Аня и Борис печатают…"],
    [["Аня", "Борис", "Вера"], "Аня, Борис и Вера печатают…"],
    [["a", "b", "c", "d", "e"], "Несколько человек печатают…"],
    [[], null],
  ])("%j", (names, text) => {
    expect(typingText(names)).toBe(text);
  });

  it("leaves out the user and expired entries, in entry order", () => {
    const entries = [
      entry("u3", "Вера"),
      entry("me", "Я"),
      entry("u1", "Аня", 500),
      entry("u2", "Борис"),
    ];
    expect(typingNames(entries, "me", 1_000)).toEqual(["Вера", "Борис"]);
    expect(typingNames(entries, "me", 10_000)).toEqual([]);
  });
});

describe("jump highlight", () => {
  it("lasts 1,800 ms unless another jump happened", () => {
    let run: (() => void)[] = [];
    const timers = {
      setTimeout: (cb: () => void) =>
        (run.push(cb), run.length) as unknown as ReturnType<typeof setTimeout>,
      clearTimeout: (id: ReturnType<typeof setTimeout>) => {
        run[(id as unknown as number) - 1] = () => undefined;
      },
      setInterval: () => 0 as unknown as ReturnType<typeof setTimeout>,
      clearInterval: () => undefined,
    };
    const store = createMessageViewStore();
    const jumper = createJumper(store, timers);
    jumper.jump("a");
    jumper.jump("b");
    run[0]();
    expect(store.getState().highlighted).toBe("b");
    run[1]();
    expect(store.getState().highlighted).toBeNull();
    expect(HIGHLIGHT_MS).toBe(1_800);
    run = [];
  });
});
