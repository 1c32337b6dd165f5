/** A channel's loaded messages as one Markdown file. */
import type { Message } from "../../api/records";

export interface ExportInput {
  channelName: string;
  messages: readonly Message[];
  userId: string | null;
  /** The user's display name, written for own messages; others appear by their id. */
  ownName: string;
  now: Date;
}

export function exportMarkdown({
  channelName,
  messages,
  userId,
  ownName,
  now,
}: ExportInput): string {
  let text = `# ${channelName}\n\nExported from Zelvo on ${now.toISOString()}\n\n`;
  text += messages
    .map((m) => {
      const author = m.author_id === userId ? ownName : m.author_id;
      return `## ${author} - ${m.created_at}\n\n${m.content}\n`;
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
