import { useId, useState, type FormEvent } from "react";
import { api } from "../api/endpoints";
import type { User } from "../api/records";
import { useClientStore } from "../state/store";
import {
  ACCOUNT_TEXTS,
  accountFieldsOf,
  canChangePassword,
  canSaveAccount,
  changePassword,
  isValidTag,
  saveAccount,
  type AccountDeps,
  type AccountFields,
} from "./accountForm";
import { FormMessage } from "./FormMessage";

const defaultDeps: AccountDeps = {
  api,
  token: () => useClientStore.getState().session?.accessToken ?? null,
  setUser: (user) => useClientStore.getState().setUser(user),
};

/** The account card: the profile form and the password form. */
export function AccountTab({ deps = defaultDeps }: { deps?: AccountDeps }) {
  return (
    <section className="settings-card settings-form-card" aria-labelledby="settings-account-title">
      <h3 id="settings-account-title">Аккаунт</h3>
      <AccountForm deps={deps} />
      <PasswordForm deps={deps} />
    </section>
  );
}

function AccountForm({ deps }: { deps: AccountDeps }) {
  const user = useClientStore((s) => s.user);
  const [fields, setFields] = useState<AccountFields>(() => accountFieldsOf(user));
  const [filledFrom, setFilledFrom] = useState<User | null>(user);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const id = useId();

  // A new stored user (the answer of a save included) fills the fields again.
  if (user !== filledFrom) {
    setFilledFrom(user);
    setFields(accountFieldsOf(user));
  }

  const field = (name: keyof AccountFields) => ({
    id: `${id}-${name}`,
    value: fields[name],
    onChange: (event: { target: { value: string } }) =>
      setFields((current) => ({ ...current, [name]: event.target.value })),
  });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSaveAccount(fields, saving)) return;
    setError(null);
    setSaved(false);
    if (!isValidTag(fields.discriminator)) {
      setError(ACCOUNT_TEXTS.badTag);
      return;
    }
    setSaving(true);
    const outcome = await saveAccount(fields, deps);
    setSaving(false);
    if (outcome.ok) setSaved(true);
    else setError(outcome.error);
  };

  return (
    <form className="settings-form" onSubmit={(e) => void submit(e)} noValidate>
      <div className="settings-form__grid">
        <label htmlFor={`${id}-username`}>Имя пользователя</label>
        <input
          className="text-field"
          maxLength={32}
          autoComplete="username"
          {...field("username")}
        />
        <label htmlFor={`${id}-discriminator`}>Ваш ID · тег (4 цифры)</label>
        <input
          className="text-field"
          maxLength={4}
          inputMode="numeric"
          {...field("discriminator")}
        />
        <label htmlFor={`${id}-email`}>Email</label>
        <input
          id={`${id}-email`}
          className="text-field"
          value={user?.email ?? ""}
          readOnly
          title="Смена email пока не поддерживается"
        />
        <label htmlFor={`${id}-avatarUrl`}>URL аватара</label>
        <input
          className="text-field"
          type="url"
          placeholder="https://..."
          {...field("avatarUrl")}
        />
        <label htmlFor={`${id}-bannerUrl`}>URL баннера</label>
        <input
          className="text-field"
          type="url"
          placeholder="https://..."
          {...field("bannerUrl")}
        />
        <label htmlFor={`${id}-bio`}>О себе</label>
        <textarea className="text-field" rows={3} maxLength={190} {...field("bio")} />
      </div>
      <FormMessage error={error} success={saved ? ACCOUNT_TEXTS.saved : null} />
      <div className="settings-form__actions">
        <button type="submit" className="button-primary" disabled={!canSaveAccount(fields, saving)}>
          {saving ? "Сохранение..." : "Сохранить"}
        </button>
      </div>
    </form>
  );
}

function PasswordForm({ deps }: { deps: AccountDeps }) {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const id = useId();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canChangePassword(current, next, busy)) return;
    setError(null);
    setDone(false);
    setBusy(true);
    const outcome = await changePassword(current, next, deps);
    setBusy(false);
    if (outcome.ok) {
      setDone(true);
      setCurrent("");
      setNext("");
    } else {
      setError(outcome.error);
    }
  };

  return (
    <form
      className="settings-form settings-form--password"
      aria-labelledby={`${id}-title`}
      onSubmit={(e) => void submit(e)}
    >
      <h4 id={`${id}-title`}>Смена пароля</h4>
      <div className="settings-form__grid">
        <label htmlFor={`${id}-current`}>Текущий пароль</label>
        <input
          id={`${id}-current`}
          className="text-field"
          type="password"
          autoComplete="current-password"
          value={current}
          onChange={(e) => setCurrent(e.target.value)}
        />
        <label htmlFor={`${id}-next`}>Новый пароль</label>
        <input
          id={`${id}-next`}
          className="text-field"
          type="password"
          autoComplete="new-password"
          value={next}
          onChange={(e) => setNext(e.target.value)}
        />
      </div>
      <FormMessage error={error} success={done ? ACCOUNT_TEXTS.passwordChanged : null} />
      <div className="settings-form__actions">
        <button
          type="submit"
          className="button-primary"
          disabled={!canChangePassword(current, next, busy)}
        >
          {busy ? "Сохранение..." : "Сменить пароль"}
        </button>
      </div>
    </form>
  );
}
