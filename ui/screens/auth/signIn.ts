/**
 * The sign-in screen's state and its five submit paths, apart from the drawing. The
 * service calls, the session and the notice line are handed in, so the rules can be
 * tested with fakes.
 */
import type { Api } from "../../api/endpoints";
import type { TokenPair } from "../../api/records";
import { createLocalStore, type LocalStore } from "../../state/localStore";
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

/** What the screen needs from the outside. */
export interface SignInServices {
  api: Pick<
    Api,
    | "login"
    | "register"
    | "verifyEmail"
    | "resendVerificationEmail"
    | "forgotPassword"
    | "resetPassword"
  >;
  /** Creates the session from a token pair; the loading screen takes over. */
  startSession(pair: TokenPair): void;
  /** The main view's notice line, which this screen shows in its own box. */
  notice: { show(text: string): void; clear(): void };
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
  /** What the screen holds, for the form to draw. */
  store: LocalStore<SignInState>;
  get(): SignInState;
  setField(field: SignInField, value: string): void;
  setTermsAccepted(accepted: boolean): void;
  /** Mode switch buttons and the secondary links; every field stays as it is. */
  setMode(mode: SignInMode): void;
  submit(): Promise<void>;
  resend(): Promise<void>;
}

export function createSignInModel(services: SignInServices): SignInModel {
  const { api, notice } = services;
  const store = createLocalStore<SignInState>(initialSignInState());
  const update = (change: Partial<SignInState>) => store.setState(change);

  // Each mode's request; answers read the state as it is when they arrive.
  const run: Record<SignInMode, (s: SignInState) => Promise<void>> = {
    async login(s) {
      const code = s.twoFactorCode.trim();
      const pair = await api.login({
        email: s.email,
        password: s.password,
        ...(code === "" ? {} : { totp_code: code }),
      });
      services.startSession(pair);
    },
    async register(s) {
      if (!s.termsAccepted) {
        notice.show(TERMS_REQUIRED);
        return;
      }
      const answer = await api.register({
        username: s.username,
        email: s.email,
        password: s.password,
      });
      update({ devCode: devValue(answer?.dev_verification_code), mode: "verify" });
    },
    async verify(s) {
      services.startSession(await api.verifyEmail({ email: s.email, code: s.verificationCode }));
    },
    async forgot(s) {
      const answer = await api.forgotPassword(s.email);
      update({ devResetToken: devValue(answer?.dev_reset_token), mode: "reset" });
    },
    async reset(s) {
      await api.resetPassword({ token: s.resetToken, password: s.password });
      update({ devResetToken: null, resetToken: "", password: "", mode: "login" });
      notice.show(AUTH_TEXTS.passwordUpdated);
    },
  };

  return {
    store,
    get: () => store.getState(),
    setField: (field, value) => update({ [field]: value }),
    setTermsAccepted: (accepted) => update({ termsAccepted: accepted }),
    setMode: (mode) => update({ mode }),
    async submit() {
      notice.clear();
      try {
        const state = store.getState();
        await run[state.mode](state);
      } catch (error) {
        notice.show(textOf(error, AUTH_TEXTS.requestError));
      }
    },
    async resend() {
      const email = store.getState().email.trim();
      if (email === "") return;
      notice.clear();
      try {
        const answer = await api.resendVerificationEmail(email);
        update({ devCode: devValue(answer?.dev_code) });
        notice.show(CODE_RESENT);
      } catch (error) {
        notice.show(textOf(error, RESEND_FAILED));
      }
    },
  };
}
