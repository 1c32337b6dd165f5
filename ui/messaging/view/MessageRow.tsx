import { memo, type MouseEvent } from "react";
import { BellOff, ExternalLink } from "lucide-react";
import type { Message } from "../../api/records";
import { MessageMarkup } from "../markup/MessageMarkup";
import { AttachmentGrid } from "./AttachmentGrid";
import type { AttachmentView } from "./attachments";
import { avatarLetter, linkCard, messageTime, silentSplit } from "./rowText";
import { SlotView } from "./SlotView";

interface Props {
  message: Message;
  author: string;
  /** "Ответ на …" when the message replies to another. */
  reply: string | null;
  views: AttachmentView[];
  highlighted: boolean;
  /** The list's draw time, for relative timestamps in the text. */
  now: number;
  onMenu: (message: Message, event: MouseEvent) => void;
}

/** One message in its own full row. */
export const MessageRow = memo(function MessageRow({
  message,
  author,
  reply,
  views,
  highlighted,
  now,
  onMenu,
}: Props) {
  const { silent, text } = silentSplit(message.content);
  const card = linkCard(text);
  return (
    <li
      className={"message-row" + (highlighted ? " is-highlighted" : "")}
      data-message-id={message.id}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(message, event);
      }}
    >
      <span className="message-avatar" aria-hidden="true">
        {avatarLetter(message.author_id)}
      </span>
      <div className="message-body">
        <div className="message-meta">
          <strong className="message-author">{author}</strong>
          <time className="message-time" dateTime={message.created_at}>
            {messageTime(message.created_at)}
          </time>
          {message.updated_at && <span className="message-edited">изменено</span>}
        </div>
        {reply && <div className="message-reply">{reply}</div>}
        <div className="message-content">
          {silent && (
            <span className="silent-badge" title="Тихое сообщение — без уведомления">
              <BellOff size={12} aria-hidden="true" /> тихо
            </span>
          )}
          <MessageMarkup content={text} now={now} />
        </div>
        {card && (
          <a
            className="link-card"
            href={card.href}
            target="_blank"
            rel="noopener noreferrer"
            referrerPolicy="no-referrer"
          >
            <ExternalLink size={16} aria-hidden="true" />
            <span>
              <strong>{card.host}</strong>
              <span className="link-card__path">{card.detail}</span>
            </span>
          </a>
        )}
        {views.length > 0 && <AttachmentGrid messageId={message.id} views={views} />}
        <SlotView name="Reactions" props={{ message }} />
      </div>
    </li>
  );
});
