/** Pure rules of the home zone: names, titles, the add form's input, the group list. */
import type { DmChannel, Friend, FriendRequest } from "../api/records";

/** A user as shown everywhere: name, `#` and the four-digit tag. */
export const tagOf = (user: { username: string; discriminator: string }): string =>
  `${user.username}#${user.discriminator}`;

/** A group's name ("Групповой DM" when empty), or the friend's name and tag. */
export function conversationTitle(dm: DmChannel): string {
  if (dm.kind === "group") return dm.name?.trim() ? dm.name : "Групповой DM";
  return `${dm.friend_username || "DM"}#${dm.friend_discriminator || "0000"}`;
}

/** First character of a title in upper case, for the round badge. */
export const initialOf = (text: string): string => (Array.from(text)[0] ?? "?").toUpperCase();

/** What the add form sends: a name ending in `#` and digits is a tag, anything else an e-mail. */
export function friendRequestTarget(input: string): { username: string } | { email: string } {
  const text = input.trim();
  return /#[0-9]+$/.test(text) ? { username: text } : { email: text };
}

/** The most friends a group conversation is started with. */
export const GROUP_LIMIT = 9;

/**
 * The friends a comma-separated list names, by user name or name#tag, case-insensitive,
 * in friends-list order (each once), at most nine.
 */
export function groupMembers(friends: readonly Friend[], list: string): Friend[] {
  const names = new Set(
    list
      .split(",")
      .map((piece) => piece.trim().toLowerCase())
      .filter((piece) => piece !== ""),
  );
  return friends
    .filter((f) => names.has(f.username.toLowerCase()) || names.has(tagOf(f).toLowerCase()))
    .slice(0, GROUP_LIMIT);
}

/** "сервер", "сервера" or "серверов" for a count, by the Russian plural rule. */
export function russianPlural(n: number, one: string, few: string, many: string): string {
  const abs = Math.abs(n);
  const last = abs % 10;
  const lastTwo = abs % 100;
  if (last === 1 && lastTwo !== 11) return one;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return few;
  return many;
}

export const serverCountText = (n: number): string =>
  `${n} ${russianPlural(n, "сервер", "сервера", "серверов")}`;

/** "С нами с " and the day, month name and year the account was made. */
export function memberSinceText(createdAt: string): string {
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return "С нами с —";
  const text = new Intl.DateTimeFormat("ru-RU", {
    day: "2-digit",
    month: "long",
    year: "numeric",
  }).format(date);
  return `С нами с ${text}`;
}

/** Incoming requests (to the user) and outgoing ones (from the user). */
export function splitRequests(requests: readonly FriendRequest[], userId: string | null) {
  return {
    incoming: requests.filter((r) => r.recipient_id === userId),
    outgoing: requests.filter((r) => r.requester_id === userId),
  };
}
