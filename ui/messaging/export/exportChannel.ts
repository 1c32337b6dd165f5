/** "Экспорт канала": the open channel's loaded messages saved as a Markdown file. */
import { clientStore } from "../../state/store";
import { authorDirectory } from "../view/authors";
import { displayName } from "../view/rowText";
import { EXPORT_TYPE, exportFileName, exportMarkdown, saveTextFile } from "./exportMarkdown";

export function exportChannel(now: Date = new Date()): void {
  const { channels, activeChannelId, messages, user, members, ownMemberProfile } =
    clientStore.getState();
  const channel = channels.find((c) => c.id === activeChannelId);
  if (!channel) return;
  const authorOf = authorDirectory({
    userId: user?.id ?? null,
    ownName: user ? displayName(user.username, ownMemberProfile?.nickname) : "",
    ownAvatarUrl: null,
    members,
  });
  const text = exportMarkdown({
    channelName: channel.name,
    messages: messages.filter((m) => m.channel_id === channel.id),
    authorName: (id) => authorOf(id).name,
    now,
  });
  saveTextFile(exportFileName(channel.name, now), text, EXPORT_TYPE);
}
