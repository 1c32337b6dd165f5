import { Hash, Volume2 } from "lucide-react";
import { useClientStore } from "../../../state/store";
import { useMainView } from "../../../state/mainView";
import { ConnectionDot } from "../../../state/realtime/ConnectionDot";

export const NO_CHANNEL = "Канал не выбран";

/** The active channel's header, the notice line and the messages. */
export function ChatPanel() {
  const channel = useClientStore((s) => s.channels.find((c) => c.id === s.activeChannelId));
  const messages = useClientStore((s) => s.messages);
  const members = useMainView((s) => s.members);
  const notice = useMainView((s) => s.notice);
  const nameOf = (userId: string) => {
    const member = members.find((m) => m.user_id === userId);
    return member ? member.nickname?.trim() || member.username : userId;
  };

  return (
    <>
      <header className="chat-header">
        {channel ? (
          <h2>
            {channel.channel_type === "voice" ? (
              <Volume2 size={18} aria-hidden="true" />
            ) : (
              <Hash size={18} aria-hidden="true" />
            )}
            <span>{channel.name}</span>
          </h2>
        ) : (
          <h2 className="chat-header__empty">{NO_CHANNEL}</h2>
        )}
        <ConnectionDot />
      </header>
      {notice && (
        <p className="chat-notice notice" role="status">
          {notice}
        </p>
      )}
      <ol className="chat-messages" aria-label={channel ? channel.name : NO_CHANNEL}>
        {channel &&
          messages.map((message) => (
            <li key={message.id} className="chat-message">
              <strong>{nameOf(message.author_id)}</strong>
              <p>{message.content}</p>
            </li>
          ))}
      </ol>
    </>
  );
}
