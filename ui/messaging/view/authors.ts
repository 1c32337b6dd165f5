/**
 * Who wrote a message: the author's name in the open server (nickname, else account
 * name), the avatar picture or letter, and a colour that stays the same for one author
 * wherever the author appears. Authors not among the loaded members read "Участник".
 */
import type { Member } from "../../api/records";
import { displayName, OTHER_AUTHOR } from "./rowText";

export interface Author {
  name: string;
  /** An http(s) picture, or `null` for the letter. */
  avatarUrl: string | null;
  letter: string;
  /** Index into the avatar palette, the same for one author id everywhere. */
  colour: number;
}

/** How many avatar colours there are (classes `author-colour-0` … `-7`). */
export const AUTHOR_COLOURS = 8;

/** A stable colour index for an id (FNV-1a over its UTF-16 units). */
export function authorColour(authorId: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < authorId.length; i++) {
    hash ^= authorId.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash % AUTHOR_COLOURS;
}

/** Only web pictures are shown; anything else falls back to the letter. */
export function safePicture(url: string | null | undefined): string | null {
  if (!url) return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === "https:" || parsed.protocol === "http:" ? url : null;
  } catch {
    return null;
  }
}

const firstLetter = (name: string): string => Array.from(name.trim())[0]?.toUpperCase() ?? "?";

export interface AuthorSources {
  userId: string | null;
  /** The user's own display name in the open server. */
  ownName: string;
  ownAvatarUrl: string | null;
  members: readonly Member[];
}

/** Looks authors up by id; built once per change of the members. */
export function authorDirectory({
  userId,
  ownName,
  ownAvatarUrl,
  members,
}: AuthorSources): (authorId: string) => Author {
  const byId = new Map(members.map((m) => [m.user_id, m]));
  const cache = new Map<string, Author>();
  return (authorId) => {
    let author = cache.get(authorId);
    if (author) return author;
    const member = byId.get(authorId);
    let name = OTHER_AUTHOR;
    let avatarUrl: string | null = null;
    if (authorId === userId) {
      name = ownName || (member ? displayName(member.username, member.nickname) : OTHER_AUTHOR);
      avatarUrl = safePicture(ownAvatarUrl ?? member?.member_avatar_url ?? member?.avatar_url);
    } else if (member) {
      name = displayName(member.username, member.nickname);
      avatarUrl = safePicture(member.member_avatar_url ?? member.avatar_url);
    }
    author = { name, avatarUrl, letter: firstLetter(name), colour: authorColour(authorId) };
    cache.set(authorId, author);
    return author;
  };
}

/**
 * Whether a message speaks to the reader: `<@id>`, `@name` not followed by more name
 * characters (as the service counts mentions), or a mass mention (@everyone, @here).
 */
export function mentionsReader(
  content: string,
  userId: string | null,
  username: string | null,
): boolean {
  if (/(^|[^\p{L}\p{N}_])@(everyone|here)(?![\p{L}\p{N}_.-])/u.test(content)) return true;
  if (userId && content.includes(`<@${userId}>`)) return true;
  if (!username) return false;
  const needle = "@" + username;
  for (let at = content.indexOf(needle); at >= 0; at = content.indexOf(needle, at + 1)) {
    const next = content[at + needle.length];
    if (next === undefined || !/[\p{L}\p{N}_.-]/u.test(next)) return true;
  }
  return false;
}
