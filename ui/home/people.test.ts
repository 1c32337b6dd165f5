import { describe, expect, it } from "vitest";
import type { DmChannel, Friend } from "../api/records";
import {
  conversationTitle,
  friendRequestTarget,
  groupMembers,
  memberSinceText,
  serverCountText,
} from "./people";

describe("the add form's input", () => {
  it.each([
    ["anna#0001", { username: "anna#0001" }],
    ["  anna#7  ", { username: "anna#7" }],
    ["имя с пробелом#1234", { username: "имя с пробелом#1234" }],
    ["anna", { email: "anna" }],
    ["anna#x1", { email: "anna#x1" }],
    ["anna#", { email: "anna#" }],
    ["anna#12a", { email: "anna#12a" }],
    ["anna#١٢", { email: "anna#١٢" }],
    [" anna@example.test ", { email: "anna@example.test" }],
  ])("%j is sent as %j", (input, expected) => {
    expect(friendRequestTarget(input)).toEqual(expected);
  });
});

describe("server count with its Russian plural", () => {
  it.each([
    [0, "0 серверов"],
    [1, "1 сервер"],
    [2, "2 сервера"],
    [4, "4 сервера"],
    [5, "5 серверов"],
    [11, "11 серверов"],
    [12, "12 серверов"],
    [14, "14 серверов"],
    [21, "21 сервер"],
    [22, "22 сервера"],
    [111, "111 серверов"],
    [112, "112 серверов"],
    [-21, "-21 сервер"],
  ])("%i → %s", (n, text) => {
    expect(serverCountText(n)).toBe(text);
  });
});

const friend = (id: string, username: string, discriminator = "0001"): Friend => ({
  id,
  username,
  discriminator,
});

describe("group members from a list of names", () => {
  const friends = [friend("1", "Anna"), friend("2", "boris", "0002"), friend("3", "Vera", "4242")];

  it("matches names and name#tag case-insensitively, once each, in friends order", () => {
    const chosen = groupMembers(friends, " VERA#4242 , anna,, ANNA , nobody, boris#9999 ");
    expect(chosen.map((f) => f.id)).toEqual(["1", "3"]);
  });

  it("takes the first nine of eleven named friends in friends-list order", () => {
    const eleven = Array.from({ length: 11 }, (_, i) => friend(`id${i}`, `user${i}`));
    const list = [...eleven]
      .reverse()
      .map((f) => f.username)
      .join(",");
    expect(groupMembers(eleven, list).map((f) => f.id)).toEqual(
      eleven.slice(0, 9).map((f) => f.id),
    );
  });

  it("finds nobody in a blank list or among strangers", () => {
    expect(groupMembers(friends, " , ,")).toEqual([]);
    expect(groupMembers(friends, "anna#0002")).toEqual([]);
  });
});

describe("conversation titles", () => {
  const dm = (fields: Partial<DmChannel>): DmChannel => ({ id: "d", kind: "direct", ...fields });
  it.each([
    [dm({ kind: "group", name: "Походы" }), "Походы"],
    [dm({ kind: "group", name: "" }), "Групповой DM"],
    [dm({ kind: "group", name: null }), "Групповой DM"],
    [dm({ friend_username: "anna", friend_discriminator: "0001" }), "anna#0001"],
    [dm({}), "DM#0000"],
  ])("%j → %s", (record, title) => {
    expect(conversationTitle(record)).toBe(title);
  });
});

it("the account's creation day in the ru-RU long form", () => {
  expect(memberSinceText("2024-03-05T12:00:00Z")).toBe("С нами с 05 марта 2024 г.");
});
