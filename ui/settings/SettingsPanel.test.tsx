import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { clientStore } from "../state/store";
import { SettingsPanel } from "./SettingsPanel";

const state = () => clientStore.getState();

function open(onDensity = vi.fn()) {
  state().setActiveZone("settings");
  const view = render(
    <SettingsPanel
      profile={{ density: "cozy", onDensity, presence: <p>статус присутствия</p> }}
      support={<p>поддержка здесь</p>}
    />,
  );
  return { ...view, onDensity };
}

beforeEach(() => {
  state().setUser({
    id: "u1",
    username: "anna",
    discriminator: "0001",
    email: "anna@example.test",
    avatar_url: null,
    banner_url: null,
    bio: null,
  });
});
afterEach(() => {
  state().setUser(null);
  state().setActiveServerId(null);
  state().setNotice(null);
  delete (globalThis as Record<string, unknown>).__zelvoHost;
  vi.restoreAllMocks();
});

describe("settings frame", () => {
  it("lists six tabs in order and opens on the account tab", () => {
    open();
    expect(screen.getByRole("dialog", { name: "Настройки" })).toBeTruthy();
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual([
      "Аккаунт",
      "Профиль",
      "Голос и видео",
      "Уведомления",
      "Безопасность",
      "Поддержка",
    ]);
    expect(screen.getByRole("tab", { name: "Аккаунт" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("tabpanel", { name: "Аккаунт" })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("tab", { name: "Аккаунт" }));
  });

  it("shows each tab's content, the other features' parts in their places", async () => {
    open();
    await userEvent.click(screen.getByRole("tab", { name: "Профиль" }));
    expect(screen.getByText("статус присутствия")).toBeTruthy();
    await userEvent.click(screen.getByRole("tab", { name: "Голос и видео" }));
    expect(screen.getByRole("heading", { name: "Голос и видео" })).toBeTruthy();
    await userEvent.click(screen.getByRole("tab", { name: "Безопасность" }));
    expect(screen.getByRole("region", { name: "Активные сессии" })).toBeTruthy();
    await userEvent.click(screen.getByRole("tab", { name: "Поддержка" }));
    expect(screen.getByText("поддержка здесь")).toBeTruthy();
  });

  it.each([
    ["with an active server, back to the server layout", "s1", "server"],
    ["without one, to the home zone", null, "home"],
  ] as const)("a click on the layer closes it: %s", (_n, serverId, zone) => {
    state().setActiveServerId(serverId);
    open();
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Профиль" }));
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(state().activeZone).toBe("settings");
    fireEvent.mouseDown(document.querySelector(".settings-layer")!);
    expect(state().activeZone).toBe(zone);
  });

  it("closes by its button, never by Escape", async () => {
    open();
    await userEvent.keyboard("{Escape}");
    expect(state().activeZone).toBe("settings");
    await userEvent.click(screen.getByRole("button", { name: "Закрыть" }));
    expect(state().activeZone).toBe("home");
    expect(screen.getByTitle("Закрыть настройки")).toBeTruthy();
  });

  it("opens afresh: the account tab with the stored values, unsaved edits gone", async () => {
    const first = open();
    await userEvent.type(screen.getByLabelText("Имя пользователя"), "-черновик");
    await userEvent.click(screen.getByRole("tab", { name: "Безопасность" }));
    first.unmount();
    open();
    expect(screen.getByRole("tab", { name: "Аккаунт" }).getAttribute("aria-selected")).toBe("true");
    expect((screen.getByLabelText("Имя пользователя") as HTMLInputElement).value).toBe("anna");
  });

  it("shows inside the overlay what the notice line says while it is open", () => {
    state().setNotice("старый текст за окном");
    open();
    expect(screen.queryByText("старый текст за окном")).toBeNull();
    act(() => state().setNotice("Не удалось загрузить сессии"));
    expect(screen.getByRole("status").textContent).toBe("Не удалось загрузить сессии");
    act(() => state().setNotice(null));
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("profile tab", () => {
  it("stores a density change through its owner", async () => {
    const { onDensity } = open();
    await userEvent.click(screen.getByRole("tab", { name: "Профиль" }));
    expect(screen.getByRole("radio", { name: "Просторный" })).toHaveProperty("checked", true);
    await userEvent.click(screen.getByRole("radio", { name: "Компактный" }));
    expect(onDensity).toHaveBeenCalledWith("compact");
  });

  it("switches the theme", async () => {
    open();
    await userEvent.click(screen.getByRole("tab", { name: "Профиль" }));
    const before = state().themeMode;
    const other = before === "dark" ? "Светлая тема" : "Темная тема";
    await userEvent.click(screen.getByRole("button", { name: other }));
    expect(state().themeMode).not.toBe(before);
  });

  it("outside the host the update button says the check needs the installed client", async () => {
    open();
    await userEvent.click(screen.getByRole("tab", { name: "Профиль" }));
    await userEvent.click(screen.getByRole("button", { name: "Проверить обновления" }));
    expect(state().notice).toBe("Проверка обновлений доступна только в установленном клиенте");
    expect(screen.getByRole("status").textContent).toBe(state().notice);
  });

  it("inside the host the update button is held from the start of a check to its end", async () => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    // The host's page object: commands answer at once, outcomes come on a reply channel.
    const replies = new Map<number, (message: unknown) => void>();
    let next = 1;
    (globalThis as Record<string, unknown>).__zelvoHost = {
      invoke: vi.fn(() => Promise.resolve(null)),
      listen: () => Promise.resolve(() => {}),
      channel: (onmessage: (message: unknown) => void) => {
        const id = next++;
        replies.set(id, onmessage);
        return { id, close: () => replies.delete(id) };
      },
    };
    open();
    await userEvent.click(screen.getByRole("tab", { name: "Профиль" }));
    const check = screen.getByRole("button", { name: "Проверить обновления" });
    await userEvent.click(check);
    expect(check).toHaveProperty("disabled", true);
    await userEvent.click(check);
    expect(replies.size).toBe(1);
    await act(async () => [...replies.values()][0]({ ok: null }));
    expect(check).toHaveProperty("disabled", false);
    expect(screen.getByRole("status").textContent).toBe(
      "У вас установлена последняя версия Зельво",
    );
  });
});
