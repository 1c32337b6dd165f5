/** Rules of the composer's text: cleaning, the counter, the placeholder, what may be sent. */
import { shortName } from "../../components/shortName";

/** The message limit in UTF-16 code units; the input holds one more. */
export const MESSAGE_LIMIT = 4_000;
export const INPUT_LIMIT = MESSAGE_LIMIT + 1;
/** 80 % of the limit: the counter warns from here. */
export const WARN_AT = 3_200;

// Soft hyphen, grapheme joiner, Arabic letter mark, Mongolian vowel separator,
// zero-width and direction marks, bidirectional embeddings, the invisible format
// characters of U+2060–U+206F and the byte-order mark.
const INVISIBLE = /\u034F|[\u00AD\u061C\u180E\u200B-\u200F\u202A-\u202E\u2060-\u206F\uFEFF]/g;

/** Removes the invisible characters, then the surrounding white space. */
export function cleanText(text: string): string {
  return text.replace(INVISIBLE, "").trim();
}

export function hasVisible(text: string): boolean {
  return cleanText(text) !== "";
}

export type CounterLevel = "normal" | "warning" | "error";

/** The counter under the input and how it is styled. */
export function counter(text: string): { text: string; level: CounterLevel } {
  const length = text.length;
  let line = `${length}/${MESSAGE_LIMIT}`;
  let level: CounterLevel = "normal";
  if (length > MESSAGE_LIMIT) {
    line += " · лимит превышен";
    level = "error";
  } else if (length >= WARN_AT) {
    line += " · близко к лимиту";
    level = "warning";
  }
  if (text !== "" && !hasVisible(text)) line += " · нет видимых символов";
  return { text: line, level };
}

export interface SendConditions {
  channelActive: boolean;
  text: string;
  pendingCount: number;
  forwarding: boolean;
}

/** Whether a send may start. */
export function canSend({
  channelActive,
  text,
  pendingCount,
  forwarding,
}: SendConditions): boolean {
  if (!channelActive || text.length > MESSAGE_LIMIT) return false;
  return hasVisible(text) || pendingCount > 0 || forwarding;
}

export function placeholder(channelName: string | null): string {
  return channelName === null ? "Выберите канал" : "Сообщение в #" + shortName(channelName);
}
