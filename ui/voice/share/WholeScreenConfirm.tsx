import { Monitor } from "lucide-react";
import { DialogFrame } from "../../components/DialogFrame";
import { useLocalStore } from "../../state/localStore";
import type { ScreenShare } from "./share";
import "./share.css";

/**
 * Asked before a share starts where the engine takes the whole primary screen by itself
 * (the desktop client outside Windows): nobody should believe a single window is shown.
 */
export function WholeScreenConfirm({ share }: { share: ScreenShare }) {
  const open = useLocalStore(share.store, (s) => s.confirming);
  if (!open) return null;
  const cancel = () => void share.answerWholeScreen(false);
  return (
    <DialogFrame
      icon={<Monitor size={18} />}
      title="Показать весь экран?"
      className="share-confirm"
      onClose={cancel}
      onSubmit={() => void share.answerWholeScreen(true)}
    >
      <p className="share-confirm__text">
        Участники увидят <strong>весь основной экран</strong> целиком — всё, что на нём открыто.
      </p>
      <p className="dialog__hint">
        В этой версии клиента нельзя выбрать отдельное окно или другой монитор.
      </p>
      <div className="dialog__actions share-confirm__actions">
        <button type="button" className="button-secondary" onClick={cancel}>
          Отмена
        </button>
        <button type="submit" className="button-primary" autoFocus>
          Показать весь экран
        </button>
      </div>
    </DialogFrame>
  );
}
