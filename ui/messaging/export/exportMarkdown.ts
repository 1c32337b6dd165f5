/** A channel's loaded messages as one Markdown file. */
import type { Message } from "../../api/records";

export interface ExportInput {
  channelName: string;
  messages: readonly Message[];
  /** The author's name as the list shows it. */
  authorName: (authorId: string) => string;
  now: Date;
}

/** The line under the heading, before the instant of the export. */
export const EXPORTED_FROM = "Экспортировано из Зельво: ";

export function exportMarkdown({ channelName, messages, authorName, now }: ExportInput): string {
  let text = `# ${channelName}\n\n${EXPORTED_FROM}${now.toISOString()}\n\n`;
  text += messages
    .map((m) => {
      return `## ${authorName(m.author_id)} - ${m.created_at}\n\n${m.content}\n`;
    })
    .join("\n");
  return text;
}

/** "zelvo-", the channel name, "-", the UTC date and ".md". */
export function exportFileName(channelName: string, now: Date): string {
  return `zelvo-${channelName}-${now.toISOString().slice(0, 10)}.md`;
}

export const EXPORT_TYPE = "text/markdown;charset=utf-8";

/** Offers the text for saving as a download. */
export function saveTextFile(
  name: string,
  text: string,
  type: string,
  doc: Document = document,
): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = doc.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  doc.body.append(link);
  link.click();
  link.remove();
  // The download has taken the bytes once the click is handled.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}
