import type { ChangeEvent } from "react";
import { SERVICE_ORIGIN } from "../../config";
import { useLocalStore } from "../../state/localStore";
import { AUTH_TEXTS } from "./texts";
import { SUBMIT_LABEL, type SignInField, type SignInModel } from "./signIn";

interface SignInFormProps {
  model: SignInModel;
  /** The main view's notice line: failures and confirmations. */
  notice: string | null;
}

/**
 * The service's account documents. The address is the service's own, not the page's:
 * inside the desktop client the page comes from the client itself, which does not carry
 * them, and a new window of the client hands the address to the system browser.
 */
export const documentUrl = (path: "/terms.html" | "/privacy.html" | "/rules.html"): string =>
  SERVICE_ORIGIN + path;

/** The one form of the five sign-in modes. */
export function SignInForm({ model, notice }: SignInFormProps) {
  const state = useLocalStore(model.store, (s) => s);
  const { mode } = state;

  const field = (name: SignInField) => ({
    className: "text-field",
    value: state[name],
    onChange: (event: ChangeEvent<HTMLInputElement>) => model.setField(name, event.target.value),
  });
  const passwordHint = mode === "reset" ? AUTH_TEXTS.newPassword : AUTH_TEXTS.password;

  return (
    <form
      className="sign-in__form"
      aria-label={SUBMIT_LABEL[mode]}
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void model.submit();
      }}
    >
      <div className="sign-in__switch" role="group" aria-label="Вход или регистрация">
        <button
          type="button"
          aria-pressed={mode === "login"}
          className={mode === "login" ? "is-active" : undefined}
          onClick={() => model.setMode("login")}
        >
          {AUTH_TEXTS.login}
        </button>
        <button
          type="button"
          aria-pressed={mode === "register" || mode === "verify"}
          className={mode === "register" || mode === "verify" ? "is-active" : undefined}
          onClick={() => model.setMode("register")}
        >
          {AUTH_TEXTS.register}
        </button>
      </div>

      {mode === "register" && (
        <input
          {...field("username")}
          placeholder="username"
          aria-label="username"
          autoComplete="username"
        />
      )}
      {mode !== "reset" && (
        <input
          {...field("email")}
          type="email"
          placeholder="email"
          aria-label="email"
          autoComplete="email"
        />
      )}
      {(mode === "login" || mode === "register" || mode === "reset") && (
        <input
          {...field("password")}
          type="password"
          placeholder={passwordHint}
          aria-label={passwordHint}
          autoComplete={mode === "login" ? "current-password" : "new-password"}
        />
      )}
      {mode === "login" && (
        <input
          {...field("twoFactorCode")}
          placeholder={AUTH_TEXTS.twoFactorCode}
          aria-label={AUTH_TEXTS.twoFactorCode}
          inputMode="numeric"
          autoComplete="one-time-code"
        />
      )}
      {mode === "register" && (
        <label className="sign-in__terms">
          <input
            type="checkbox"
            checked={state.termsAccepted}
            onChange={(event) => model.setTermsAccepted(event.target.checked)}
          />
          <span>
            Принимаю{" "}
            <a href={documentUrl("/terms.html")} target="_blank" rel="noopener noreferrer">
              соглашение
            </a>
            ,{" "}
            <a href={documentUrl("/privacy.html")} target="_blank" rel="noopener noreferrer">
              политику приватности
            </a>{" "}
            и{" "}
            <a href={documentUrl("/rules.html")} target="_blank" rel="noopener noreferrer">
              правила
            </a>
          </span>
        </label>
      )}
      {mode === "verify" && (
        <input
          {...field("verificationCode")}
          placeholder={AUTH_TEXTS.verificationCode}
          aria-label={AUTH_TEXTS.verificationCode}
          inputMode="numeric"
          autoComplete="one-time-code"
        />
      )}
      {mode === "reset" && (
        <input
          {...field("resetToken")}
          placeholder={AUTH_TEXTS.resetToken}
          aria-label={AUTH_TEXTS.resetToken}
          autoComplete="off"
        />
      )}

      {state.devCode !== null && <p className="sign-in__dev notice">Dev-код: {state.devCode}</p>}
      {state.devResetToken !== null && (
        <p className="sign-in__dev notice">Dev-token: {state.devResetToken}</p>
      )}
      {notice && (
        <p className="sign-in__notice notice-error" role="alert">
          {notice}
        </p>
      )}

      <button type="submit" className="button-primary sign-in__submit">
        {SUBMIT_LABEL[mode]}
      </button>

      {mode === "verify" && (
        <button type="button" className="button-ghost" onClick={() => void model.resend()}>
          {AUTH_TEXTS.resendCode}
        </button>
      )}
      {mode === "login" && (
        <button type="button" className="button-ghost" onClick={() => model.setMode("forgot")}>
          {AUTH_TEXTS.forgotPassword}
        </button>
      )}
      {(mode === "forgot" || mode === "reset") && (
        <button type="button" className="button-ghost" onClick={() => model.setMode("login")}>
          {AUTH_TEXTS.backToLogin}
        </button>
      )}
    </form>
  );
}
