import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { Pencil } from "lucide-react";
import { DialogFrame } from "./DialogFrame";
import { dialogValue, failureText, isAcceptable } from "./textInputDialog";

export interface TextInputDialogProps {
  /** Picture at the left of the title row; a pencil by default. */
  icon?: ReactNode;
  title: string;
  label: string;
  initialValue?: string;
  placeholder?: string;
  multiline?: boolean;
  /** Input type of a single-line field, e.g. `email`. */
  type?: string;
  maxLength?: number;
  submitLabel?: string;
  /** A line of help under the field. */
  hint?: string;
  allowEmpty?: boolean;
  isValid?: (value: string) => boolean;
  /** Given the trimmed value; a rejection's text is shown and the dialog stays open. */
  onSubmit: (value: string) => Promise<void> | void;
  onClose: () => void;
}

/** A small modal form for one text value. */
export function TextInputDialog({
  icon = <Pencil size={18} />,
  title,
  label,
  initialValue = "",
  placeholder,
  multiline = false,
  type = "text",
  maxLength,
  submitLabel = "Сохранить",
  hint,
  allowEmpty = false,
  isValid,
  onSubmit,
  onClose,
}: TextInputDialogProps) {
  const [text, setText] = useState(initialValue);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fieldRef = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const mounted = useRef(true);
  const fieldId = useId();
  const hintId = useId();

  useEffect(() => {
    mounted.current = true;
    fieldRef.current?.focus();
    return () => {
      mounted.current = false;
    };
  }, []);

  const value = dialogValue(text);
  const acceptable = isAcceptable(value, { allowEmpty, isValid });

  const submit = async () => {
    if (!acceptable || busy) return;
    setBusy(true);
    setError(null);
    try {
      await onSubmit(value);
      if (mounted.current) onClose();
    } catch (failure) {
      if (mounted.current) setError(failureText(failure));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const fieldProps = {
    id: fieldId,
    ref: fieldRef,
    className: "dialog__field",
    value: text,
    placeholder,
    maxLength,
    "aria-describedby": hint ? hintId : undefined,
    onChange: (event: { target: { value: string } }) => setText(event.target.value),
  };

  return (
    <DialogFrame icon={icon} title={title} onClose={onClose} onSubmit={() => void submit()}>
      <label className="dialog__label" htmlFor={fieldId}>
        {label}
      </label>
      {multiline ? <textarea rows={4} {...fieldProps} /> : <input type={type} {...fieldProps} />}
      {hint && (
        <p id={hintId} className="dialog__hint">
          {hint}
        </p>
      )}
      {error !== null && (
        <p className="dialog__error notice-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button type="submit" className="button-primary" disabled={!acceptable || busy}>
          {busy ? "Сохранение..." : submitLabel}
        </button>
      </div>
    </DialogFrame>
  );
}
