/** The texts of one message row: author, time, reply line, silent prefix, link card, sizes. */
import type { Message } from "../../api/records";

/** The fixed label of every author other than the user. */
export const OTHER_AUTHOR = "Участник";

/** The user's name in the active server: the trimmed nickname, else the account name. */
export function displayName(username: string, nickname: string | null | undefined): string {
  return nickname?.trim() || username;
}

/** The user's own display name for own messages, "Участник" for everyone else. */
export function authorLabel(authorId: string, userId: string | null, ownName: string): string {
  return authorId === userId ? ownName : OTHER_AUTHOR;
}

/** The avatar letter: the first character of the author's id (a whole code point). */
export function avatarLetter(authorId: string): string {
  return Array.from(authorId)[0] ?? "";
}

const TIME = new Intl.DateTimeFormat("ru-RU", {
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hour12: false,
});

/** Local time of day with seconds; an unreadable time reads as empty. */
export function messageTime(iso: string, format: Intl.DateTimeFormat = TIME): string {
  const at = Date.parse(iso);
  return Number.isNaN(at) ? "" : format.format(at);
}

/** The reply line: the first 80 characters of the loaded target, else "сообщение". */
export function replyLine(targetId: string, messages: readonly Message[]): string {
  const target = messages.find((m) => m.id === targetId);
  return "Ответ на " + (target ? target.content.slice(0, 80) : "сообщение");
}

const SILENT = /^@silent\s+/i;

/** Splits off the silent prefix ("@silent" in any case and the white space after it). */
export function silentSplit(content: string): { silent: boolean; text: string } {
  const match = SILENT.exec(content);
  return match
    ? { silent: true, text: content.slice(match[0].length) }
    : { silent: false, text: content };
}

/** What a link card shows for the first web address of a text. */
export interface LinkCard {
  href: string;
  host: string;
  /** The path, or the whole address when the path is just `/`. */
  detail: string;
}

const URL_RUN = /https?:\/\/[^\s<>()]+/i;

/** The card for the first http(s) address anywhere in the text, or `null`. */
export function linkCard(text: string): LinkCard | null {
  const match = URL_RUN.exec(text);
  if (!match) return null;
  const href = match[0].replace(/[.,!?;:]+$/, "");
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (url.hostname === "") return null;
  return { href, host: url.hostname, detail: url.pathname === "/" ? href : url.pathname };
}

/** Sizes as "B", "KB" (KiB, one decimal) and "MB" (MiB, one decimal). */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
