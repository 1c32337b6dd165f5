import { afterEach, describe, expect, it } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { KEYS } from "../state/keys";
import { clientStore } from "../state/store";
import { setOwnCamera, setOwnGame, setOwnStreaming } from "./ownActivity";
import { AccountLines, OwnAvatar } from "./AccountPresence";
import { ProfilePresenceControls } from "./ProfilePresenceControls";

const state = () => clientStore.getState();

afterEach(() => {
  state().clearAccount();
  setOwnGame(null);
  setOwnStreaming(false);
  setOwnCamera(false);
});

describe("the own presence controls", () => {
  it("the switcher sets, stores and highlights the status; the own dot follows", async () => {
    const { container } = render(
      <>
        <ProfilePresenceControls />
        <OwnAvatar name="anna" picture={null} />
      </>,
    );
    const group = screen.getByRole("group", { name: "Статус пользователя" });
    expect(
      within(group)
        .getAllByRole("button")
        .map((b) => b.title),
    ).toEqual(["Онлайн", "Отошел", "Не беспокоить", "Невидимый"]);
    await userEvent.click(within(group).getByTitle("Невидимый"));
    expect(state().presenceStatus).toBe("offline");
    expect(localStorage.getItem(KEYS.presenceStatus)).toBe("offline");
    expect(within(group).getByTitle("Невидимый").getAttribute("aria-pressed")).toBe("true");
    expect(container.querySelector(".own-avatar .status-dot--offline")).not.toBeNull();
  });

  it("the custom status and the activity are kept, at most 64 code units", async () => {
    render(<ProfilePresenceControls />);
    const status = screen.getByPlaceholderText("Что происходит?");
    await userEvent.type(status, "Обедаю");
    expect(state().customStatus).toBe("Обедаю");
    await userEvent.clear(status);
    expect(localStorage.getItem(KEYS.customStatus)).toBeNull();

    await userEvent.selectOptions(
      screen.getByRole("combobox", { name: "Вид активности" }),
      "Смотрит",
    );
    await userEvent.type(screen.getByPlaceholderText("Название активности"), "x".repeat(70));
    expect(state().activityMode).toBe("watching");
    expect(state().activityText).toBe("x".repeat(64));
  });

  it("the account bar shows the share, the camera or the custom status, then the game", () => {
    state().setCustomStatus("Обедаю");
    const { container, rerender } = render(<AccountLines />);
    expect(container.textContent).toBe("Обедаю");
    setOwnGame("Doom");
    setOwnCamera(true);
    rerender(<AccountLines />);
    expect(screen.getByTitle("Камера включена").textContent).toBe("Камера включена");
    setOwnStreaming(true);
    rerender(<AccountLines />);
    expect([...container.children].map((c) => c.getAttribute("title"))).toEqual([
      "Вы транслируете экран",
      "Играет Doom",
    ]);
  });
});
