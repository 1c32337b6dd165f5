import { useState } from "react";
import { Check, Copy, Ticket } from "lucide-react";
import { DialogFrame } from "../components/DialogFrame";
import { showTransientNotice } from "../state/notice";
import { showCreatedServer, useCreatedServer } from "./createdServer";

export const COPIED = "Скопировано";

/** Shown once a server made from a template is ready, with its first invite code. */
export function ServerCreatedDialog({
  writeClipboard = (text: string) => navigator.clipboard.writeText(text),
  notify = showTransientNotice,
}: {
  writeClipboard?: (text: string) => Promise<void>;
  /** The transient notice that confirms the copy. */
  notify?: (text: string) => void;
}) {
  const created = useCreatedServer();
  const [copiedCode, setCopiedCode] = useState<string | null>(null);
  if (!created) return null;
  const close = () => {
    setCopiedCode(null);
    showCreatedServer(null);
  };
  const copied = copiedCode === created.code;
  const copy = () =>
    writeClipboard(created.code).then(
      () => {
        setCopiedCode(created.code);
        notify(COPIED);
      },
      () => undefined,
    );
  return (
    <DialogFrame
      icon={<Ticket size={18} />}
      title={`Сервер «${created.name}» создан`}
      onClose={close}
      onSubmit={close}
    >
      <p className="server-dialog__text">Поделитесь кодом приглашения, чтобы позвать участников:</p>
      <div className="server-dialog__code-row">
        <code className="server-dialog__code">{created.code}</code>
        <button type="button" className="button-secondary" onClick={() => void copy()}>
          {copied ? <Check size={15} aria-hidden="true" /> : <Copy size={15} aria-hidden="true" />}
          {copied ? COPIED : "Скопировать"}
        </button>
      </div>
      <div className="dialog__actions">
        <button type="submit" className="button-primary">
          Перейти в #общий
        </button>
      </div>
    </DialogFrame>
  );
}
