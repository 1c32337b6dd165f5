import { Copy, Ticket } from "lucide-react";
import { DialogFrame } from "../components/DialogFrame";
import { showCreatedServer, useCreatedServer } from "./createdServer";

/** Shown once a server made from a template is ready, with its first invite code. */
export function ServerCreatedDialog({
  writeClipboard = (text: string) => navigator.clipboard.writeText(text),
}: {
  writeClipboard?: (text: string) => Promise<void>;
}) {
  const created = useCreatedServer();
  if (!created) return null;
  const close = () => showCreatedServer(null);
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
        <button
          type="button"
          className="button-secondary"
          onClick={() => void writeClipboard(created.code).catch(() => undefined)}
        >
          <Copy size={15} aria-hidden="true" />
          Скопировать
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
