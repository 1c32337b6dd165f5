import { describe, expect, it } from "vitest";
import { activeAfterDelete, moveChannel, shortChannelName, slowmodeLabel } from "./channelDisplay";
import { parseInviteCode } from "./invite";
import { memberDisplay, ownServerIdentity, secondLine } from "./memberDisplay";
import { channel, member } from "./records.fixture";

describe("invite input", () => {
  it.each([
    ["https://zelvo.app/invite/AbC_9-x?utm=chat", "AbC_9-x"],
    ["вот: https://zelvo.app/INVITE/team42 заходи", "team42"],
    ["https://zelvo.gg/abc123", "abc123"],
    ["ZELVO.GG/Xy-1 теперь", "Xy-1"],
    ["https://Zelvo.GG/invite/q1", "q1"],
    ["#abc123", "abc123"],
    ["  ##abc  ", "#abc"],
    ["  abc123 ", "abc123"],
    ["other.host/abc", "other.host/abc"],
  ])("%j → %j", (input, code) => {
    expect(parseInviteCode(input, "zelvo.gg")).toBe(code);
  });

  it("treats the host's dots literally", () => {
    expect(parseInviteCode("zelvoXgg/abc", "zelvo.gg")).toBe("zelvoXgg/abc");
  });
});

describe("channel display", () => {
  it.each([
    ["общий", "общий"],
    ["12345678", "12345678"],
    ["123456789", "12345678…"],
    ["объявления", "объявлен…"],
  ])("name %j is listed as %j", (name, shown) => {
    expect(shortChannelName(name)).toBe(shown);
  });

  it("labels the slow-mode choices", () => {
    expect([0, 5, 10, 30, 60, 300, 900, 3600, 5400].map(slowmodeLabel)).toEqual([
      "Выключен",
      "5 сек",
      "10 сек",
      "30 сек",
      "1 мин",
      "5 мин",
      "15 мин",
      "1 ч",
      "2 ч",
    ]);
  });
});

describe("active channel after a delete", () => {
  const rest = [channel("cat", "category"), channel("voice", "voice"), channel("txt", "text")];
  it.each([
    ["another channel was active", rest, "gone", "voice", "voice"],
    ["the first text channel wins", rest, "gone", "gone", "txt"],
    [
      "only a category and a voice channel: the first of them",
      rest.slice(0, 2),
      "gone",
      "gone",
      "cat",
    ],
    ["nothing is left", [], "gone", "gone", null],
  ])("%s", (_case, remaining, deleted, active, expected) => {
    expect(activeAfterDelete(remaining, deleted, active)).toBe(expected);
  });
});

describe("moving a channel", () => {
  const three = [channel("a", "text", 0), channel("b", "text", 1), channel("c", "voice", 2)];
  const order = (list: ReturnType<typeof moveChannel>) =>
    list?.map((c) => `${c.id}${c.position}`).join(" ");

  it.each([
    ["first onto third lands after it", "a", "c", "b0 c1 a2"],
    ["third onto first lands before it", "c", "a", "c0 a1 b2"],
    ["onto the neighbour below", "a", "b", "b0 a1 c2"],
  ])("%s", (_case, dragged, target, expected) => {
    expect(order(moveChannel(three, dragged, target))).toBe(expected);
  });

  it.each([
    ["nothing dragged", null, "a"],
    ["dropped on itself", "b", "b"],
    ["unknown target", "a", "zz"],
    ["unknown dragged", "zz", "a"],
  ])("changes nothing when %s", (_case, dragged, target) => {
    expect(moveChannel(three, dragged, target)).toBeNull();
  });
});

describe("member display", () => {
  const roles = [
    { id: "r-plain", name: "Игроки", color: "" },
    { id: "r-red", name: "Модераторы", color: "#ff0000" },
    { id: "r-blue", name: "Админы", color: "#0000ff" },
  ];

  it.each([
    ["first coloured role of the member's order", ["r-plain", "r-red"], "#ff0000", "Модераторы"],
    ["member order, not server order", ["r-blue", "r-red"], "#0000ff", "Админы"],
    ["roles the server lacks are skipped", ["gone", "r-red"], "#ff0000", "Модераторы"],
    ["no coloured role", ["r-plain"], null, null],
    ["no roles", [], null, null],
  ])("colour: %s", (_case, roleIds, color, roleName) => {
    const shown = memberDisplay(member({ role_ids: roleIds }), roles);
    expect([shown.color, shown.roleName]).toEqual([color, roleName]);
  });

  it.each([
    [{ nickname: "  Илья  " }, "Илья#0420", "Илья"],
    [{ nickname: "   " }, "ilya#0420", "ilya"],
    [{ nickname: null }, "ilya#0420", "ilya"],
    [{ nickname: "a#b" }, "a#b#0420", "a"],
  ])("name of %j", (overrides, full, listed) => {
    const shown = memberDisplay(member(overrides), []);
    expect([shown.fullName, shown.listedName]).toEqual([full, listed]);
  });

  it("prefers the server picture, then the account's, else the initial", () => {
    const both = member({ avatar_url: "https://a/1.png", member_avatar_url: "https://a/2.png" });
    expect(memberDisplay(both, []).picture).toBe("https://a/2.png");
    expect(memberDisplay(member({ avatar_url: "https://a/1.png" }), []).picture).toBe(
      "https://a/1.png",
    );
    const none = memberDisplay(member({ nickname: "ёж" }), []);
    expect([none.picture, none.initial]).toEqual([null, "Ё"]);
  });

  it.each([
    [{ server_deafened: true, server_muted: true }, "Server deafened"],
    [{ server_muted: true }, "Server muted"],
    [{}, null],
  ])("voice state of %j", (flags, expected) => {
    expect(memberDisplay(member(flags), []).voiceState).toBe(expected);
  });

  it.each([
    [{ streaming: true, activityName: "Doom" }, "Игроки", "Трансляция", "Демонстрация экрана"],
    [{ streaming: false, activityName: "Doom" }, "Игроки", "Doom", "Играет Doom"],
    [{ streaming: false, activityName: null }, "Игроки", "Игроки", undefined],
    [undefined, null, null, undefined],
  ])("second line of %j with role %j", (activity, role, text, title) => {
    const line = secondLine(activity, role);
    expect(line?.text ?? null).toBe(text);
    expect(line?.title).toBe(title);
  });

  it("names the own user by the server nickname, else the account", () => {
    const user = { username: "ilya", avatar_url: "https://a/me.png" };
    expect(ownServerIdentity(user, { nickname: " Босс ", avatar_url: null })).toEqual({
      name: "Босс",
      picture: "https://a/me.png",
    });
    expect(ownServerIdentity(user, null).name).toBe("ilya");
  });
});
