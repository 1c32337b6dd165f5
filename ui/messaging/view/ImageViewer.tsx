import { X } from "lucide-react";
import { createPortal } from "react-dom";
import { isSafeFileUrl } from "./attachments";
import { openViewer, useMessageView } from "./viewState";

/** The picture over a dimmed window; a click beside it or on the cross closes it. */
export function ImageViewer() {
  const view = useMessageView((s) => s.viewer);
  if (!view) return null;
  const close = () => openViewer(null);
  return createPortal(
    <div className="image-viewer" role="dialog" aria-label={view.name} onClick={close}>
      <figure onClick={(event) => event.stopPropagation()}>
        {isSafeFileUrl(view.url, "image") && <img src={view.url} alt={view.name} />}
        <figcaption>{view.name}</figcaption>
      </figure>
      <button
        type="button"
        className="image-viewer__close"
        title="Закрыть"
        aria-label="Закрыть"
        onClick={close}
      >
        <X size={20} aria-hidden="true" />
      </button>
    </div>,
    document.body,
  );
}
