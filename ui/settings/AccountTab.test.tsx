import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { User } from "../api/records";
import { clientStore } from "../state/store";
import { AccountTab } from "./AccountTab";
import type { AccountDeps } from "./accountForm";

const anna: User = {
  id: "u1",
  username: "anna",
  discriminator: "0001",
  email: "anna@example.test",
  avatar_url: null,
  banner_url: "https://img.example/b.png",
  bio: null,
};

function setup(overrides: Partial<AccountDeps["api"]> = {}) {
  const updateMe = vi.fn(async (_t: string, body: Record<string, unknown>) => ({
    ...anna,
    ...body,
  }));
  const changePassword = vi.fn(async () => undefined);
  const deps: AccountDeps = {
    api: { updateMe, changePassword, ...overrides } as AccountDeps["api"],
    token: () => "access-1",
    setUser: (user) => clientStore.getState().setUser(user),
  };
  render(<AccountTab deps={deps} />);
  return { updateMe, changePassword };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

beforeEach(() => clientStore.getState().setUser(anna));
afterEach(() => clientStore.getState().setUser(null));

describe("account form", () => {
  it("starts from the stored user, the e-mail address read-only with its tooltip", () => {
    setup();
    expect(field("Имя пользователя").value).toBe("anna");
    expect(field("Ваш ID · тег (4 цифры)").value).toBe("0001");
    expect(field("URL аватара").value).toBe("");
    expect(field("URL баннера").value).toBe("https://img.example/b.png");
    expect(field("Email").readOnly).toBe(true);
    expect(field("Email").title).toBe("Смена email пока не поддерживается");
  });

  it.each([
    ["an empty tag", ""],
    ["three digits", "123"],
    ["letters", "12a4"],
  ])("%s shows the tag error and sends nothing", async (_name, tag) => {
    const { updateMe } = setup();
    await userEvent.clear(field("Ваш ID · тег (4 цифры)"));
    if (tag) await userEvent.type(field("Ваш ID · тег (4 цифры)"), tag);
    await userEvent.click(button("Сохранить"));
    expect(screen.getByRole("alert").textContent).toBe("Tag должен состоять из 4 цифр");
    expect(updateMe).not.toHaveBeenCalled();
  });

  it("sends four digits unchanged and every field trimmed, then says it saved", async () => {
    const { updateMe } = setup();
    await userEvent.clear(field("Имя пользователя"));
    await userEvent.type(field("Имя пользователя"), "  анна  ");
    await userEvent.clear(field("Ваш ID · тег (4 цифры)"));
    await userEvent.type(field("Ваш ID · тег (4 цифры)"), "0420");
    await userEvent.clear(field("URL баннера"));
    await userEvent.type(field("О себе"), " люблю чай ");
    await userEvent.click(button("Сохранить"));
    expect(updateMe).toHaveBeenCalledWith("access-1", {
      username: "анна",
      discriminator: "0420",
      avatar_url: "",
      banner_url: "",
      bio: "люблю чай",
    });
    expect(await screen.findByText("Профиль сохранён")).toBeTruthy();
    // The answer became the stored user, and the fields follow it.
    expect(clientStore.getState().user?.username).toBe("анна");
    expect(field("Имя пользователя").value).toBe("анна");
  });

  it("keeps the save button disabled while the user name holds only spaces", async () => {
    setup();
    await userEvent.clear(field("Имя пользователя"));
    await userEvent.type(field("Имя пользователя"), "   ");
    expect(button("Сохранить").disabled).toBe(true);
    await userEvent.type(field("Имя пользователя"), "b");
    expect(button("Сохранить").disabled).toBe(false);
  });

  it("reads 'Сохранение...' while saving and shows a failure in its own box", async () => {
    let fail!: (e: Error) => void;
    setup({ updateMe: () => new Promise((_, reject) => (fail = reject)) });
    await userEvent.click(button("Сохранить"));
    expect(button("Сохранение...").disabled).toBe(true);
    await act(async () => fail(new Error("")));
    expect(screen.getByRole("alert").textContent).toBe("Не удалось сохранить профиль");
    expect(button("Сохранить").disabled).toBe(false);
  });

  it("fills the fields again when the stored user changes", async () => {
    setup();
    await userEvent.type(field("Имя пользователя"), "-черновик");
    act(() => clientStore.getState().setUser({ ...anna, username: "anna2", bio: "новое" }));
    expect(field("Имя пользователя").value).toBe("anna2");
    expect(field("О себе").value).toBe("новое");
  });
});

describe("password form", () => {
  it.each([
    ["", "12345678", false],
    ["old-pass", "1234567", false],
    ["old-pass", "12345678", true],
    // Eight characters as typed, though more UTF-16 units.
    ["old-pass", "🙂🙂🙂🙂🙂🙂🙂", false],
    ["old-pass", "🙂🙂🙂🙂🙂🙂🙂🙂", true],
  ])("current %j, new %j → enabled %s", async (current, next, enabled) => {
    setup();
    if (current) await userEvent.type(field("Текущий пароль"), current);
    await userEvent.type(field("Новый пароль"), next);
    expect(button("Сменить пароль").disabled).toBe(!enabled);
  });

  it("sends both as typed, then empties them and says so until the next submit", async () => {
    const { changePassword } = setup();
    await userEvent.type(field("Текущий пароль"), " old pass ");
    await userEvent.type(field("Новый пароль"), "new pass 1");
    await userEvent.click(button("Сменить пароль"));
    expect(changePassword).toHaveBeenCalledWith("access-1", {
      current_password: " old pass ",
      new_password: "new pass 1",
    });
    expect(await screen.findByText("Пароль изменён")).toBeTruthy();
    expect(field("Текущий пароль").value).toBe("");
    expect(field("Новый пароль").value).toBe("");
  });

  it("shows the service's refusal in the form and keeps what was typed", async () => {
    setup({ changePassword: async () => Promise.reject(new Error("Неверный текущий пароль")) });
    await userEvent.type(field("Текущий пароль"), "wrong-one");
    await userEvent.type(field("Новый пароль"), "new pass 1");
    await userEvent.click(button("Сменить пароль"));
    expect((await screen.findByRole("alert")).textContent).toBe("Неверный текущий пароль");
    expect(field("Новый пароль").value).toBe("new pass 1");
  });
});
