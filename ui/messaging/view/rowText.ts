/** The texts of one message row: names, reply line, silent prefix, link card, sizes. */
import type { Message } from "../../api/records";

/** The label of an author who is not among the loaded members. */
export const OTHER_AUTHOR = "Участник";

/** The user's name in the active server: the trimmed nickname, else the account name. */
export function displayName(username: string, nickname: string | null | undefined): string {
  return nickname?.trim() || username;
}

/** The reply line: the first 80 characters of the loaded target, else "сообщение". */
export function replyLine(targetId: string, messages: readonly Message[]): string {
  return replyText(messages.find((m) => m.id === targetId));
}

/** The reply line for a target found (or not) among the loaded messages. */
export function replyText(target: Message | undefined): string {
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

/** Sizes as "Б", "КБ" (KiB, one decimal) and "МБ" (MiB, one decimal), with a decimal comma. */
export function formatSize(bytes: number): string {
  const one = (value: number) => value.toFixed(1).replace(".", ",");
  if (bytes < 1024) return `${bytes} Б`;
  if (bytes < 1024 * 1024) return `${one(bytes / 1024)} КБ`;
  return `${one(bytes / (1024 * 1024))} МБ`;
}
