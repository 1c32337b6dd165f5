/** "Экспорт канала": the open channel's loaded messages saved as a Markdown file. */
import { clientStore } from "../../state/store";
import { displayName } from "../view/rowText";
import { EXPORT_TYPE, exportFileName, exportMarkdown, saveTextFile } from "./exportMarkdown";

export function exportChannel(now: Date = new Date()): void {
  const { channels, activeChannelId, messages, user } = clientStore.getState();
  const channel = channels.find((c) => c.id === activeChannelId);
  if (!channel) return;
  const nickname = clientStore.getState().ownMemberProfile?.nickname;
  const text = exportMarkdown({
    channelName: channel.name,
    messages: messages.filter((m) => m.channel_id === channel.id),
    userId: user?.id ?? null,
    ownName: user ? displayName(user.username, nickname) : "",
    now,
  });
  saveTextFile(exportFileName(channel.name, now), text, EXPORT_TYPE);
}
