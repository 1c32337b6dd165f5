/**
 * The account tab's two forms without React: what each field starts as, when the buttons
 * may be pressed, and what saving and changing the password send.
 */
import type { Api, UpdateMeBody } from "../api/endpoints";
import type { User } from "../api/records";
import { localErrorText } from "../state/notice";

export const ACCOUNT_TEXTS = {
  badTag: "Tag должен состоять из 4 цифр",
  saved: "Профиль сохранён",
  saveFailed: "Не удалось сохранить профиль",
  passwordChanged: "Пароль изменён",
  passwordFailed: "Не удалось сменить пароль",
} as const;

/** Shortest new password the form accepts; the service holds the same rule. */
export const MIN_PASSWORD_LENGTH = 8;

/** The five editable fields of the account form, as typed. */
export interface AccountFields {
  username: string;
  discriminator: string;
  avatarUrl: string;
  bannerUrl: string;
  bio: string;
}

/** The fields as the stored user fills them; missing values are empty. */
export function accountFieldsOf(user: User | null): AccountFields {
  return {
    username: user?.username ?? "",
    discriminator: user?.discriminator ?? "",
    avatarUrl: user?.avatar_url ?? "",
    bannerUrl: user?.banner_url ?? "",
    bio: user?.bio ?? "",
  };
}

/** Exactly four digits 0–9 once the spaces around them are gone. */
export function isValidTag(tag: string): boolean {
  return /^[0-9]{4}$/.test(tag.trim());
}

export function canSaveAccount(fields: AccountFields, saving: boolean): boolean {
  return !saving && fields.username.trim() !== "";
}

/** Every field trimmed; an emptied address goes as an empty text, which clears it. */
export function updateBodyOf(fields: AccountFields): UpdateMeBody {
  return {
    username: fields.username.trim(),
    discriminator: fields.discriminator.trim(),
    avatar_url: fields.avatarUrl.trim(),
    banner_url: fields.bannerUrl.trim(),
    bio: fields.bio.trim(),
  };
}

/** Counts characters as the user sees them typed, not UTF-16 units. */
const charCount = (text: string) => Array.from(text).length;

export function canChangePassword(current: string, next: string, busy: boolean): boolean {
  return !busy && current !== "" && charCount(next) >= MIN_PASSWORD_LENGTH;
}

export interface AccountDeps {
  api: Pick<Api, "updateMe" | "changePassword">;
  /** The current access token, read when the call is made. */
  token(): string | null;
  setUser(user: User): void;
}

/** What a submit ended with: nothing to show, or the text of the form's error box. */
export type FormOutcome = { ok: true } | { ok: false; error: string };

const noSession = () => new Error("");

/** Checks the tag, sends the trimmed fields and hands the answer to the store. */
export async function saveAccount(fields: AccountFields, deps: AccountDeps): Promise<FormOutcome> {
  if (!isValidTag(fields.discriminator)) return { ok: false, error: ACCOUNT_TEXTS.badTag };
  try {
    const token = deps.token();
    if (!token) throw noSession();
    deps.setUser(await deps.api.updateMe(token, updateBodyOf(fields)));
    return { ok: true };
  } catch (failure) {
    return { ok: false, error: localErrorText(failure, ACCOUNT_TEXTS.saveFailed) };
  }
}

/** Sends both passwords exactly as typed; the session is left as it is. */
export async function changePassword(
  current: string,
  next: string,
  deps: AccountDeps,
): Promise<FormOutcome> {
  try {
    const token = deps.token();
    if (!token) throw noSession();
    await deps.api.changePassword(token, { current_password: current, new_password: next });
    return { ok: true };
  } catch (failure) {
    return { ok: false, error: localErrorText(failure, ACCOUNT_TEXTS.passwordFailed) };
  }
}
