import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { SERVICE_ORIGIN } from "../../config";
import { SignInForm } from "./SignInForm";
import { createSignInModel, type SignInMode, type SignInServices } from "./signIn";

function setup(mode: SignInMode = "login", notice: string | null = null) {
  const api = {
    login: vi.fn(async () => ({ access_token: "a", refresh_token: "r" })),
    register: vi.fn(async () => ({ dev_verification_code: "111222" })),
    verifyEmail: vi.fn(),
    resendVerificationEmail: vi.fn(),
    forgotPassword: vi.fn(async () => ({ dev_reset_token: "tok" })),
    resetPassword: vi.fn(),
  };
  const services = {
    api,
    startSession: vi.fn(),
    notice: { show: vi.fn(), clear: vi.fn() },
  } as unknown as SignInServices;
  const model = createSignInModel(services);
  model.setMode(mode);
  render(<SignInForm model={model} notice={notice} />);
  return { model, api };
}

const placeholders = () =>
  Array.from(document.querySelectorAll("input:not([type=checkbox])")).map(
    (i) => (i as HTMLInputElement).placeholder,
  );

describe("sign-in form", () => {
  it.each([
    ["login", ["email", "пароль", "2FA или recovery code"], "Вход", "Восстановить пароль"],
    ["register", ["username", "email", "пароль"], "Создать аккаунт", null],
    ["verify", ["email", "код подтверждения"], "Подтвердить", "Отправить код ещё раз"],
    ["forgot", ["email"], "Получить token", "Вернуться ко входу"],
    ["reset", ["новый пароль", "token восстановления"], "Сменить пароль", "Вернуться ко входу"],
  ] as const)("%s shows %j, submit %j and %j", (mode, fields, submit, secondary) => {
    setup(mode);
    expect(placeholders()).toEqual(fields);
    expect(document.querySelector("button[type=submit]")!.textContent).toBe(submit);
    const extra = document.querySelectorAll(".button-ghost");
    expect(extra.length).toBe(secondary ? 1 : 0);
    if (secondary) expect(extra[0].textContent).toBe(secondary);
  });

  it.each([
    ["login", "true", "false"],
    ["register", "false", "true"],
    ["verify", "false", "true"],
    ["forgot", "false", "false"],
    ["reset", "false", "false"],
  ] as const)("in %s the switch highlights login %s, register %s", (mode, login, register) => {
    setup(mode);
    expect(screen.getByRole("button", { name: "Вход", pressed: login === "true" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Регистрация" }).getAttribute("aria-pressed")).toBe(
      register,
    );
  });

  it("links the service's three documents by absolute address in new windows without referrer", () => {
    setup("register");
    const label = screen.getByRole("checkbox").closest("label")!;
    expect(label.textContent).toBe("Принимаю соглашение, политику приватности и правила");
    const links = screen.getAllByRole("link");
    expect(links.map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["соглашение", `${SERVICE_ORIGIN}/terms.html`],
      ["политику приватности", `${SERVICE_ORIGIN}/privacy.html`],
      ["правила", `${SERVICE_ORIGIN}/rules.html`],
    ]);
    expect(SERVICE_ORIGIN).toMatch(/^https?:\/\//);
    for (const a of links) {
      expect(a.getAttribute("target")).toBe("_blank");
      expect(a.getAttribute("rel")).toContain("noreferrer");
    }
  });

  it("marks the two-factor field for one-time codes on a numeric keypad", () => {
    setup("login");
    const code = screen.getByPlaceholderText("2FA или recovery code");
    expect(code.getAttribute("inputmode")).toBe("numeric");
    expect(code.getAttribute("autocomplete")).toBe("one-time-code");
    expect((screen.getByPlaceholderText("пароль") as HTMLInputElement).type).toBe("password");
    expect((screen.getByPlaceholderText("email") as HTMLInputElement).type).toBe("email");
  });

  it("submits with Enter; registration shows the development code and keeps the fields", async () => {
    const { api } = setup("register");
    await userEvent.type(screen.getByPlaceholderText("username"), "anna");
    await userEvent.type(screen.getByPlaceholderText("email"), "anna@example.com");
    await userEvent.type(screen.getByPlaceholderText("пароль"), "secret{Enter}");
    // terms unticked: nothing sent
    expect(api.register).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("checkbox"));
    await userEvent.type(screen.getByPlaceholderText("пароль"), "{Enter}");
    expect(await screen.findByText("Dev-код: 111222")).toBeTruthy();
    expect(placeholders()).toEqual(["email", "код подтверждения"]);
    await userEvent.click(screen.getByRole("button", { name: "Регистрация" }));
    expect((screen.getByPlaceholderText("username") as HTMLInputElement).value).toBe("anna");
    expect((screen.getByPlaceholderText("пароль") as HTMLInputElement).value).toBe("secret");
    expect(screen.getByText("Dev-код: 111222")).toBeTruthy();
  });

  it("shows the development reset token and the notice in its box", async () => {
    setup("forgot", "Пароль обновлен. Войдите с новым паролем.");
    expect(screen.getByRole("alert").textContent).toBe("Пароль обновлен. Войдите с новым паролем.");
    await userEvent.click(screen.getByRole("button", { name: "Получить token" }));
    expect(await screen.findByText("Dev-token: tok")).toBeTruthy();
  });
});
