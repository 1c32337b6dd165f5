import { Download, FileText } from "lucide-react";
import { downloadFile } from "../../components/saveFile";
import { attachmentKind, isSafeFileUrl, type AttachmentView } from "./attachments";
import { formatSize } from "./rowText";
import { openViewer, reveal, revealKey, useMessageView } from "./viewState";

const SPOILER = "Спойлер";

/** The message's files, each drawn by its type; spoilers stay hidden until revealed. */
export function AttachmentGrid({
  messageId,
  views,
}: {
  messageId: string;
  views: AttachmentView[];
}) {
  const revealed = useMessageView((s) => s.revealed);
  return (
    <div className="attachment-grid" role="group" aria-label="Вложения сообщения">
      {views.map((view) => (
        <AttachmentCard
          key={view.id}
          view={view}
          hidden={view.spoiler && !revealed.has(revealKey(messageId, view.id))}
          onReveal={() => reveal(messageId, view.id)}
        />
      ))}
    </div>
  );
}

interface CardProps {
  view: AttachmentView;
  hidden: boolean;
  onReveal: () => void;
}

function AttachmentCard({ view, hidden, onReveal }: CardProps) {
  const kind = attachmentKind(view.type);
  const url = isSafeFileUrl(view.url, kind) ? view.url : undefined;
  switch (kind) {
    case "image":
      return (
        <button
          type="button"
          className={"attachment-card attachment-image" + (hidden ? " is-hidden" : "")}
          onClick={() => (hidden ? onReveal() : openViewer(view))}
        >
          <span className="attachment-image__frame">
            {url && <img src={url} alt={view.name} loading="lazy" />}
            {hidden && <span className="attachment-spoiler-label">{SPOILER}</span>}
          </span>
          <span className="attachment-name">{view.name}</span>
        </button>
      );
    case "video":
      return (
        <div className={"attachment-card attachment-video" + (hidden ? " is-hidden" : "")}>
          <span className="attachment-image__frame">
            {url && <video src={url} preload="metadata" controls={!hidden} />}
            {hidden && (
              <button type="button" className="attachment-spoiler-label" onClick={onReveal}>
                {SPOILER}
              </button>
            )}
          </span>
          <span className="attachment-name">{view.name}</span>
        </div>
      );
    case "audio":
      return (
        <div className="attachment-card attachment-audio">
          {hidden ? (
            <button type="button" className="attachment-spoiler-button" onClick={onReveal}>
              {SPOILER}
            </button>
          ) : (
            url && <audio src={url} preload="metadata" controls />
          )}
          <span className="attachment-name">{view.name}</span>
          <span className="attachment-size">{formatSize(view.size)}</span>
        </div>
      );
    default:
      return (
        <a
          className={"attachment-card attachment-file" + (hidden ? " is-hidden" : "")}
          href={url}
          download={view.name}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => {
            if (!url || hidden) return;
            event.preventDefault();
            void downloadFile(url, view.name);
          }}
        >
          <FileText size={22} aria-hidden="true" />
          <span className="attachment-file__text">
            <span className="attachment-name">{hidden ? "Спойлер-файл" : view.name}</span>
            <span className="attachment-size">{formatSize(view.size)}</span>
          </span>
          <Download size={16} aria-hidden="true" />
        </a>
      );
  }
}
