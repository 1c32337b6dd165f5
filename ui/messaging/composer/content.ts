/** The content a send carries: files text, the forward quote and the slash commands. */

export const HELP_TEXT = [
  "**Команды Зельво**",
  "- `/help` - список команд",
  "- `/shrug` - вставить shrug",
  "- `/spoiler текст` - отправить spoiler",
  "- `/me действие` - отправить действие от вашего имени",
  "- `@silent текст` - отправить без уведомления получателю",
].join("\n");

export const SHRUG = "¯\\_(ツ)_/¯";

/** How many lines of a forwarded message are quoted. */
export const FORWARD_LINES = 8;

export interface ContentInput {
  /** The text after cleaning. */
  cleaned: string;
  /** Names of the pending attachments. */
  fileNames: readonly string[];
  /** Raw content of the forwarded message when it is loaded, else `null`. */
  forwarded: string | null;
  /** The user's `username`, or `null` without a user. */
  username: string | null;
}

/** Builds the content of one send, in the composer's order of steps. */
export function messageContent({ cleaned, fileNames, forwarded, username }: ContentInput): string {
  let content = cleaned === "" && fileNames.length > 0 ? "Файлы: " + fileNames.join(", ") : cleaned;
  if (forwarded !== null) {
    const quote = forwarded
      .split("\n")
      .slice(0, FORWARD_LINES)
      .map((line) => "> " + line)
      .join("\n");
    content = ["Пересланное сообщение:", quote, content].filter((part) => part !== "").join("\n\n");
  }
  return applyCommand(content, username);
}

/** Slash commands act on the whole text, so never on a forwarded message. */
export function applyCommand(content: string, username: string | null): string {
  if (content === "/help") return HELP_TEXT;
  if (content === "/shrug") return SHRUG;
  if (content.startsWith("/spoiler ")) return `||${content.slice(9).trim()}||`;
  if (content.startsWith("/me ")) return `*${username ?? "user"} ${content.slice(4).trim()}*`;
  return content;
}
