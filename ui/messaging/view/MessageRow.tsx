import { memo, type MouseEvent } from "react";
import { BellOff, ExternalLink } from "lucide-react";
import type { Message } from "../../api/records";
import { MessageMarkup } from "../markup/MessageMarkup";
import { AttachmentGrid } from "./AttachmentGrid";
import type { AttachmentView } from "./attachments";
import type { Author } from "./authors";
import { AuthorAvatar } from "./AuthorAvatar";
import { linkCard, silentSplit } from "./rowText";
import { SlotView } from "./SlotView";
import { fullTime, shortTime } from "./timeline";

interface Props {
  message: Message;
  author: Author;
  /** Continues the previous row's group: no avatar and no name. */
  grouped: boolean;
  /** The message mentions the reader (or everyone). */
  mention: boolean;
  /** "Ответ на …" when the message replies to another. */
  reply: string | null;
  views: AttachmentView[];
  highlighted: boolean;
  onMenu: (message: Message, event: MouseEvent) => void;
  /** A click on the author's name or avatar. */
  onAuthor?: (authorId: string, event: MouseEvent) => void;
}

/**
 * One message: with its author's header, or under the previous one's when grouped. Drawn
 * again only when its record or what the list says about it changes.
 */
export const MessageRow = memo(function MessageRow({
  message,
  author,
  grouped,
  mention,
  reply,
  views,
  highlighted,
  onMenu,
  onAuthor,
}: Props) {
  const { silent, text } = silentSplit(message.content);
  const card = linkCard(text);
  return (
    <div
      className={
        "message-row" +
        (grouped ? " is-grouped" : "") +
        (mention ? " is-mention" : "") +
        (highlighted ? " is-highlighted" : "")
      }
      data-message-id={message.id}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(message, event);
      }}
    >
      {grouped ? (
        <time
          className="message-gutter-time"
          dateTime={message.created_at}
          title={fullTime(message.created_at)}
        >
          {shortTime(message.created_at)}
        </time>
      ) : (
        <AuthorAvatar
          author={author}
          onClick={onAuthor ? (event) => onAuthor(message.author_id, event) : undefined}
        />
      )}
      <div className="message-body">
        {!grouped && (
          <div className="message-meta">
            {onAuthor ? (
              <button
                type="button"
                className="message-author"
                onClick={(event) => onAuthor(message.author_id, event)}
              >
                {author.name}
              </button>
            ) : (
              <strong className="message-author">{author.name}</strong>
            )}
            <time
              className="message-time"
              dateTime={message.created_at}
              title={fullTime(message.created_at)}
            >
              {shortTime(message.created_at)}
            </time>
            {message.updated_at && <span className="message-edited">изменено</span>}
          </div>
        )}
        {reply && <div className="message-reply">{reply}</div>}
        <div className="message-content">
          {silent && (
            <span className="silent-badge" title="Тихое сообщение — без уведомления">
              <BellOff size={12} aria-hidden="true" /> тихо
            </span>
          )}
          <MessageMarkup content={text} />
          {grouped && message.updated_at && <span className="message-edited"> изменено</span>}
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
    </div>
  );
});
