import { useEffect, useRef, useState, type ReactNode } from "react";
import { DialogFrame } from "../components/DialogFrame";
import { localErrorText } from "../state/notice";

interface FormDialogProps {
  icon: ReactNode;
  title: string;
  onClose: () => void;
  /** Whether what is filled in may be sent (a request in flight blocks it too). */
  ready?: boolean;
  /** The request; the dialog closes when it succeeds. */
  request: () => Promise<void>;
  /** Shown in the error box when a failure carries no text of its own. */
  failureText: string;
  submitLabel: string;
  /** The button's text while the request runs. */
  busyLabel: string;
  danger?: boolean;
  children: ReactNode;
}

/**
 * A dialog form that sends one request: the busy button, the error box, closing on
 * success and staying open with the failure's text (or the fallback) on failure.
 */
export function FormDialog({
  icon,
  title,
  onClose,
  ready = true,
  request,
  failureText,
  submitLabel,
  busyLabel,
  danger = false,
  children,
}: FormDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const submit = async () => {
    if (busy || !ready) return;
    setBusy(true);
    setError(null);
    try {
      await request();
      if (mounted.current) onClose();
    } catch (failure) {
      if (mounted.current) setError(localErrorText(failure, failureText));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <DialogFrame icon={icon} title={title} onClose={onClose} onSubmit={() => void submit()}>
      {children}
      {error !== null && (
        <p className="dialog__error notice-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button
          type="submit"
          className={danger ? "button-danger" : "button-primary"}
          disabled={!ready || busy}
        >
          {busy ? busyLabel : submitLabel}
        </button>
      </div>
    </DialogFrame>
  );
}
