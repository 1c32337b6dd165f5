import { describe, expect, it, vi } from "vitest";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { SupportTicketView } from "../api/records";
import { createNoticeLine } from "../state/notice";
import { createClientStore } from "../state/store";
import { MemoryStorage } from "../test/memoryStorage";
import { SupportCard } from "./SupportCard";
import { createSupport, type SupportDeps } from "./support";

const view = (messages: SupportTicketView["messages"], token = "pub-1"): SupportTicketView => ({
  ticket: { public_token: token, status: "open", subject: "Не приходит код" },
  messages,
});

const first = view([{ id: "m1", author_kind: "user", body: "Код не пришёл.\nУже дважды." }]);

function setup(api: Partial<SupportDeps["api"]> = {}, stored: Record<string, string> = {}) {
  const storage = new MemoryStorage(stored);
  const store = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  store.getState().setSession({ accessToken: "a", refreshToken: "r" });
  store.getState().setUser({
    id: "u1",
    username: "anna",
    discriminator: "0001",
    email: "anna@example.test",
    avatar_url: null,
    banner_url: null,
    bio: null,
  });
  store.getState().setNotice("прежний текст");
  const fake = {
    createSupportTicket: vi.fn(async () => first),
    readSupportTicket: vi.fn(async () => first),
    sendSupportMessage: vi.fn(async () => first),
    ...api,
  };
  const support = createSupport({ api: fake, store, notice: createNoticeLine(store), storage });
  return { support, api: fake, storage, store, notice: () => store.getState().notice };
}

const refuse = async () => Promise.reject(new Error(""));

describe("support form", () => {
  it.each([
    ["", "", false],
    ["   ", "описание", false],
    ["тема", " \n ", false],
    ["тема", "описание", true],
  ])("subject %j, message %j → the create button enabled %s", async (subject, message, on) => {
    const t = setup();
    render(<SupportCard support={t.support} />);
    if (subject) await userEvent.type(screen.getByPlaceholderText("Тема обращения"), subject);
    if (message) await userEvent.type(screen.getByPlaceholderText("Опишите проблему"), message);
    expect(screen.getByRole("button", { name: "Создать обращение" })).toHaveProperty(
      "disabled",
      !on,
    );
  });

  it("files under the user's name and address, stores the token and shows the ticket", async () => {
    const t = setup();
    render(<SupportCard support={t.support} />);
    const categories = within(screen.getByRole("combobox", { name: "Категория" }));
    expect(categories.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Общий вопрос",
      "Аккаунт",
      "Платежи",
      "Модерация",
      "Безопасность",
      "Юридическое",
    ]);
    await userEvent.selectOptions(screen.getByRole("combobox"), "Безопасность");
    await userEvent.type(screen.getByPlaceholderText("Тема обращения"), "  Не приходит код ");
    await userEvent.type(screen.getByPlaceholderText("Опишите проблему"), " Код не пришёл. ");
    await userEvent.click(screen.getByRole("button", { name: "Создать обращение" }));
    expect(t.api.createSupportTicket).toHaveBeenCalledWith({
      email: "anna@example.test",
      name: "anna#0001",
      category: "security",
      subject: "Не приходит код",
      message: "Код не пришёл.",
    });
    expect(t.storage.getItem("zelvo_support_public_token")).toBe("pub-1");
    expect(t.notice()).toBeNull();
    expect(await screen.findByText("Не приходит код")).toBeTruthy();
    expect(t.support.store.getState()).toMatchObject({ subject: "", message: "" });
  });

  it("a failed creation keeps the form and says so", async () => {
    const t = setup({ createSupportTicket: refuse });
    t.support.edit({ subject: "тема", message: "текст" });
    await t.support.create();
    expect(t.notice()).toBe("Не удалось создать обращение");
    expect(t.support.store.getState()).toMatchObject({
      ticket: null,
      subject: "тема",
      busy: false,
    });
    expect(t.storage.getItem("zelvo_support_public_token")).toBeNull();
  });
});

describe("a support ticket", () => {
  it("labels the staff's answers, keeps line breaks, and replies trimmed", async () => {
    const answered = view([
      ...first.messages,
      { id: "m2", author_kind: "staff", body: "Проверили.\nПопробуйте снова." },
    ]);
    const t = setup(
      { sendSupportMessage: vi.fn(async () => answered) },
      { zelvo_support_public_token: "pub-1" },
    );
    await act(async () => t.support.start());
    render(<SupportCard support={t.support} />);
    const reply = screen.getByPlaceholderText("Ответить в обращение");
    await userEvent.type(reply, "   ");
    expect(screen.getByRole("button", { name: "Отправить" })).toHaveProperty("disabled", true);
    await userEvent.type(reply, "Спасибо ");
    await userEvent.click(screen.getByRole("button", { name: "Отправить" }));
    expect(t.api.sendSupportMessage).toHaveBeenCalledWith("pub-1", "Спасибо");
    const items = await screen.findAllByRole("listitem");
    expect(items.map((i) => i.className)).toEqual(["support-message", "support-message is-staff"]);
    expect(items.map((i) => i.firstChild?.textContent)).toEqual(["Вы", "Поддержка"]);
    expect(items[1].querySelector("p")?.textContent).toBe("Проверили.\nПопробуйте снова.");
    expect((reply as HTMLTextAreaElement).value).toBe("");
  }, 20_000);

  it.each([
    ["reply", "Не удалось отправить сообщение в поддержку"],
    ["refresh", "Не удалось обновить обращение"],
  ] as const)("a failed %s keeps the ticket and the reply text", async (action, text) => {
    const t = setup({}, { zelvo_support_public_token: "pub-1" });
    t.support.start();
    await vi.waitFor(() => expect(t.support.store.getState().ticket).not.toBeNull());
    Object.assign(t.api, { sendSupportMessage: refuse, readSupportTicket: refuse });
    t.support.edit({ reply: "ещё вопрос" });
    await t.support[action]();
    expect(t.notice()).toBe(text);
    expect(t.support.store.getState()).toMatchObject({ ticket: first, reply: "ещё вопрос" });
  });

  it("refresh without a ticket shown reads the stored token", async () => {
    const t = setup(
      { readSupportTicket: vi.fn(refuse) },
      { zelvo_support_public_token: "pub 1/x" },
    );
    t.support.start();
    t.api.readSupportTicket = vi.fn(async () => first);
    await t.support.refresh();
    expect(t.api.readSupportTicket).toHaveBeenCalledWith("pub 1/x");
    expect(t.support.store.getState().ticket).toEqual(first);
  });

  it("a stored ticket that cannot be read at start leaves the form, silently", async () => {
    const t = setup({ readSupportTicket: vi.fn(refuse) }, { zelvo_support_public_token: "gone" });
    t.support.start();
    await vi.waitFor(() => expect(t.api.readSupportTicket).toHaveBeenCalled());
    await Promise.resolve();
    expect(t.support.store.getState().ticket).toBeNull();
    expect(t.notice()).toBe("прежний текст");
  });

  it("is forgotten at sign-out", async () => {
    const t = setup({}, { zelvo_support_public_token: "pub-1" });
    const stop = t.support.start();
    await vi.waitFor(() => expect(t.support.store.getState().ticket).not.toBeNull());
    t.store.getState().setSession(null);
    expect(t.support.store.getState().ticket).toBeNull();
    stop();
  });
});
