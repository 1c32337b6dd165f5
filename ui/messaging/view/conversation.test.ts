import { describe, expect, it } from "vitest";
import type { Member, Message } from "../../api/records";
import { authorColour, authorDirectory, AUTHOR_COLOURS, mentionsReader } from "./authors";
import {
  atBottom,
  firstUnreadId,
  follow,
  fullTime,
  GROUP_WINDOW_MS,
  longDate,
  newMessagesText,
  shortTime,
  timeline,
} from "./timeline";

const member = (user_id: string, username: string, nickname: string | null = null): Member => ({
  user_id,
  username,
  discriminator: "0001",
  nickname,
  avatar_url: null,
  member_avatar_url: null,
  role_ids: [],
  server_muted: false,
  server_deafened: false,
});

let seq = 0;
const msg = (author_id: string, created_at: string, extra: Partial<Message> = {}): Message => ({
  id: String(++seq),
  channel_id: "c",
  author_id,
  content: "x",
  reply_to_message_id: null,
  attachments: [],
  created_at,
  updated_at: null,
  deleted_at: null,
  ...extra,
});

describe("authors", () => {
  const authorOf = authorDirectory({
    userId: "me",
    ownName: "Аня",
    ownAvatarUrl: "https://cdn.example/me.png",
    members: [
      member("me", "anna", "Аня"),
      member("b", "boris", "  Боря "),
      { ...member("v", "vera"), member_avatar_url: "javascript:alert(1)" },
      { ...member("g", "gleb"), avatar_url: "https://cdn.example/g.png" },
    ],
  });

  it.each([
    ["own message", "me", "Аня", "А", "https://cdn.example/me.png"],
    ["member with a nickname", "b", "Боря", "Б", null],
    ["member without one, unsafe picture dropped", "v", "vera", "V", null],
    ["member with a picture", "g", "gleb", "G", "https://cdn.example/g.png"],
    ["author not among the members", "zz", "Участник", "У", null],
  ])("%s", (_case, id, name, letter, avatarUrl) => {
    expect(authorOf(id)).toMatchObject({ name, letter, avatarUrl, colour: authorColour(id) });
  });

  it("colours are stable per author and spread over the palette", () => {
    expect(authorColour("12345")).toBe(authorColour("12345"));
    const used = new Set(Array.from({ length: 64 }, (_, i) => authorColour(String(1000 + i))));
    expect(used.size).toBe(AUTHOR_COLOURS);
    expect([...used].every((c) => c >= 0 && c < AUTHOR_COLOURS)).toBe(true);
  });

  it.each([
    ["<@42> глянь", true],
    ["привет @anna!", true],
    ["@anna", true],
    ["@annabel тут?", false],
    ["mail anna@example.com", false],
    ["@everyone сбор", true],
    ["всем @here", true],
    ["@everyoneelse", false],
    ["<@421>", false],
  ])("mention of the reader in %j: %s", (content, expected) => {
    expect(mentionsReader(content, "42", "anna")).toBe(expected);
  });
});

describe("timeline", () => {
  // Noon UTC stays on one calendar day in every time zone the tests run in.
  const day1 = "2026-12-15T12:00:00Z";
  const at = (base: string, ms: number) => new Date(Date.parse(base) + ms).toISOString();

  it.each<[string, () => Message[], boolean[], (string | null)[]]>([
    [
      "same author within the window joins the group",
      () => [msg("a", day1), msg("a", at(day1, GROUP_WINDOW_MS))],
      [false, true],
      [longDate(day1), null],
    ],
    [
      "same author beyond the window starts a new header",
      () => [msg("a", day1), msg("a", at(day1, GROUP_WINDOW_MS + 1000))],
      [false, false],
      [longDate(day1), null],
    ],
    [
      "another author breaks the group",
      () => [msg("a", day1), msg("b", at(day1, 1000)), msg("a", at(day1, 2000))],
      [false, false, false],
      [longDate(day1), null, null],
    ],
    [
      "a reply keeps its own header",
      () => [msg("a", day1), msg("a", at(day1, 1000), { reply_to_message_id: "1" })],
      [false, false],
      [longDate(day1), null],
    ],
    [
      "a new day gets a separator and a header",
      () => [msg("a", day1), msg("a", at(day1, 24 * 3600_000))],
      [false, false],
      [longDate(day1), longDate(at(day1, 24 * 3600_000))],
    ],
  ])("%s", (_case, make, grouped, days) => {
    const entries = timeline(make());
    expect(entries.map((e) => e.grouped)).toEqual(grouped);
    expect(entries.map((e) => e.dayStart)).toEqual(days);
  });

  it("reuses a row's entry only while the row before it is the same", () => {
    const first = msg("a", day1);
    const second = msg("a", at(day1, 1000));
    const before = timeline([first, second]);
    expect(before[1].grouped).toBe(true);
    // The first message deleted: the second now heads the list, with its day and header.
    const alone = timeline([second]);
    expect(alone[0]).toMatchObject({ grouped: false, dayStart: longDate(day1) });
    // Both again, and once more: the same entries, so their rows are not drawn again.
    const again = timeline([first, second]);
    expect(again[1].grouped).toBe(true);
    expect(timeline([first, second])).toEqual(again);
    expect(timeline([first, second]).every((e, i) => e === again[i])).toBe(true);
  });

  it("reads dates and times in Russian, seconds only in the tooltip", () => {
    expect(longDate(day1)).toMatch(/^1[56] декабря 2026 г\.$/);
    expect(shortTime(day1)).toMatch(/^\d\d:00$/);
    expect(fullTime("2026-12-15T12:00:07Z")).toMatch(/декабря 2026 г\.,? (в )?\d\d:00:07$/);
    expect(shortTime("not a time")).toBe("");
  });
});

describe("following new messages", () => {
  it.each<[string, boolean, number, number, boolean, ReturnType<typeof follow>]>([
    ["at the bottom, a new message keeps it there", true, 1, 0, false, { kind: "bottom" }],
    [
      "scrolled up, the place stays and the count grows",
      false,
      2,
      1,
      false,
      { kind: "stay", unseen: 3 },
    ],
    [
      "scrolled up, the reader's own message brings the bottom",
      false,
      1,
      4,
      true,
      { kind: "bottom" },
    ],
  ])("%s", (_case, bottom, appended, unseen, own, action) => {
    expect(follow(bottom, appended, unseen, own)).toEqual(action);
  });

  it.each([
    [{ scrollTop: 552, scrollHeight: 1000, clientHeight: 400 }, true],
    [{ scrollTop: 500, scrollHeight: 1000, clientHeight: 400 }, false],
    [{ scrollTop: 0, scrollHeight: 300, clientHeight: 400 }, true],
  ])("at the bottom: %j → %s", (list, expected) => {
    expect(atBottom(list)).toBe(expected);
  });

  it.each([
    [1, "1 новое сообщение"],
    [3, "3 новых сообщения"],
    [5, "5 новых сообщений"],
    [11, "11 новых сообщений"],
    [22, "22 новых сообщения"],
    [112, "112 новых сообщений"],
  ])("%i → %s", (count, text) => {
    expect(newMessagesText(count)).toBe(text);
  });

  it("the unread divider stands before the first message of others after the last seen", () => {
    const list = [
      msg("b", "2026-12-15T12:00:00Z", { id: "s1" }),
      msg("me", "2026-12-15T12:01:00Z", { id: "s2" }),
      msg("b", "2026-12-15T12:02:00Z", { id: "s3" }),
    ];
    expect(firstUnreadId(list, "s1", "me")).toBe("s3");
    expect(firstUnreadId(list, "s3", "me")).toBeNull();
    expect(firstUnreadId(list, "gone", "me")).toBeNull();
    expect(firstUnreadId(list, null, "me")).toBeNull();
  });
});
