import { useId, useState, type Ref } from "react";
import { Settings, Trash2, UserPlus } from "lucide-react";
import type { MemberProfile, Server } from "../api/records";
import { serverActions, type ServerActions } from "./actions";
import { FormDialog } from "./FormDialog";
import "./server-dialogs.css";
import { useFirstFocus } from "./useFirstFocus";

/** A labelled single-line field of a dialog form. */
function Field({
  label,
  value,
  onChange,
  maxLength,
  placeholder,
  inputRef,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  maxLength?: number;
  placeholder?: string;
  inputRef?: Ref<HTMLInputElement>;
}) {
  const id = useId();
  return (
    <>
      <label className="dialog__label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        ref={inputRef}
        className="dialog__field"
        value={value}
        maxLength={maxLength}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
    </>
  );
}

interface ServerDialogProps {
  server: Server;
  onClose: () => void;
  actions?: ServerActions;
}

/** Name, description, icon and banner of a server. */
export function ServerProfileDialog({
  server,
  onClose,
  actions = serverActions,
}: ServerDialogProps) {
  const [name, setName] = useState(server.name);
  const [description, setDescription] = useState(server.description ?? "");
  const [iconUrl, setIconUrl] = useState(server.icon_url ?? "");
  const [bannerUrl, setBannerUrl] = useState(server.banner_url ?? "");
  const first = useFirstFocus<HTMLInputElement>();

  return (
    <FormDialog
      icon={<Settings size={18} />}
      title="Профиль сервера"
      onClose={onClose}
      ready={name.trim() !== ""}
      request={() => actions.updateServer(server.id, { name, description, iconUrl, bannerUrl })}
      failureText="Не удалось сохранить сервер"
      submitLabel="Сохранить"
      busyLabel="Сохранение..."
    >
      <Field
        label="Название сервера"
        value={name}
        onChange={setName}
        maxLength={64}
        inputRef={first}
      />
      <Field label="Описание" value={description} onChange={setDescription} maxLength={200} />
      <Field label="URL иконки" value={iconUrl} onChange={setIconUrl} placeholder="https://..." />
      <Field
        label="URL баннера"
        value={bannerUrl}
        onChange={setBannerUrl}
        placeholder="https://..."
      />
    </FormDialog>
  );
}

/** Whether the typed confirmation names the server: exactly, letter case and spaces included. */
export function confirmsServerName(typed: string, serverName: string): boolean {
  return typed === serverName;
}

/** Deleting a server, confirmed by typing its whole name. */
export function DeleteServerDialog({
  server,
  onClose,
  actions = serverActions,
}: ServerDialogProps) {
  const [typed, setTyped] = useState("");
  const first = useFirstFocus<HTMLInputElement>();

  return (
    <FormDialog
      icon={<Trash2 size={18} />}
      title="Удалить сервер"
      onClose={onClose}
      ready={confirmsServerName(typed, server.name)}
      request={() => actions.deleteServer(server.id)}
      failureText="Не удалось удалить сервер"
      submitLabel="Удалить сервер"
      busyLabel="Удаление..."
      danger
    >
      <p className="server-dialog__text">
        Это действие необратимо. Чтобы удалить «{server.name}», введите его название полностью.
      </p>
      <Field
        label="Название сервера"
        value={typed}
        onChange={setTyped}
        placeholder={server.name}
        inputRef={first}
      />
    </FormDialog>
  );
}

/** The user's own nickname and picture on the active server. */
export function MemberProfileDialog({
  profile,
  onClose,
  actions = serverActions,
}: {
  profile: MemberProfile | null;
  onClose: () => void;
  actions?: ServerActions;
}) {
  const [nickname, setNickname] = useState(profile?.nickname ?? "");
  const [avatarUrl, setAvatarUrl] = useState(profile?.avatar_url ?? "");
  const first = useFirstFocus<HTMLInputElement>();

  return (
    <FormDialog
      icon={<UserPlus size={18} />}
      title="Профиль на сервере"
      onClose={onClose}
      request={() => actions.updateOwnProfile(nickname, avatarUrl)}
      failureText="Не удалось сохранить профиль"
      submitLabel="Сохранить"
      busyLabel="Сохранение..."
    >
      <Field
        label="Никнейм на сервере"
        value={nickname}
        onChange={setNickname}
        maxLength={32}
        inputRef={first}
      />
      <Field
        label="URL аватара на сервере"
        value={avatarUrl}
        onChange={setAvatarUrl}
        placeholder="https://..."
      />
    </FormDialog>
  );
}
