import { useEffect, useId, useRef, useState } from "react";
import { Clock, Hash, Lock, Mic, Pencil } from "lucide-react";
import type { Channel, ChannelType, Role } from "../api/records";
import { TextInputDialog } from "../components/TextInputDialog";
import { serverActions, type ServerActions } from "./actions";
import {
  creationTitle,
  restrictableRoles,
  SLOWMODE_CHOICES,
  slowmodeLabel,
} from "./channelDisplay";
import { FormDialog } from "./FormDialog";
import "./server-dialogs.css";
import { useFirstFocus } from "./useFirstFocus";

/** A choice of roles by name; the first is preselected by the caller. */
function RoleChoice({
  roles,
  value,
  onChange,
  autoFocus = false,
}: {
  roles: readonly Role[];
  value: string;
  onChange: (id: string) => void;
  autoFocus?: boolean;
}) {
  const id = useId();
  const ref = useRef<HTMLSelectElement>(null);
  useEffect(() => {
    if (autoFocus) ref.current?.focus();
  }, [autoFocus]);
  return (
    <>
      <label className="dialog__label" htmlFor={id}>
        Роль с доступом
      </label>
      <select
        id={id}
        ref={ref}
        className="dialog__field"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      >
        {roles.map((role) => (
          <option key={role.id} value={role.id}>
            {role.name}
          </option>
        ))}
      </select>
    </>
  );
}

/** Creating a text or voice channel (optionally private to one role) or a category. */
export function ChannelCreateDialog({
  type,
  roles,
  onClose,
  actions = serverActions,
}: {
  type: ChannelType;
  roles: readonly Role[];
  onClose: () => void;
  actions?: ServerActions;
}) {
  const [name, setName] = useState("");
  const [isPrivate, setPrivate] = useState(false);
  const choices = restrictableRoles(roles);
  const [roleId, setRoleId] = useState(choices[0]?.id ?? "");
  const first = useFirstFocus<HTMLInputElement>();
  const fieldId = useId();
  const chosenRole = isPrivate && choices.some((r) => r.id === roleId) ? roleId : null;

  return (
    <FormDialog
      icon={type === "voice" ? <Mic size={18} /> : <Hash size={18} />}
      title={creationTitle(type)}
      onClose={onClose}
      ready={name.trim() !== ""}
      request={() => actions.createChannel(type, name.trim(), chosenRole)}
      failureText="Не удалось создать канал"
      submitLabel="Создать"
      busyLabel="Создание..."
    >
      <label className="dialog__label" htmlFor={fieldId}>
        Название
      </label>
      <input
        id={fieldId}
        ref={first}
        className="dialog__field"
        value={name}
        maxLength={64}
        onChange={(event) => setName(event.target.value)}
      />
      {type !== "category" && (
        <>
          <label className="server-dialog__check">
            <input
              type="checkbox"
              checked={isPrivate}
              disabled={choices.length === 0}
              onChange={(event) => setPrivate(event.target.checked)}
            />
            <Lock size={14} aria-hidden="true" />
            <span>Приватный канал для одной роли</span>
          </label>
          {choices.length === 0 ? (
            <p className="dialog__hint">На сервере нет ролей для приватного канала.</p>
          ) : (
            isPrivate && <RoleChoice roles={choices} value={roleId} onChange={setRoleId} />
          )}
        </>
      )}
    </FormDialog>
  );
}

/** The delay between one member's messages in a channel. */
export function SlowModeDialog({
  channel,
  onClose,
  actions = serverActions,
}: {
  channel: Channel;
  onClose: () => void;
  actions?: ServerActions;
}) {
  const [seconds, setSeconds] = useState(channel.slowmode_seconds);
  const first = useFirstFocus<HTMLSelectElement>();
  const id = useId();
  // A delay set elsewhere that is not among the choices still shows as the current one.
  const choices: number[] = SLOWMODE_CHOICES.includes(channel.slowmode_seconds as never)
    ? [...SLOWMODE_CHOICES]
    : [...SLOWMODE_CHOICES, channel.slowmode_seconds].sort((a, b) => a - b);

  return (
    <FormDialog
      icon={<Clock size={18} />}
      title="Slow mode"
      onClose={onClose}
      request={() => actions.setSlowmode(channel, seconds)}
      failureText="Не удалось изменить slow mode"
      submitLabel="Сохранить"
      busyLabel="Сохранение..."
    >
      <label className="dialog__label" htmlFor={id}>
        Задержка между сообщениями
      </label>
      <select
        id={id}
        ref={first}
        className="dialog__field"
        value={seconds}
        onChange={(event) => setSeconds(Number(event.target.value))}
      >
        {choices.map((value) => (
          <option key={value} value={value}>
            {slowmodeLabel(value)}
          </option>
        ))}
      </select>
    </FormDialog>
  );
}

/** Limiting a public channel to the members of one role. */
export function RestrictDialog({
  channel,
  roles,
  onClose,
  actions = serverActions,
}: {
  channel: Channel;
  roles: readonly Role[];
  onClose: () => void;
  actions?: ServerActions;
}) {
  const choices = restrictableRoles(roles);
  const [roleId, setRoleId] = useState(choices[0]?.id ?? "");
  const possible = choices.length > 0;

  return (
    <FormDialog
      icon={<Lock size={18} />}
      title="Ограничить канал ролью"
      onClose={onClose}
      ready={possible}
      request={() => actions.restrictChannel(channel, roleId)}
      failureText="Не удалось ограничить доступ к каналу"
      submitLabel="Ограничить"
      busyLabel="Сохранение..."
    >
      {possible ? (
        <RoleChoice roles={choices} value={roleId} onChange={setRoleId} autoFocus />
      ) : (
        <p className="server-dialog__text">
          На сервере нет ролей (кроме @everyone), поэтому канал нельзя ограничить.
        </p>
      )}
    </FormDialog>
  );
}

/** Renaming a channel; only a name that differs from the current one is accepted. */
export function RenameChannelDialog({
  channel,
  onClose,
  actions = serverActions,
}: {
  channel: Channel;
  onClose: () => void;
  actions?: ServerActions;
}) {
  return (
    <TextInputDialog
      icon={<Pencil size={18} />}
      title="Переименовать канал"
      label="Название канала"
      initialValue={channel.name}
      maxLength={64}
      submitLabel="Переименовать"
      isValid={(value) => value !== channel.name}
      onSubmit={(value) => actions.renameChannel(channel, value)}
      onClose={onClose}
    />
  );
}

/**
 * The channel's topic, for the server's owner (opened from the chat header). An empty
 * topic removes it; only a text that differs from the current topic is accepted.
 */
export function TopicDialog({
  channel,
  onClose,
  actions = serverActions,
}: {
  channel: Channel;
  onClose: () => void;
  actions?: ServerActions;
}) {
  const current = channel.topic ?? "";
  return (
    <TextInputDialog
      icon={<Pencil size={18} />}
      title="Тема канала"
      label="Опишите, о чём канал"
      initialValue={current}
      multiline
      maxLength={1024}
      allowEmpty
      isValid={(value) => value !== current}
      onSubmit={(value) => actions.setTopic(channel, value)}
      onClose={onClose}
    />
  );
}

/** Only the server's owner may edit a channel topic. */
export function canEditTopic(
  server: { owner_id: string } | null | undefined,
  userId: string | null | undefined,
): boolean {
  return !!server && !!userId && server.owner_id === userId;
}
