/**
 * The sign-in screen's state and its five submit paths, apart from the drawing. The
 * service calls, the session and the notice line are handed in, so the rules can be
 * tested with fakes.
 */
import { AUTH_TEXTS } from "./texts";

export type SignInMode = "login" | "register" | "verify" | "forgot" | "reset";

/** Everything the screen holds while it is shown; nothing is persisted. */
export interface SignInState {
  mode: SignInMode;
  username: string;
  email: string;
  /** The password in `login` and `register`, the new password in `reset`. */
  password: string;
  verificationCode: string;
  /** A one-time code or a recovery code. */
  twoFactorCode: string;
  resetToken: string;
  termsAccepted: boolean;
  /** The verification code a development service returned. */
  devCode: string | null;
  /** The reset token a development service returned. */
  devResetToken: string | null;
}

/** The text fields the user types into. */
export type SignInField =
  "username" | "email" | "password" | "verificationCode" | "twoFactorCode" | "resetToken";

export function initialSignInState(): SignInState {
  return {
    mode: "login",
    username: "",
    email: "",
    password: "",
    verificationCode: "",
    twoFactorCode: "",
    resetToken: "",
    termsAccepted: false,
    devCode: null,
    devResetToken: null,
  };
}

interface TokenPairAnswer {
  access_token: string;
  refresh_token: string;
}

/** What the screen needs from the outside. */
export interface SignInServices {
  login(body: { email: string; password: string; totp_code?: string }): Promise<TokenPairAnswer>;
  register(body: {
    username: string;
    email: string;
    password: string;
    accepted_terms: true;
  }): Promise<{ dev_verification_code?: string | null }>;
  verifyEmail(body: { email: string; code: string }): Promise<TokenPairAnswer>;
  resendVerificationEmail(body: { email: string }): Promise<{ dev_code?: string | null }>;
  forgotPassword(body: { email: string }): Promise<{ dev_reset_token?: string | null }>;
  resetPassword(body: { token: string; password: string }): Promise<unknown>;
  /** Creates the session from a token pair; the loading screen takes over. */
  startSession(pair: TokenPairAnswer): void;
  setNotice(text: string): void;
  clearNotice(): void;
}

export const TERMS_REQUIRED =
  "Нужно принять пользовательское соглашение, политику приватности и правила сервиса.";
export const CODE_RESENT = "Код подтверждения отправлен повторно.";
export const RESEND_FAILED = "Не удалось отправить код";

/** Label of the submit button in each mode. */
export const SUBMIT_LABEL: Record<SignInMode, string> = {
  login: AUTH_TEXTS.login,
  register: AUTH_TEXTS.createAccount,
  verify: AUTH_TEXTS.verify,
  forgot: AUTH_TEXTS.forgot,
  reset: AUTH_TEXTS.reset,
};

function textOf(error: unknown, fallback: string): string {
  const text = error instanceof Error ? error.message : "";
  return text === "" ? fallback : text;
}

/** A development value as the screen keeps it: a non-empty text, otherwise none. */
function devValue(value: string | null | undefined): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** The screen's model: its state, who listens to it, and the user's actions. */
export interface SignInModel {
  get(): SignInState;
  subscribe(listener: () => void): () => void;
  setField(field: SignInField, value: string): void;
  setTermsAccepted(accepted: boolean): void;
  /** Mode switch buttons and the secondary links; every field stays as it is. */
  setMode(mode: SignInMode): void;
  submit(): Promise<void>;
  resend(): Promise<void>;
}

export function createSignInModel(services: SignInServices): SignInModel {
  let state = initialSignInState();
  const listeners = new Set<() => void>();
  const update = (change: Partial<SignInState>) => {
    state = { ...state, ...change };
    listeners.forEach((listener) => listener());
  };

  // Each mode's request; answers read the state as it is when they arrive.
  const run: Record<SignInMode, (s: SignInState) => Promise<void>> = {
    async login(s) {
      const code = s.twoFactorCode.trim();
      const pair = await services.login({
        email: s.email,
        password: s.password,
        ...(code === "" ? {} : { totp_code: code }),
      });
      services.startSession(pair);
    },
    async register(s) {
      if (!s.termsAccepted) {
        services.setNotice(TERMS_REQUIRED);
        return;
      }
      const answer = await services.register({
        username: s.username,
        email: s.email,
        password: s.password,
        accepted_terms: true,
      });
      update({ devCode: devValue(answer?.dev_verification_code), mode: "verify" });
    },
    async verify(s) {
      services.startSession(
        await services.verifyEmail({ email: s.email, code: s.verificationCode }),
      );
    },
    async forgot(s) {
      const answer = await services.forgotPassword({ email: s.email });
      update({ devResetToken: devValue(answer?.dev_reset_token), mode: "reset" });
    },
    async reset(s) {
      await services.resetPassword({ token: s.resetToken, password: s.password });
      update({ devResetToken: null, resetToken: "", password: "", mode: "login" });
      services.setNotice(AUTH_TEXTS.passwordUpdated);
    },
  };

  return {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setField: (field, value) => update({ [field]: value }),
    setTermsAccepted: (accepted) => update({ termsAccepted: accepted }),
    setMode: (mode) => update({ mode }),
    async submit() {
      services.clearNotice();
      try {
        await run[state.mode](state);
      } catch (error) {
        services.setNotice(textOf(error, AUTH_TEXTS.requestError));
      }
    },
    async resend() {
      const email = state.email.trim();
      if (email === "") return;
      services.clearNotice();
      try {
        const answer = await services.resendVerificationEmail({ email });
        update({ devCode: devValue(answer?.dev_code) });
        services.setNotice(CODE_RESENT);
      } catch (error) {
        services.setNotice(textOf(error, RESEND_FAILED));
      }
    },
  };
}
