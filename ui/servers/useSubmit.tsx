import { useEffect, useRef, useState } from "react";
import { localErrorText } from "../state/notice";

/**
 * Busy flag and error box of a dialog form: runs the request, closes the dialog when it
 * succeeds and keeps it open with the failure's text (or the fallback) when it fails.
 */
export function useSubmit(onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = async (work: () => Promise<void>, fallback: string) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
      if (mounted.current) onClose();
    } catch (failure) {
      if (mounted.current) setError(localErrorText(failure, fallback));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };
  return { busy, error, run };
}

/** The error box of a dialog form. */
export function DialogError({ error }: { error: string | null }) {
  if (error === null) return null;
  return (
    <p className="dialog__error notice-error" role="alert">
      {error}
    </p>
  );
}
