import { useEffect, useId, useRef, type FormEvent, type ReactNode } from "react";
import { X } from "lucide-react";
import "./dialog.css";

interface DialogFrameProps {
  /** Picture at the left of the title row. */
  icon?: ReactNode;
  title: string;
  onClose: () => void;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  /** Extra class of the form, e.g. for a wider dialog. */
  className?: string;
  children: ReactNode;
}

/** The close actions of the frames shown now, the newest last. */
const shown: Array<{ current: () => void }> = [];

/**
 * A modal form centred on a layer that dims the whole window. A press on the layer
 * outside the form, the close button or Escape closes it; presses inside the form do not.
 * With one frame above another, Escape closes only the one on top.
 */
export function DialogFrame({
  icon,
  title,
  onClose,
  onSubmit,
  className,
  children,
}: DialogFrameProps) {
  const titleId = useId();
  // The latest close action, so the key listener is added once per frame.
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });
  useEffect(() => {
    const entry = closeRef;
    shown.push(entry);
    const onKey = (event: KeyboardEvent) => {
      // A control inside that answers Escape itself (and says so) keeps the frame open.
      if (event.key !== "Escape" || event.defaultPrevented || shown.at(-1) !== entry) return;
      entry.current();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      shown.splice(shown.indexOf(entry), 1);
    };
  }, []);
  return (
    <div
      className="dialog-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <form
        className={className ? `dialog ${className}` : "dialog"}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit(event);
        }}
      >
        <div className="dialog__title-row">
          {icon && (
            <span className="dialog__icon" aria-hidden="true">
              {icon}
            </span>
          )}
          <h2 id={titleId} className="dialog__title">
            {title}
          </h2>
          <button
            type="button"
            className="dialog__close"
            title="Закрыть"
            aria-label="Закрыть"
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        {children}
      </form>
    </div>
  );
}
