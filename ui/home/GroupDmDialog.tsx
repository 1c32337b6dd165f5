import { useState } from "react";
import { Users } from "lucide-react";
import { DialogFrame } from "../components/DialogFrame";
import type { HomeActions } from "./actions";

/** A group conversation with friends named by user name or name#tag. */
export function GroupDmDialog({ actions }: { actions: HomeActions }) {
  const [name, setName] = useState("");
  const [list, setList] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const blank = name.trim() === "" || list.trim() === "";

  const submit = async () => {
    if (busy || blank) return;
    setBusy(true);
    setError(null);
    const failure = await actions.createGroup(name, list);
    setBusy(false);
    setError(failure);
  };

  return (
    <DialogFrame
      icon={<Users size={18} />}
      title="Групповой DM"
      onClose={() => actions.closeGroupDialog()}
      onSubmit={() => void submit()}
    >
      <label className="dialog__label" htmlFor="group-dm-name">
        Название группового DM
      </label>
      <input
        id="group-dm-name"
        className="dialog__field"
        maxLength={64}
        autoFocus
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
      <label className="dialog__label" htmlFor="group-dm-friends">
        Друзья
      </label>
      <input
        id="group-dm-friends"
        className="dialog__field"
        placeholder="username, username#tag, ..."
        aria-describedby="group-dm-hint"
        value={list}
        onChange={(event) => setList(event.target.value)}
      />
      <p id="group-dm-hint" className="dialog__hint">
        Перечислите username или username#tag друзей через запятую.
      </p>
      {error && (
        <p className="dialog__error notice-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button type="submit" className="button-primary" disabled={busy || blank}>
          {busy ? "Создание..." : "Создать"}
        </button>
      </div>
    </DialogFrame>
  );
}
