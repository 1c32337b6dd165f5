import { describe, expect, it, vi } from "vitest";
import { createSignInModel, type SignInServices } from "./signIn";

const pair = { access_token: "a1", refresh_token: "r1" };

function fakeServices(overrides: Partial<SignInServices["api"]> = {}) {
  let notice: string | null = "старая ошибка";
  const api = {
    login: vi.fn(async () => pair),
    register: vi.fn(async () => ({ dev_verification_code: "123456" })),
    verifyEmail: vi.fn(async () => pair),
    resendVerificationEmail: vi.fn(async () => ({ dev_code: "654321" })),
    forgotPassword: vi.fn(async () => ({ dev_reset_token: "tok-1" })),
    resetPassword: vi.fn(async () => undefined),
    ...overrides,
  };
  const services = {
    api,
    startSession: vi.fn(),
    notice: {
      show: (text: string) => void (notice = text),
      clear: () => void (notice = null),
    },
  };
  return { services, api, notice: () => notice };
}

function fill(model: ReturnType<typeof createSignInModel>) {
  model.setField("username", "anna");
  model.setField("email", " anna@example.com ");
  model.setField("password", " secret ");
}

describe("sign-in submit", () => {
  it.each([
    ["", { email: " anna@example.com ", password: " secret " }],
    ["   ", { email: " anna@example.com ", password: " secret " }],
    [" 123 456 ", { email: " anna@example.com ", password: " secret ", totp_code: "123 456" }],
  ])("login with two-factor %j sends %o and starts the session", async (code, body) => {
    const { services, api, notice } = fakeServices();
    const model = createSignInModel(services);
    fill(model);
    model.setField("twoFactorCode", code);
    await model.submit();
    expect(api.login).toHaveBeenCalledWith(body);
    expect(Object.keys(vi.mocked(api.login).mock.calls[0][0])).toEqual(Object.keys(body));
    expect(services.startSession).toHaveBeenCalledWith(pair);
    expect(notice()).toBeNull();
  });

  it("register without the terms ticked says so and sends nothing", async () => {
    const { services, api, notice } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("register");
    fill(model);
    await model.submit();
    expect(api.register).not.toHaveBeenCalled();
    expect(notice()).toBe(
      "Нужно принять пользовательское соглашение, политику приватности и правила сервиса.",
    );
    expect(model.get().mode).toBe("register");
  });

  it("register sends the fields as typed, keeps the development code and moves to verify", async () => {
    const { services, api } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("register");
    fill(model);
    model.setTermsAccepted(true);
    await model.submit();
    expect(api.register).toHaveBeenCalledWith({
      username: "anna",
      email: " anna@example.com ",
      password: " secret ",
    });
    expect(model.get()).toMatchObject({ mode: "verify", devCode: "123456" });
    // the code stays in view after going back to the sign-in form
    model.setMode("login");
    expect(model.get().devCode).toBe("123456");
  });

  it("verify sends e-mail and code and starts the session", async () => {
    const { services, api } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("verify");
    model.setField("email", "anna@example.com");
    model.setField("verificationCode", "123456");
    await model.submit();
    expect(api.verifyEmail).toHaveBeenCalledWith({
      email: "anna@example.com",
      code: "123456",
    });
    expect(services.startSession).toHaveBeenCalledWith(pair);
  });

  it("forgot keeps the development token and moves to reset; reset clears it and returns to login", async () => {
    const { services, api, notice } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("forgot");
    model.setField("email", "anna@example.com");
    await model.submit();
    expect(api.forgotPassword).toHaveBeenCalledWith("anna@example.com");
    expect(model.get()).toMatchObject({ mode: "reset", devResetToken: "tok-1" });

    model.setField("resetToken", "tok-1");
    model.setField("password", "new-secret");
    await model.submit();
    expect(api.resetPassword).toHaveBeenCalledWith({ token: "tok-1", password: "new-secret" });
    expect(model.get()).toMatchObject({
      mode: "login",
      email: "anna@example.com",
      password: "",
      resetToken: "",
      devResetToken: null,
    });
    expect(notice()).toBe("Пароль обновлен. Войдите с новым паролем.");
  });

  it.each([
    ["its own text", new Error("Неверный пароль"), "Неверный пароль"],
    ["no text", new Error(""), "Ошибка запроса"],
  ])("a failure with %s lands on the notice line; mode and fields stay", async (_, err, shown) => {
    const { services, notice } = fakeServices({ verifyEmail: vi.fn().mockRejectedValue(err) });
    const model = createSignInModel(services);
    model.setMode("verify");
    model.setField("email", "anna@example.com");
    model.setField("verificationCode", "000000");
    await model.submit();
    expect(notice()).toBe(shown);
    expect(model.get()).toMatchObject({ mode: "verify", verificationCode: "000000" });
    expect(services.startSession).not.toHaveBeenCalled();
  });

  it("an answer without a development code keeps none", async () => {
    const { services } = fakeServices({ register: vi.fn(async () => ({})) });
    const model = createSignInModel(services);
    model.setMode("register");
    model.setTermsAccepted(true);
    await model.submit();
    expect(model.get().devCode).toBeNull();
  });
});

describe("resend", () => {
  it("with an empty e-mail does nothing, not even clearing the notice", async () => {
    const { services, api, notice } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("verify");
    model.setField("email", "   ");
    await model.resend();
    expect(api.resendVerificationEmail).not.toHaveBeenCalled();
    expect(notice()).toBe("старая ошибка");
  });

  it("sends the trimmed e-mail, keeps the new code and confirms", async () => {
    const { services, api, notice } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("verify");
    model.setField("email", " anna@example.com ");
    await model.resend();
    expect(api.resendVerificationEmail).toHaveBeenCalledWith("anna@example.com");
    expect(model.get().devCode).toBe("654321");
    expect(notice()).toBe("Код подтверждения отправлен повторно.");
  });

  it("shows its own fallback when the failure has no text", async () => {
    const { services, notice } = fakeServices({
      resendVerificationEmail: vi.fn().mockRejectedValue(new Error("")),
    });
    const model = createSignInModel(services);
    model.setField("email", "anna@example.com");
    await model.resend();
    expect(notice()).toBe("Не удалось отправить код");
  });
});

describe("mode switches", () => {
  it("keep every field and the development values", async () => {
    const { services } = fakeServices();
    const model = createSignInModel(services);
    model.setMode("register");
    fill(model);
    model.setTermsAccepted(true);
    await model.submit();
    model.setMode("register");
    expect(model.get()).toMatchObject({
      mode: "register",
      username: "anna",
      email: " anna@example.com ",
      password: " secret ",
      termsAccepted: true,
      devCode: "123456",
    });
  });
});
