import { describe, expect, it, vi } from "vitest";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ServerActions } from "../../servers/actions";
import { server } from "../../servers/records.fixture";
import { clientStore } from "../../state/store";
import { WelcomePage } from "./WelcomePage";

function fakeActions(overrides: Partial<ServerActions> = {}): ServerActions {
  return {
    deleteServer: vi.fn(async () => undefined),
    reorder: vi.fn(async () => undefined),
    createFromTemplate: vi.fn(async () => null),
    ...overrides,
  } as unknown as ServerActions;
}

describe("welcome screen", () => {
  it("goes from the template chooser to the name dialog and shows the created server's invite", async () => {
    act(() =>
      clientStore.setState({
        user: { id: "me", username: "ilya", discriminator: "0420" } as never,
        servers: [],
      }),
    );
    const createFromTemplate = vi.fn(async () => ({
      server: server("s9", "Клан"),
      code: "abc123",
    }));
    render(<WelcomePage actions={fakeActions({ createFromTemplate })} />);
    expect(screen.getByText("ilya#0420")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: /Создать сервер/ }));
    const chooser = screen.getByRole("dialog", { name: "Выберите шаблон" });
    expect(within(chooser).getAllByRole("button").length).toBe(5);
    await userEvent.click(within(chooser).getByRole("button", { name: /Игровое сообщество/ }));
    const create = screen.getByRole("button", { name: "Создать" });
    expect(create).toHaveProperty("disabled", true);
    await userEvent.type(screen.getByLabelText("Название сервера"), "  Клан {Enter}");
    expect(createFromTemplate).toHaveBeenCalledWith(
      "Клан",
      expect.objectContaining({ id: "gaming" }),
    );
    const created = await screen.findByRole("dialog", { name: "Сервер «Клан» создан" });
    expect(within(created).getByText("abc123")).toBeTruthy();
    await userEvent.click(within(created).getByRole("button", { name: "Перейти в #общий" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
